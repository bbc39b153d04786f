/*
 * Builds fonts on Pango and Cairo: one font map and context, created on first use, give every
 * FontData its description, metrics and base layout. Font objects share FontData through a map of
 * weak pointers keyed by all the attributes, so equal requests reuse one live font, and entries of
 * fonts no longer held are swept out whenever a new font is built. Each FontData keeps its most
 * recently shaped texts in a list with a hash index, and Shape, Extent and CharPositions all go
 * through it. ShutdownFonts drops the default font, the cache and then the Pango state; a later
 * use builds a fresh state.
 */
#include "platform/font.h"

#include <cmath>
#include <list>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <pango/pangocairo.h>

#include "core/ustring.h"

namespace platform {

namespace {

// Shared by every font. The resolution is fixed at 96 so Pango sizes come out in the pixels the
// drawing surfaces use; grey antialiasing, slight hinting and hinted metrics are set once on the
// context, so every layout made from it inherits them.
struct PangoState {
    PangoFontMap* Map = nullptr;
    PangoContext* Context = nullptr;
    PangoState()
    {
        Map = pango_cairo_font_map_new();
        pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(Map), 96.0);
        Context = pango_font_map_create_context(Map);
        cairo_font_options_t* opts = cairo_font_options_create();
        cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(Context, opts);
        cairo_font_options_destroy(opts);
        pango_context_set_language(Context, pango_language_from_string("en-us"));
    }
    ~PangoState()
    {
        g_object_unref(Context);
        g_object_unref(Map);
    }
};

// Created lazily and returned by reference so that ShutdownFonts can reset it and the next call
// builds a new one.
std::unique_ptr<PangoState>& State()
{
    static std::unique_ptr<PangoState> s;
    if (!s)
        s = std::make_unique<PangoState>();
    return s;
}

// Compares field by field, Face as given, so faces that differ only in letter case are separate
// entries even though MapFaceName maps them to one family.
struct SpecLess {
    bool operator()(const FontAttrs& a, const FontAttrs& b) const
    {
        return std::tie(a.Face, a.Height, a.Weight, a.Italic, a.Underline, a.StrikeOut, a.Charset) <
               std::tie(b.Face, b.Height, b.Weight, b.Italic, b.Underline, b.StrikeOut, b.Charset);
    }
};

// Weak pointers: the cache never keeps a font alive; the Font objects holding it do.
std::map<FontAttrs, std::weak_ptr<FontData>, SpecLess>& Cache()
{
    static std::map<FontAttrs, std::weak_ptr<FontData>, SpecLess> c;
    return c;
}

// Pango units to whole pixels, rounded half away from zero: 11776 / 1024 = 11.5 gives 12.
int PangoPx(int v) { return static_cast<int>(std::lround(static_cast<double>(v) / PANGO_SCALE)); }

} // namespace

class FontData {
public:
    explicit FontData(const FontAttrs& wanted) : Attrs(wanted)
    {
        // Zero asks for the default; a negative Height is the em size in pixels, a positive one
        // the cell height (ascent plus descent).
        if (Attrs.Height == 0)
            Attrs.Height = -11;
        PangoContext* ctx = State()->Context;
        Desc = pango_font_description_new();
        const std::string family = MapFaceName(Attrs.Face);
        pango_font_description_set_family(Desc, family.c_str());
        // Only two weights: 600 and above is bold, anything lower normal; italic is drawn as
        // oblique.
        pango_font_description_set_weight(Desc, Attrs.Weight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(Desc, Attrs.Italic ? PANGO_STYLE_OBLIQUE : PANGO_STYLE_NORMAL);
        double em = std::abs(Attrs.Height);
        pango_font_description_set_absolute_size(Desc, em * PANGO_SCALE);
        PangoFontMetrics* m = pango_context_get_metrics(ctx, Desc, nullptr);
        if (Attrs.Height > 0) {
            // Cell height given: scale the em size so ascent + descent fits it.
            const double cell =
                static_cast<double>(pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m)) / PANGO_SCALE;
            pango_font_metrics_unref(m);
            // The em size is scaled by wanted cell over measured cell, then measured again. Height
            // 20 with a measured cell of 23.3 at em 20 gives em 400 / 23.3, about 17.2, so the new
            // cell comes near 20.
            em = em * em / cell;
            pango_font_description_set_absolute_size(Desc, std::round(em * PANGO_SCALE));
            m = pango_context_get_metrics(ctx, Desc, nullptr);
        }
        Metrics.tmAscent = PangoPx(pango_font_metrics_get_ascent(m));
        Metrics.tmDescent = PangoPx(pango_font_metrics_get_descent(m));
        Metrics.tmHeight = Metrics.tmAscent + Metrics.tmDescent;
        // Leading is what the cell has beyond the em, never below zero: ascent 9, descent 3 and em
        // 11 give 1.
        Metrics.tmInternalLeading = std::max(0, Metrics.tmHeight - static_cast<int>(std::lround(em)));
        Metrics.tmAveCharWidth = PangoPx(pango_font_metrics_get_approximate_char_width(m));
        Metrics.tmWeight = Attrs.Weight;
        Metrics.tmItalic = Attrs.Italic;
        Metrics.tmUnderlined = Attrs.Underline;
        Metrics.tmStruckOut = Attrs.StrikeOut;
        Metrics.tmCharSet = Attrs.Charset;
        pango_font_metrics_unref(m);

        // The base layout carries the description and the underline and strike-out attributes;
        // every shaped text starts as a copy of it.
        Layout = pango_layout_new(ctx);
        pango_layout_set_font_description(Layout, Desc);
        // Single paragraph mode keeps line breaks in the text from splitting it into several
        // lines.
        pango_layout_set_single_paragraph_mode(Layout, TRUE);
        if (Attrs.Underline || Attrs.StrikeOut) {
            PangoAttrList* attrs = pango_attr_list_new();
            if (Attrs.Underline)
                pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
            if (Attrs.StrikeOut)
                pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
            pango_layout_set_attributes(Layout, attrs);
            pango_attr_list_unref(attrs);
        }
        // Must come after the layout is set up, since Extent shapes through the cache; "W" thus
        // becomes the first cached text.
        Metrics.tmMaxCharWidth = std::max(Metrics.tmAveCharWidth, Extent(u"W").cx);
    }
    ~FontData()
    {
        // Each cached node owns its layout, whether copied or reused from an evicted node.
        for (Node& n : Recent)
            g_object_unref(n.Shaped.Layout);
        g_object_unref(Layout);
        pango_font_description_free(Desc);
    }
    FontData(const FontData&) = delete;
    FontData& operator=(const FontData&) = delete;

    // The shaped text: the most recently used texts keep their layouts and
    // measures, so repainting the same cells does not shape them again.
    const ShapedText& Shape(std::u16string_view text)
    {
        if (auto it = Index.find(text); it != Index.end()) {
            // A hit moves the node to the front; splice keeps list iterators valid, so the index
            // entry still points at it.
            Recent.splice(Recent.begin(), Recent, it->second);
            return it->second->Shaped;
        }
        PangoLayout* layout = nullptr;
        // The index entry goes first because its key views the node's Text, which pop_back
        // destroys; the evicted layout is kept and only its text replaced below.
        if (Recent.size() >= MaxShaped) {
            // The least recently used one makes room, its layout reused.
            Index.erase(Recent.back().Text);
            layout = Recent.back().Shaped.Layout;
            Recent.pop_back();
        } else {
            layout = pango_layout_copy(Layout);
        }
        const std::string utf8 = core::ToUtf8(text);
        pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
        PangoRectangle ink, logical;
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        // Width is the logical width (0 for empty text); the ink box becomes left, top, right,
        // bottom in pixels, while the baseline stays in Pango units. The returned reference lives
        // until this node is evicted.
        Recent.push_front(Node{std::u16string(text), ShapedText{layout,
                                                                text.empty() ? 0 : logical.width,
                                                                {ink.x, ink.y, ink.x + ink.width, ink.y + ink.height},
                                                                pango_layout_get_baseline(layout)}});
        // The key views the stored Text, which stays put because list nodes never move.
        Index.emplace(Recent.front().Text, Recent.begin());
        return Recent.front().Shaped;
    }
    TSize Extent(std::u16string_view text)
    {
        // Empty text is not shaped: width 0, the font's cell height.
        if (text.empty())
            return {0, Metrics.tmHeight};
        return {Shape(text).Width, Metrics.tmHeight};
    }

    FontAttrs Attrs;
    TextMetric Metrics;
    PangoFontDescription* Desc = nullptr;
    PangoLayout* Layout = nullptr; // the base layout (no text)
    struct Node {
        std::u16string Text;
        ShapedText Shaped;
    };
    // Capacity of the shaped-text cache; the least recently used text goes when it is reached.
    static constexpr size_t MaxShaped = 256;
    std::list<Node> Recent;                                                   // most recently used first
    std::unordered_map<std::u16string_view, std::list<Node>::iterator> Index; // keys view the nodes' texts
};

namespace {
// The default font stays alive between uses: every device context starts
// with it, and building a font (pango metrics) costs far more than a context.
std::shared_ptr<FontData>& DefaultFont()
{
    static std::shared_ptr<FontData> f;
    return f;
}
} // namespace

Font::Font()
{
    std::shared_ptr<FontData>& def = DefaultFont();
    // Built once through the attribute constructor with default attributes, then held here so it
    // survives while no Font holds it.
    if (!def)
        def = Font(FontAttrs{}).FData;
    FData = def;
}

Font::Font(const FontAttrs& attrs)
{
    auto& cache = Cache();
    auto it = cache.find(attrs);
    if (it != cache.end())
        FData = it->second.lock();
    if (!FData) {
        FData = std::make_shared<FontData>(attrs);
        // The sweep runs only when a font is built; the new entry survives it because FData holds
        // the font.
        cache[attrs] = FData;
        // Forget entries of fonts nobody holds any more.
        for (auto i = cache.begin(); i != cache.end();)
            i = i->second.expired() ? cache.erase(i) : std::next(i);
    }
}

const FontAttrs& Font::Attrs() const { return FData->Attrs; }
const TextMetric& Font::Metrics() const { return FData->Metrics; }
TSize Font::TextExtent(std::u16string_view text) const { return FData->Extent(text); }
const ShapedText& Font::Shape(std::u16string_view text) const { return FData->Shape(text); }
PangoLayout* Font::BaseLayout() const { return FData->Layout; }
PangoFontDescription* Font::Description() const { return FData->Desc; }

std::vector<int> Font::CharPositions(std::u16string_view text) const
{
    // One position per UTF-16 unit plus one for the end: pos[i] is the left edge of unit i in
    // pixels, the last entry the whole width.
    std::vector<int> pos(text.size() + 1, 0);
    if (text.empty())
        return pos;
    PangoLayout* layout = FData->Shape(text).Layout;
    const std::string utf8 = core::ToUtf8(text);
    // Map each UTF-16 index to its UTF-8 byte index.
    size_t byte = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size()) {
            pos[i] = FData->Extent(text).cx;
            break;
        }
        PangoRectangle r;
        pango_layout_index_to_pos(layout, static_cast<int>(byte), &r);
        // The smaller edge, so a cluster laid out right to left (negative width) still gives its
        // left side.
        pos[i] = PangoPx(std::min(r.x, r.x + r.width));
        const char16_t c = text[i];
        // A high surrogate with a following unit takes 4 UTF-8 bytes; the low surrogate gets the
        // same position and is skipped. For "a", an emoji and "b", byte indexes are 0, 1 and 5,
        // and pos[1] equals pos[2].
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            byte += 4;
            pos[i + 1] = pos[i];
            ++i;
        } else {
            // Byte lengths of one UTF-8 sequence by code unit value: 1 below 0x80, 2 below 0x800,
            // 3 otherwise.
            byte += c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        }
    }
    return pos;
}

std::string MapFaceName(std::u16string_view face)
{
    // Lower-cased substring matching; monospace words are tried first, so "Courier New" becomes
    // DejaVu Sans Mono, and serif words count only without "sans", so "MS Sans Serif" becomes
    // DejaVu Sans while "Times New Roman" becomes DejaVu Serif.
    const std::u16string f = core::LowerCase(face);
    for (const char16_t* mono : {u"courier", u"consolas", u"mono", u"lucida console", u"fixedsys", u"terminal"})
        if (f.find(mono) != std::u16string::npos)
            return "DejaVu Sans Mono";
    for (const char16_t* serif : {u"times", u"serif", u"georgia", u"garamond", u"roman"})
        if (f.find(serif) != std::u16string::npos && f.find(u"sans") == std::u16string::npos)
            return "DejaVu Serif";
    return "DejaVu Sans";
}

size_t CachedFontCount()
{
    size_t n = 0;
    // Counts only entries whose fonts are still alive; expired entries stay until the next font is
    // built.
    for (auto& [attrs, weak] : Cache())
        n += weak.expired() ? 0 : 1;
    return n;
}

void ShutdownFonts()
{
    DefaultFont().reset();
    Cache().clear();
    State().reset();
}

} // namespace platform

// Libraries that keep allocations for the life of the process: fontconfig
// (its parsed configuration) and D-Bus (the session connection SDL opens
// for input methods). The leak checker is told so here, beside the fonts
// every drawing program uses, so all programs get the same rule. No other
// file may define this hook.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
