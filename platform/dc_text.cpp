// Text output of device contexts.
#include <algorithm>

#include <cairo.h>
#include <pango/pangocairo.h>

#include "core/ustring.h"
#include "platform/dc.h"
#include "platform/syscolors.h"

namespace platform {

// Draws a shaped single line with its cell's top-left corner at device (left, top).
void DeviceContext::DrawTextRun(const ShapedText& shaped, int left, int top)
{
    // Pango reports the baseline in Pango units; dividing by PANGO_SCALE turns it into device
    // pixels.
    const double baseline = static_cast<double>(shaped.Baseline) / PANGO_SCALE;
    SetColor(FState.TextColor);
    // pango_cairo_show_layout draws with the layout's top-left at the current point, so the point
    // is moved by (ascent − baseline) to put the layout's baseline on the cell's font baseline
    // rather than the cell's top.
    cairo_move_to(FCr, left, top + FState.FontValue.Metrics().tmAscent - baseline);
    pango_cairo_show_layout(FCr, shaped.Layout);
    // Clears the current point left by cairo_move_to so that later path drawing does not start
    // from it.
    cairo_new_path(FCr);
}

// Plain output: no options and no rectangle, so there is no opaque fill and no clipping.
void DeviceContext::TextOut(int x, int y, std::u16string_view text) { ExtTextOut(x, y, 0, nullptr, text); }

void DeviceContext::ExtTextOut(int x, int y, uint32_t options, const TRect* rect, std::u16string_view text)
{
    ApplyClip();
    // The ETO_OPAQUE fill happens before the empty-text check, so an empty string still paints the
    // rectangle.
    if (rect && (options & ETO_OPAQUE))
        FillDeviceRect(ToDevice(*rect), Brush::Solid(FState.BkColor));
    if (text.empty())
        return;
    const TextMetric& tm = FState.FontValue.Metrics();
    const ShapedText& shaped = FState.FontValue.Shape(text);
    const int w = shaped.Width;
    int left = x;
    // Masking with TA_CENTER yields 0 (left), TA_RIGHT or TA_CENTER; for example, with a width of
    // 40 at x = 100, right alignment starts at 60 and centring at 80.
    switch (FState.TextAlign & TA_CENTER) {
    case TA_RIGHT: left = x - w; break;
    case TA_CENTER: left = x - w / 2; break;
    default: break;
    }
    int top = y;
    // TA_BASELINE contains the TA_BOTTOM bit, so it has to be tested first and by equality.
    if ((FState.TextAlign & TA_BASELINE) == TA_BASELINE)
        top = y - tm.tmAscent;
    else if (FState.TextAlign & TA_BOTTOM)
        top = y - tm.tmHeight;
    const TRect box = ToDevice(Bounds(left, top, w, tm.tmHeight));
    // Clipping to the rectangle is only needed when the glyphs reach out of it.
    const int baselineShift = tm.tmAscent - shaped.Baseline / PANGO_SCALE;
    // Ink extents sit relative to the layout's top. Shifting them by the ascent/baseline
    // difference and widening them by one pixel on each side gives the pixels the glyphs actually
    // touch.
    const TRect inked{box.Left + shaped.Ink.Left - 1, box.Top + baselineShift + shaped.Ink.Top - 1,
                      box.Left + shaped.Ink.Right + 1, box.Top + baselineShift + shaped.Ink.Bottom + 1};
    const bool clipTo = rect && (options & ETO_CLIPPED);
    const TRect c = clipTo ? ToDevice(*rect) : TRect{};
    const bool clipped =
        clipTo && !(inked.Left >= c.Left && inked.Top >= c.Top && inked.Right <= c.Right && inked.Bottom <= c.Bottom);
    // With ETO_CLIPPED, the background stays inside the clip rectangle even when the text cell
    // extends past it.
    TRect background = box;
    if (clipTo)
        IntersectRect(background, background, c);
    if (clipped) {
        cairo_save(FCr);
        cairo_rectangle(FCr, c.Left, c.Top, c.Width(), c.Height());
        cairo_clip(FCr);
    }
    // When ETO_OPAQUE has already filled the rectangle, filling the cell again would be redundant.
    if (FState.BkMode == OPAQUE && !(rect && (options & ETO_OPAQUE)))
        FillDeviceRect(background, Brush::Solid(FState.BkColor));
    DrawTextRun(shaped, box.Left, box.Top);
    if (clipped)
        cairo_restore(FCr);
}

int DeviceContext::DrawText(std::u16string_view text, TRect& r, uint32_t format)
{
    const Font& font = FState.FontValue;
    const TextMetric& tm = font.Metrics();
    // Prefix characters: "&x" underlines x, "&&" is one ampersand.
    std::u16string shown;
    // Index into shown of the first prefixed character; only that one character is underlined.
    int underline = -1;
    if (format & DT_NOPREFIX) {
        shown.assign(text);
    } else {
        for (size_t i = 0; i < text.size(); ++i) {
            // A trailing '&' has no following character, so it is kept as a literal. "Sa&ve"
            // becomes "Save" with underline = 2, and "&&Save" becomes "&Save" with no underline.
            if (text[i] == u'&' && i + 1 < text.size()) {
                ++i;
                if (text[i] != u'&' && underline < 0)
                    underline = static_cast<int>(shown.size());
            }
            shown.push_back(text[i]);
        }
    }
    if (format & DT_SINGLELINE)
        std::replace_if(
            shown.begin(), shown.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }, u' ');

    PangoLayout* base = font.BaseLayout();
    // A fresh layout on the font's Pango context, so wrapping, alignment and the underline
    // attribute do not change the font's shared base layout.
    PangoLayout* layout = pango_layout_new(pango_layout_get_context(base));
    pango_layout_set_font_description(layout, font.Description());
    if (PangoAttrList* attrs = pango_layout_get_attributes(base)) {
        PangoAttrList* copy = pango_attr_list_copy(attrs);
        pango_layout_set_attributes(layout, copy);
        // pango_layout_set_attributes takes its own reference, so the local reference to the copy
        // is dropped.
        pango_attr_list_unref(copy);
    }
    const std::string utf8 = core::ToUtf8(shown);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    if (underline >= 0) {
        PangoAttrList* attrs = pango_layout_get_attributes(layout);
        attrs = attrs ? pango_attr_list_ref(attrs) : pango_attr_list_new();
        // Pango attribute ranges are UTF-8 byte offsets, so the UTF-16 prefix before the
        // underlined character is re-encoded to find where it starts.
        const size_t start = core::ToUtf8(std::u16string_view(shown).substr(0, static_cast<size_t>(underline))).size();
        PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        a->start_index = static_cast<guint>(start);
        a->end_index = static_cast<guint>(
            start + core::ToUtf8(std::u16string_view(shown).substr(static_cast<size_t>(underline), 1)).size());
        pango_attr_list_insert(attrs, a);
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    // A rectangle with Right < Left counts as zero width instead of giving Pango a negative width.
    const int boxWidth = std::max(0, r.Width());
    // Word wrapping only applies to multi-line text; otherwise DT_END_ELLIPSIS limits the single
    // line to the box width.
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
        pango_layout_set_width(layout, boxWidth * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    } else if (format & DT_END_ELLIPSIS) {
        pango_layout_set_width(layout, boxWidth * PANGO_SCALE);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    pango_layout_set_alignment(layout, (format & DT_CENTER)  ? PANGO_ALIGN_CENTER
                                       : (format & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                             : PANGO_ALIGN_LEFT);
    // Empty text still counts as one line, so DT_CALCRECT and the return value report one line
    // height.
    const int lines = shown.empty() ? 1 : pango_layout_get_line_count(layout);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    const int width = shown.empty() ? 0 : logical.width;
    // Height comes from the font's cell height per line, not from Pango's logical height.
    const int height = lines * tm.tmHeight;

    // Measuring only: the rectangle keeps its top-left corner, nothing is drawn, and the temporary
    // layout is released before returning.
    if (format & DT_CALCRECT) {
        r.Right = r.Left + width;
        r.Bottom = r.Top + height;
        g_object_unref(layout);
        return height;
    }
    int top = r.Top;
    // Vertical centring and bottom alignment apply only to single-line text; multi-line text
    // starts at r.Top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = r.Top + (r.Height() - height) / 2;
        else if (format & DT_BOTTOM)
            top = r.Bottom - height;
    }
    int left = r.Left;
    // Pango reports a width of −1 when none was set. A set width means Pango already aligns lines
    // within boxWidth, so the manual left offset is only computed without one.
    const bool fixedWidth = pango_layout_get_width(layout) >= 0;
    if (!fixedWidth) {
        if (format & DT_CENTER)
            left = r.Left + (boxWidth - width) / 2;
        else if (format & DT_RIGHT)
            left = r.Right - width;
    }
    const int drawnWidth = fixedWidth ? boxWidth : width;
    const TRect box = ToDevice(Bounds(left, top, drawnWidth, height));
    ApplyClip();
    // The save/restore pair confines the clip rectangle to this call.
    cairo_save(FCr);
    TRect background = box;
    if (!(format & DT_NOCLIP)) {
        const TRect c = ToDevice(r);
        cairo_rectangle(FCr, c.Left, c.Top, c.Width(), c.Height());
        cairo_clip(FCr);
        IntersectRect(background, background, c);
    }
    if (FState.BkMode == OPAQUE)
        FillDeviceRect(background, Brush::Solid(FState.BkColor));
    if (!shown.empty()) {
        const double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
        SetColor(FState.TextColor);
        // Without a fixed width, subtracting logical.x removes Pango's own horizontal offset, so
        // the ink starts at the computed left.
        cairo_move_to(FCr, box.Left - (fixedWidth ? 0 : logical.x), box.Top + tm.tmAscent - baseline);
        pango_cairo_show_layout(FCr, layout);
        cairo_new_path(FCr);
    }
    cairo_restore(FCr);
    g_object_unref(layout);
    return height;
}

} // namespace platform
