/*
 * Implements a GDI-style drawing context over a cairo surface. Pen, brush, colours, raster
 * operation, viewport offset, layout and clip live in FState, which SaveDC and RestoreDC push and
 * pop on FSaved. Logical coordinates become surface pixels by adding the viewport, mirroring
 * within FWidth under right-to-left layout, then adding FOrigin. The effective clip is the device
 * region FVisible intersected with the optional FState.Clip; clip changes only set FClipDirty, and
 * ApplyClip pushes the result into cairo and caches its rectangles before painting. Shapes are
 * drawn either through cairo, through a mask combined pixel by pixel for raster operations, or by
 * writing the image memory directly for solid fills and focus frames.
 */
#include "platform/dc.h"

#include <algorithm>
#include <utility>
#include <atomic>
#include <cmath>
#include <new>

#include <cairo.h>

#include "platform/syscolors.h"

namespace platform {

namespace {
// Count of live contexts, raised in the main constructor and lowered in the destructor.
std::atomic<size_t> GLiveDC{0};

// Antialiasing is turned off so shapes cover whole pixels, matching the direct pixel writes and
// the mask threshold used in Render.
cairo_t* CreateCairo(cairo_surface_t* s)
{
    cairo_t* cr = cairo_create(s);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cr);
        throw std::bad_alloc();
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    return cr;
}

// 0x00BBGGRR to the 0x00RRGGBB order of the pixel words.
uint32_t ToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Dash lengths in pixels, alternating drawn and skipped, chosen by the low four bits of the pen
// style; solid and other styles get no dashes.
std::vector<double> DashesFor(int style)
{
    switch (style & 0xF) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {1, 1};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

bool HatchBit(int hatch, int x, int y)
{
    x &= 7;
    y &= 7;
    switch (hatch) {
    case HS_HORIZONTAL: return y == 4;
    case HS_VERTICAL: return x == 4;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x == 7 - y;
    case HS_CROSS: return x == 4 || y == 4;
    case HS_DIAGCROSS: return x == y || x == 7 - y;
    default: return false;
    }
}
} // namespace

size_t LiveDCCount() { return GLiveDC.load(); }

// A context over a whole bitmap: origin at the top-left and the full bitmap visible.
DeviceContext::DeviceContext(Bitmap& target)
    : DeviceContext(target.Native(), {0, 0}, target.Width(), Region(Bounds(0, 0, target.Width(), target.Height())))
{}

// FPixels is set only for image surfaces in a 32-bit format; when it stays null, solid fills go
// through cairo and DrawFocusRect draws nothing.
DeviceContext::DeviceContext(cairo_surface_t* surface, TPoint origin, int width, Region visible)
    : FCr(CreateCairo(surface)), FOrigin(origin), FWidth(width), FVisible(std::move(visible))
{
    ++GLiveDC;
    if (cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE) {
        const cairo_format_t format = cairo_image_surface_get_format(surface);
        if (format == CAIRO_FORMAT_ARGB32 || format == CAIRO_FORMAT_RGB24) {
            FPixels = cairo_image_surface_get_data(surface);
            FStride = cairo_image_surface_get_stride(surface);
            FPixelBounds = {0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface)};
        }
    }
}

// Flushing lets code that reads the surface memory afterwards see everything drawn through this
// context.
DeviceContext::~DeviceContext()
{
    cairo_surface_flush(cairo_get_target(FCr));
    cairo_destroy(FCr);
    --GLiveDC;
}

// Each setter returns the previous value so callers can restore it, as DrawFrameControl does;
// nothing reaches cairo until a drawing call reads the state.
Pen DeviceContext::SelectPen(const Pen& pen) { return std::exchange(FState.PenValue, pen); }
Brush DeviceContext::SelectBrush(const Brush& brush) { return std::exchange(FState.BrushValue, brush); }
Font DeviceContext::SelectFont(const Font& font) { return std::exchange(FState.FontValue, font); }
COLORREF DeviceContext::SetTextColor(COLORREF c) { return std::exchange(FState.TextColor, c); }
COLORREF DeviceContext::SetBkColor(COLORREF c) { return std::exchange(FState.BkColor, c); }
int DeviceContext::SetBkMode(int mode) { return std::exchange(FState.BkMode, mode); }
uint32_t DeviceContext::SetTextAlign(uint32_t align) { return std::exchange(FState.TextAlign, align); }
int DeviceContext::SetROP2(int rop) { return std::exchange(FState.Rop2, rop); }
uint32_t DeviceContext::SetLayout(uint32_t layout) { return std::exchange(FState.Layout, layout); }
void DeviceContext::OffsetViewportOrg(int dx, int dy)
{
    FState.Viewport.X += dx;
    FState.Viewport.Y += dy;
}
TPoint DeviceContext::SetBrushOrg(TPoint p) { return std::exchange(FState.BrushOrg, p); }

// Returns the new stack depth, which is 1 after the first save.
int DeviceContext::SaveDC()
{
    FSaved.push_back(FState);
    return static_cast<int>(FSaved.size());
}

bool DeviceContext::RestoreDC(int saved)
{
    // A negative argument counts back from the top: with three saves, -1 means level 3. Restoring
    // level n pops it and every later save, leaving n - 1 entries.
    const int level = saved < 0 ? static_cast<int>(FSaved.size()) + saved + 1 : saved;
    if (level < 1 || level > static_cast<int>(FSaved.size()))
        return false;
    FState = FSaved[static_cast<size_t>(level - 1)];
    FSaved.resize(static_cast<size_t>(level - 1));
    // The restored state may carry a different clip, so cairo's clip must be rebuilt on the next
    // paint.
    FClipDirty = true;
    return true;
}

// ---- coordinates --------------------------------------------------------------

TRect DeviceContext::ToDevice(const TRect& r) const
{
    // Rectangle edges mirror as edges: with FWidth 100 under right-to-left layout, {10, 0, 30, 5}
    // becomes {70, 0, 90, 5}.
    TRect d{r.Left + FState.Viewport.X, r.Top + FState.Viewport.Y, r.Right + FState.Viewport.X,
            r.Bottom + FState.Viewport.Y};
    if (FState.Layout & LAYOUT_RTL)
        d = {FWidth - d.Right, d.Top, FWidth - d.Left, d.Bottom};
    OffsetRect(d, FOrigin.X, FOrigin.Y);
    return d;
}

TPoint DeviceContext::PixelToDevice(TPoint p) const
{
    TPoint d{p.X + FState.Viewport.X, p.Y + FState.Viewport.Y};
    // A pixel is a unit cell, so it mirrors to FWidth - 1 - x: x = 10 becomes 89, which lies
    // inside the mirrored rectangle {70, 90} above.
    if (FState.Layout & LAYOUT_RTL)
        d.X = FWidth - 1 - d.X;
    return {d.X + FOrigin.X, d.Y + FOrigin.Y};
}

// ---- clipping ---------------------------------------------------------------------

void DeviceContext::SelectClipRgn(const Region* rgn)
{
    // A null region removes the clip. Otherwise the region is converted now and stored in device
    // coordinates, so later viewport or layout changes do not move it.
    if (!rgn) {
        FState.Clip.reset();
    } else {
        Region d;
        for (const TRect& r : rgn->Rects())
            d.Unite(ToDevice(r));
        FState.Clip = std::move(d);
    }
    FClipDirty = true;
}

void DeviceContext::IntersectClipRect(const TRect& r)
{
    const TRect d = ToDevice(r);
    // Without a clip the rectangle alone becomes the clip; FVisible still limits it in ApplyClip.
    if (FState.Clip)
        FState.Clip->Intersect(d);
    else
        FState.Clip = Region(d);
    FClipDirty = true;
}

void DeviceContext::ExcludeClipRect(const TRect& r)
{
    // Subtracting needs a base area, so a missing clip starts as the whole visible region.
    if (!FState.Clip)
        FState.Clip = FVisible;
    FState.Clip->Subtract(ToDevice(r));
    FClipDirty = true;
}

// Undoes ToDevice in reverse order (origin, mirror, viewport) on the bounding box of the effective
// clip; an empty clip gives an empty rectangle.
TRect DeviceContext::GetClipBox() const
{
    Region eff = FVisible;
    if (FState.Clip)
        eff.Intersect(*FState.Clip);
    TRect b = eff.Box();
    if (b.IsEmpty())
        return {};
    OffsetRect(b, -FOrigin.X, -FOrigin.Y);
    if (FState.Layout & LAYOUT_RTL)
        b = {FWidth - b.Right, b.Top, FWidth - b.Left, b.Bottom};
    OffsetRect(b, -FState.Viewport.X, -FState.Viewport.Y);
    return b;
}

// Works from the regions directly, so it does not depend on ApplyClip having run.
bool DeviceContext::RectVisible(const TRect& r) const
{
    const TRect d = ToDevice(r);
    if (!FVisible.Intersects(d))
        return false;
    return !FState.Clip || FState.Clip->Intersects(d);
}

bool DeviceContext::PtVisible(TPoint p) const
{
    const TPoint d = PixelToDevice(p);
    return FVisible.Contains(d) && (!FState.Clip || FState.Clip->Contains(d));
}

// Rebuilds cairo's clip only after a change. FClipRects keeps the rectangles for the paths that
// write pixels without cairo.
void DeviceContext::ApplyClip()
{
    if (!FClipDirty)
        return;
    FClipDirty = false;
    cairo_reset_clip(FCr);
    Region eff = FVisible;
    if (FState.Clip)
        eff.Intersect(*FState.Clip);
    FClipRects = eff.Rects();
    // An empty rectangle makes the clip cover nothing, so all drawing is suppressed.
    if (eff.IsEmpty()) {
        cairo_rectangle(FCr, 0, 0, 0, 0);
    } else {
        for (const TRect& r : FClipRects)
            cairo_rectangle(FCr, r.Left, r.Top, r.Width(), r.Height());
    }
    cairo_clip(FCr);
}

// ---- painting helpers ------------------------------------------------------------------

void DeviceContext::SetColor(COLORREF c)
{
    // Always opaque; COLORREF carries no alpha.
    cairo_set_source_rgb(FCr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Solid brushes set a plain colour. Pattern brushes with an image tile that image; every other
// style builds an 8x8 tile: hatched brushes use the brush colour on their lines and the background
// colour elsewhere when the background mode is OPAQUE, otherwise transparent; remaining styles
// read Pattern as eight rows with bit 7 leftmost, set bits in the text colour and clear bits in
// the background colour.
void DeviceContext::SetBrushSource(const Brush& b)
{
    if (b.Style == BS_SOLID) {
        SetColor(b.Color);
        return;
    }
    cairo_surface_t* tile = nullptr;
    if (b.Style == BS_PATTERN && b.Image && !b.Image->Empty()) {
        tile = cairo_surface_reference(b.Image->Native());
    } else {
        tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
        cairo_surface_flush(tile);
        uint8_t* data = cairo_image_surface_get_data(tile);
        const int stride = cairo_image_surface_get_stride(tile);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                uint32_t px;
                if (b.Style == BS_HATCHED) {
                    const bool on = HatchBit(b.Hatch, x, y);
                    px = on ? 0xFF000000u | ToPixel(b.Color)
                            : (FState.BkMode == OPAQUE ? 0xFF000000u | ToPixel(FState.BkColor) : 0u);
                } else {
                    const bool on = (b.Pattern[static_cast<size_t>(y)] >> (7 - x)) & 1;
                    px = 0xFF000000u | ToPixel(on ? FState.TextColor : FState.BkColor);
                }
                reinterpret_cast<uint32_t*>(data + y * stride)[x] = px;
            }
        cairo_surface_mark_dirty(tile);
    }
    cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;
    // Anchors the tile at FOrigin plus the brush origin in surface pixels, so fills in separate
    // calls and windows line up. Example: brush origin (3, 0) puts tile column 0 at device x = 3.
    cairo_matrix_init_translate(&m, -(FOrigin.X + FState.BrushOrg.X), -(FOrigin.Y + FState.BrushOrg.Y));
    cairo_pattern_set_matrix(p, &m);
    cairo_set_source(FCr, p);
    // The pattern holds its own reference to the tile, so releasing both here leaves the source
    // usable until it is replaced.
    cairo_pattern_destroy(p);
    cairo_surface_destroy(tile);
}

// Paints the shape that `draw` builds. R2_NOP draws nothing; copy, black and white paint through
// cairo in one colour. Other operations draw the shape into an A8 mask covering the clip extents
// with the same clip rectangles, then combine each pixel whose mask value is at least 128 with the
// pen colour, keeping the alpha byte. Unlisted operation codes set the pen colour.
template <class Draw>
void DeviceContext::Render(COLORREF color, Draw&& draw)
{
    ApplyClip();
    int rop = FState.Rop2;
    if (rop == R2_NOP)
        return;
    if (rop == R2_COPYPEN || rop == R2_BLACK || rop == R2_WHITE) {
        SetColor(rop == R2_BLACK ? 0 : rop == R2_WHITE ? 0xFFFFFF : color);
        draw(FCr);
        return;
    }
    // Raster operations on the pixels: render the shape as a mask, then
    // combine each covered pixel with the pen colour.
    cairo_surface_t* target = cairo_get_target(FCr);
    double x1, y1, x2, y2;
    cairo_clip_extents(FCr, &x1, &y1, &x2, &y2);
    const int bx = static_cast<int>(std::floor(x1)), by = static_cast<int>(std::floor(y1));
    const int bw = static_cast<int>(std::ceil(x2)) - bx, bh = static_cast<int>(std::ceil(y2)) - by;
    if (bw <= 0 || bh <= 0)
        return;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, bw, bh);
    cairo_t* m = CreateCairo(mask);
    cairo_translate(m, -bx, -by);
    cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(FCr);
    if (clips->status == CAIRO_STATUS_SUCCESS) {
        for (int i = 0; i < clips->num_rectangles; ++i)
            cairo_rectangle(m, clips->rectangles[i].x, clips->rectangles[i].y, clips->rectangles[i].width,
                            clips->rectangles[i].height);
        cairo_clip(m);
    }
    cairo_rectangle_list_destroy(clips);
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    draw(m);
    cairo_destroy(m);
    cairo_surface_flush(mask);
    cairo_surface_flush(target);
    const uint8_t* md = cairo_image_surface_get_data(mask);
    const int ms = cairo_image_surface_get_stride(mask);
    uint8_t* td = cairo_image_surface_get_data(target);
    const int ts = cairo_image_surface_get_stride(target);
    const int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
    const uint32_t c = ToPixel(color);
    for (int y = 0; y < bh; ++y) {
        const int ty = by + y;
        if (ty < 0 || ty >= th)
            continue;
        for (int x = 0; x < bw; ++x) {
            const int tx = bx + x;
            if (tx < 0 || tx >= tw || md[y * ms + x] < 128)
                continue;
            uint32_t& p = reinterpret_cast<uint32_t*>(td + ty * ts)[tx];
            const uint32_t a = p & 0xFF000000u;
            switch (rop) {
            case R2_NOT: p = a | (~p & 0xFFFFFFu); break;
            case R2_XORPEN: p = a | ((p ^ c) & 0xFFFFFFu); break;
            case R2_NOTXORPEN: p = a | (~(p ^ c) & 0xFFFFFFu); break;
            default: p = a | c; break;
            }
        }
    }
    cairo_surface_mark_dirty(target);
    cairo_surface_destroy(mask);
}

// A one-pixel-per-step segment between two device pixels.
void DeviceContext::StrokeSegment(TPoint a, TPoint b, bool includeEnd)
{
    // A null pen draws nothing; dashes apply only to one-pixel pens, wider pens are solid.
    const Pen& pen = FState.PenValue;
    if ((pen.Style & 0xF) == PS_NULL)
        return;
    const int w = std::max(1, pen.Width);
    const std::vector<double> dashes = w == 1 ? DashesFor(pen.Style) : std::vector<double>{};
    Render(pen.Color, [&](cairo_t* cr) {
        // Horizontal and vertical segments are filled as rectangles for exact pixel coverage over
        // [lo, hi). Example: X from 2 to 5 without the end covers 2, 3, 4; from 5 to 2 gives lo 3,
        // hi 6 and covers 5, 4, 3, so the start is always drawn and the end never.
        if (a.Y == b.Y || a.X == b.X) {
            const bool horz = a.Y == b.Y;
            const int p0 = horz ? a.X : a.Y, p1 = horz ? b.X : b.Y;
            int lo, hi; // covered pixels [lo, hi)
            if (p0 <= p1) {
                lo = p0;
                hi = p1 + (includeEnd ? 1 : 0);
            } else {
                lo = p1 + (includeEnd ? 0 : 1);
                hi = p0 + 1;
            }
            if (hi <= lo)
                return;
            // The pen thickness is centred on the line: width 3 at y = 10 covers rows 9 to 11.
            const int across = (horz ? a.Y : a.X) - w / 2;
            auto run = [&](int s, int e) {
                if (horz)
                    cairo_rectangle(cr, s, across, e - s, w);
                else
                    cairo_rectangle(cr, across, s, w, e - s);
            };
            if (dashes.empty()) {
                run(lo, hi);
            } else {
                // The pattern starts at the line's first point.
                const bool forward = p0 <= p1;
                int pos = 0;
                size_t di = 0;
                const int len = hi - lo;
                while (pos < len) {
                    const int seg = static_cast<int>(dashes[di % dashes.size()]);
                    const int e = std::min(len, pos + seg);
                    if (di % 2 == 0) {
                        // Reverse segments lay the dashes out from hi downward, so the pattern
                        // still begins at the first point.
                        if (forward)
                            run(lo + pos, lo + e);
                        else
                            run(hi - e, hi - pos);
                    }
                    pos = e;
                    ++di;
                }
            }
            cairo_fill(cr);
        } else {
            // Other slopes are stroked through pixel centres, hence the 0.5 offsets, with butt
            // caps.
            cairo_set_line_width(cr, w);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
            if (!dashes.empty())
                cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
            cairo_move_to(cr, a.X + 0.5, a.Y + 0.5);
            cairo_line_to(cr, b.X + 0.5, b.Y + 0.5);
            cairo_stroke(cr);
            cairo_set_dash(cr, nullptr, 0, 0);
        }
    });
}

// `d` is already in device coordinates.
void DeviceContext::FillDeviceRect(const TRect& d, const Brush& b)
{
    if (b.Style == BS_NULL || d.IsEmpty())
        return;
    ApplyClip();
    if (b.Style == BS_SOLID && FPixels) {
        // A solid colour is written straight into the rows of each clip
        // rectangle: the same pixels cairo would produce, without its
        // path and clip machinery (most fills are a cell or a line).
        const uint32_t pixel = 0xFF000000u | ToPixel(b.Color);
        bool flushed = false;
        for (const TRect& c : FClipRects) {
            TRect part;
            // Intersecting with FPixelBounds keeps the writes inside the image memory even when
            // the clip reaches beyond it.
            if (!IntersectRect(part, c, d) || !IntersectRect(part, part, FPixelBounds))
                continue;
            // Flushes once, before the first write, so pending cairo drawing lands before its
            // bytes are overwritten; each written part is then marked dirty so cairo reloads it.
            if (!std::exchange(flushed, true))
                cairo_surface_flush(cairo_get_target(FCr));
            for (int y = part.Top; y < part.Bottom; ++y)
                std::fill_n(reinterpret_cast<uint32_t*>(FPixels + y * FStride) + part.Left, part.Width(), pixel);
            cairo_surface_mark_dirty_rectangle(cairo_get_target(FCr), part.Left, part.Top, part.Width(), part.Height());
        }
        return;
    }
    SetBrushSource(b);
    cairo_rectangle(FCr, d.Left, d.Top, d.Width(), d.Height());
    cairo_fill(FCr);
}

// ---- lines and shapes -----------------------------------------------------------------------

TPoint DeviceContext::MoveTo(int x, int y) { return std::exchange(FState.Current, TPoint{x, y}); }

// The end point is not drawn; the current position moves there, so chained calls draw each shared
// pixel once.
void DeviceContext::LineTo(int x, int y)
{
    StrokeSegment(PixelToDevice(FState.Current), PixelToDevice({x, y}), false);
    FState.Current = {x, y};
}

// Each segment leaves out its end, so shared vertices are painted once (which matters for XOR) and
// the final point is not painted.
void DeviceContext::Polyline(const std::vector<TPoint>& points)
{
    for (size_t i = 1; i < points.size(); ++i)
        StrokeSegment(PixelToDevice(points[i - 1]), PixelToDevice(points[i]), false);
}

void DeviceContext::PolyPolyline(const std::vector<std::vector<TPoint>>& lines)
{
    for (const auto& l : lines)
        Polyline(l);
}

// Fewer than two points draw nothing. The interior is filled through pixel centres with the
// even-odd rule, then the outline is drawn closed by repeating the first point.
void DeviceContext::Polygon(const std::vector<TPoint>& points)
{
    if (points.size() < 2)
        return;
    if (FState.BrushValue.Style != BS_NULL) {
        ApplyClip();
        SetBrushSource(FState.BrushValue);
        for (size_t i = 0; i < points.size(); ++i) {
            const TPoint d = PixelToDevice(points[i]);
            if (i == 0)
                cairo_move_to(FCr, d.X + 0.5, d.Y + 0.5);
            else
                cairo_line_to(FCr, d.X + 0.5, d.Y + 0.5);
        }
        cairo_close_path(FCr);
        cairo_set_fill_rule(FCr, CAIRO_FILL_RULE_EVEN_ODD);
        cairo_fill(FCr);
    }
    std::vector<TPoint> closed = points;
    closed.push_back(points.front());
    Polyline(closed);
}

// Right and bottom are exclusive. Without a pen the fill covers one pixel less on those sides.
// Otherwise the interior is inset by the pen width, and wide pens draw four solid strips. Example:
// {0, 0, 10, 10} with width 2 fills {2, 2, 8, 8} inside and top {0, 0, 10, 2}, bottom {0, 8, 10,
// 10}, left {0, 2, 2, 8} and right {8, 2, 10, 8}.
void DeviceContext::Rectangle(int l, int t, int r, int b)
{
    const Pen& pen = FState.PenValue;
    if ((pen.Style & 0xF) == PS_NULL) {
        FillDeviceRect(ToDevice({l, t, r - 1, b - 1}), FState.BrushValue);
        return;
    }
    const int w = std::max(1, pen.Width);
    FillDeviceRect(ToDevice({l + w, t + w, r - w, b - w}), FState.BrushValue);
    if (w == 1) {
        // The closed one-pixel outline goes through Polyline so dashes and the raster operation
        // apply.
        Polyline({{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}, {l, t}});
    } else {
        const Brush edge = Brush::Solid(pen.Color);
        FillDeviceRect(ToDevice({l, t, r, t + w}), edge);
        FillDeviceRect(ToDevice({l, b - w, r, b}), edge);
        FillDeviceRect(ToDevice({l, t + w, l + w, b - w}), edge);
        FillDeviceRect(ToDevice({r - w, t + w, r, b - w}), edge);
    }
}

// The ellipse is a unit circle scaled into the device rectangle: a width of 10 from 0 gives centre
// 5 and radius 4.5. The fill uses cairo directly; only the outline goes through Render and honours
// the raster operation.
void DeviceContext::Ellipse(int l, int t, int r, int b)
{
    const TRect d = ToDevice({l, t, r, b});
    if (d.IsEmpty())
        return;
    auto path = [&](cairo_t* cr) {
        cairo_save(cr);
        cairo_translate(cr, d.Left + d.Width() / 2.0, d.Top + d.Height() / 2.0);
        cairo_scale(cr, (d.Width() - 1) / 2.0, (d.Height() - 1) / 2.0);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
    };
    if (FState.BrushValue.Style != BS_NULL) {
        ApplyClip();
        SetBrushSource(FState.BrushValue);
        path(FCr);
        cairo_fill(FCr);
    }
    if ((FState.PenValue.Style & 0xF) != PS_NULL)
        Render(FState.PenValue.Color, [&](cairo_t* cr) {
            path(cr);
            cairo_set_line_width(cr, std::max(1, FState.PenValue.Width));
            cairo_stroke(cr);
        });
}

// Goes through FillDeviceRect so the clip applies.
void DeviceContext::SetPixel(int x, int y, COLORREF c)
{
    const TPoint d = PixelToDevice({x, y});
    FillDeviceRect({d.X, d.Y, d.X + 1, d.Y + 1}, Brush::Solid(c));
}

// Reads the surface without clipping, returning 0xFFFFFFFF outside it and reordering the pixel
// word to 0x00BBGGRR without undoing premultiplication.
COLORREF DeviceContext::GetPixel(int x, int y) const
{
    const TPoint d = PixelToDevice({x, y});
    cairo_surface_t* s = cairo_get_target(FCr);
    if (d.X < 0 || d.Y < 0 || d.X >= cairo_image_surface_get_width(s) || d.Y >= cairo_image_surface_get_height(s))
        return 0xFFFFFFFFu;
    cairo_surface_flush(s);
    const uint32_t p = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                                         d.Y * cairo_image_surface_get_stride(s))[d.X];
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

// ---- fills ---------------------------------------------------------------------------------

void DeviceContext::FillRect(const TRect& r, const Brush& b) { FillDeviceRect(ToDevice(r), b); }

// The side strips run between the top and bottom rows, so no corner is painted twice.
void DeviceContext::FrameRect(const TRect& r, const Brush& b)
{
    if (r.IsEmpty())
        return;
    FillRect({r.Left, r.Top, r.Right, r.Top + 1}, b);
    FillRect({r.Left, r.Bottom - 1, r.Right, r.Bottom}, b);
    FillRect({r.Left, r.Top + 1, r.Left + 1, r.Bottom - 1}, b);
    FillRect({r.Right - 1, r.Top + 1, r.Right, r.Bottom - 1}, b);
}

void DeviceContext::InvertRect(const TRect& r) { PatBlt(r, DSTINVERT); }

// PATCOPY, BLACKNESS and WHITENESS are plain fills. DSTINVERT inverts and every other code XORs
// with the brush colour, through a temporarily changed Rop2 that is restored afterwards.
void DeviceContext::PatBlt(const TRect& r, uint32_t rop)
{
    const TRect d = ToDevice(r);
    switch (rop) {
    case PATCOPY: FillDeviceRect(d, FState.BrushValue); return;
    case BLACKNESS: FillDeviceRect(d, Brush::Solid(0)); return;
    case WHITENESS: FillDeviceRect(d, Brush::Solid(0xFFFFFF)); return;
    default: break;
    }
    const int old = std::exchange(FState.Rop2, rop == DSTINVERT ? R2_NOT : R2_XORPEN);
    Render(FState.BrushValue.Color, [&](cairo_t* cr) {
        cairo_rectangle(cr, d.Left, d.Top, d.Width(), d.Height());
        cairo_fill(cr);
    });
    FState.Rop2 = old;
}

void DeviceContext::DrawFocusRect(const TRect& r)
{
    // Every other pixel of the frame inverted, straight on the pixels: the
    // frame is thin, so building a mask of the clip area costs far more.
    if (r.IsEmpty())
        return;
    ApplyClip();
    if (!FPixels)
        return;
    const TRect d = ToDevice(r);
    std::vector<TRect> parts;
    for (const TRect& c : FClipRects) {
        TRect part;
        if (IntersectRect(part, c, d) && IntersectRect(part, part, FPixelBounds))
            parts.push_back(part);
    }
    if (parts.empty())
        return;
    cairo_surface_t* target = cairo_get_target(FCr);
    cairo_surface_flush(target);
    auto invert = [&](int x, int y) {
        uint32_t& p = reinterpret_cast<uint32_t*>(FPixels + y * FStride)[x];
        p = (p & 0xFF000000u) | (~p & 0xFFFFFFu);
    };
    // Pixels of a row (or column) from `from` up to `to`, every other one
    // counted from `phase`, inside [lo, hi).
    auto each = [](int from, int to, int phase, int lo, int hi, auto&& fn) {
        int start = std::max(from, lo);
        if ((start - phase) % 2 != 0)
            ++start;
        for (int v = start; v < std::min(to, hi); v += 2)
            fn(v);
    };
    for (const TRect& c : parts) {
        if (d.Top >= c.Top && d.Top < c.Bottom)
            each(d.Left, d.Right, d.Left, c.Left, c.Right, [&](int x) { invert(x, d.Top); });
        // A one-row frame skips its bottom edge; inverting the same pixels twice would undo them.
        if (d.Bottom - 1 != d.Top && d.Bottom - 1 >= c.Top && d.Bottom - 1 < c.Bottom)
            each(d.Left, d.Right, d.Left, c.Left, c.Right, [&](int x) { invert(x, d.Bottom - 1); });
        // Sides start at Top + 2, the next dot after the top row on the same parity, and stop
        // before the bottom row, so corners are not inverted twice.
        if (d.Left >= c.Left && d.Left < c.Right)
            each(d.Top + 2, d.Bottom - 1, d.Top, c.Top, c.Bottom, [&](int y) { invert(d.Left, y); });
        if (d.Right - 1 != d.Left && d.Right - 1 >= c.Left && d.Right - 1 < c.Right)
            each(d.Top + 2, d.Bottom - 1, d.Top, c.Top, c.Bottom, [&](int y) { invert(d.Right - 1, y); });
    }
    for (const TRect& c : parts)
        cairo_surface_mark_dirty_rectangle(target, c.Left, c.Top, c.Width(), c.Height());
}

// Each row is a solid one-pixel fill with every channel interpolated linearly. Example: height 3
// with red going 0 to 255 gives rows 0, 127 and 255. A single row gets the top colour, as max(1, h
// - 1) avoids a division by zero.
void DeviceContext::GradientFillV(const TRect& r, COLORREF top, COLORREF bottom)
{
    const int h = r.Height();
    if (h <= 0 || r.Width() <= 0)
        return;
    for (int y = 0; y < h; ++y) {
        auto mix = [&](int shift) {
            const int a = static_cast<int>((top >> shift) & 0xFF), b = static_cast<int>((bottom >> shift) & 0xFF);
            return static_cast<COLORREF>(a + (b - a) * y / std::max(1, h - 1)) << shift;
        };
        FillRect({r.Left, r.Top + y, r.Right, r.Top + y + 1}, Brush::Solid(mix(0) | mix(8) | mix(16)));
    }
}

bool DeviceContext::DrawEdge(TRect& r, uint32_t edge, uint32_t flags)
{
    TRect rc = r;
    // Draws one ring on the chosen sides: top and left in the first colour stop one pixel short,
    // so the bottom and right colour owns the shared corners. The rectangle then shrinks by each
    // drawn side, so the next ring lies inside.
    auto lines = [&](COLORREF tl, COLORREF br) {
        if (rc.IsEmpty())
            return;
        if (flags & BF_TOP)
            FillRect({rc.Left, rc.Top, rc.Right - 1, rc.Top + 1}, Brush::Solid(tl));
        if (flags & BF_LEFT)
            FillRect({rc.Left, rc.Top, rc.Left + 1, rc.Bottom - 1}, Brush::Solid(tl));
        if (flags & BF_BOTTOM)
            FillRect({rc.Left, rc.Bottom - 1, rc.Right, rc.Bottom}, Brush::Solid(br));
        if (flags & BF_RIGHT)
            FillRect({rc.Right - 1, rc.Top, rc.Right, rc.Bottom}, Brush::Solid(br));
        if (flags & BF_TOP)
            ++rc.Top;
        if (flags & BF_LEFT)
            ++rc.Left;
        if (flags & BF_BOTTOM)
            --rc.Bottom;
        if (flags & BF_RIGHT)
            --rc.Right;
    };
    const COLORREF light = GetSysColor(COLOR_3DLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW),
                   hi = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW),
                   face = GetSysColor(COLOR_BTNFACE);
    if (flags & (BF_FLAT | BF_MONO)) {
        const COLORREF frame = (flags & BF_MONO) ? GetSysColor(COLOR_WINDOWFRAME) : shadow;
        // In flat and mono mode the outer bits draw a frame-coloured ring and the inner bits a
        // face or window coloured ring.
        if (edge & 0x3)
            lines(frame, frame);
        if (edge & 0xC)
            lines((flags & BF_MONO) ? GetSysColor(COLOR_WINDOW) : face,
                  (flags & BF_MONO) ? GetSysColor(COLOR_WINDOW) : face);
    } else {
        if (edge & BDR_RAISEDOUTER)
            lines(light, dark);
        else if (edge & BDR_SUNKENOUTER)
            lines(shadow, hi);
        if (edge & BDR_RAISEDINNER)
            lines(hi, shadow);
        else if (edge & BDR_SUNKENINNER)
            lines(dark, light);
    }
    if (flags & BF_MIDDLE)
        FillRect(rc, Brush::Solid(face));
    // With BF_ADJUST the caller's rectangle becomes the area inside the drawn edges. The result is
    // always true.
    if (flags & BF_ADJUST)
        r = rc;
    return true;
}

bool DeviceContext::DrawFrameControl(const TRect& r, uint32_t type, uint32_t state)
{
    TRect rc = r;
    const bool pushed = state & DFCS_PUSHED, flat = state & DFCS_FLAT;
    if (flat)
        DrawEdge(rc, BDR_SUNKENOUTER, BF_RECT | BF_FLAT | BF_MIDDLE | BF_ADJUST);
    else
        DrawEdge(rc, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    // Other control types get only the frame; the result tells whether the type was DFC_BUTTON.
    if (type != DFC_SCROLL)
        return type == DFC_BUTTON;
    const uint32_t kind = state & 0xF;
    const int side = std::min(rc.Width(), rc.Height());
    // Arrow size follows the smaller side. Example: a 16x16 area gives k = 5 and h = 2, so the up
    // arrow is (cx - 2, cy + 1), (cx + 2, cy + 1), (cx, cy - 1).
    const int k = std::max(2, side / 3);
    int cx = rc.Left + rc.Width() / 2, cy = rc.Top + rc.Height() / 2;
    // A pushed button shifts the glyph one pixel down and right.
    if (pushed) {
        ++cx;
        ++cy;
    }
    auto arrow = [&](COLORREF c, int ox, int oy) {
        std::vector<TPoint> p;
        const int h = k / 2;
        switch (kind) {
        case DFCS_SCROLLUP: p = {{cx - h, cy + h / 2}, {cx + h, cy + h / 2}, {cx, cy - h / 2 - (h & 1)}}; break;
        case DFCS_SCROLLLEFT: p = {{cx + h / 2, cy - h}, {cx + h / 2, cy + h}, {cx - h / 2 - (h & 1), cy}}; break;
        case DFCS_SCROLLRIGHT: p = {{cx - h / 2, cy - h}, {cx - h / 2, cy + h}, {cx + h / 2 + (h & 1), cy}}; break;
        default: p = {{cx - h, cy - h / 2}, {cx + h, cy - h / 2}, {cx, cy + h / 2 + (h & 1)}}; break;
        }
        for (auto& q : p) {
            q.X += ox;
            q.Y += oy;
        }
        const Pen oldPen = SelectPen({PS_SOLID, 1, c});
        const Brush oldBrush = SelectBrush(Brush::Solid(c));
        Polygon(p);
        SelectPen(oldPen);
        SelectBrush(oldBrush);
    };
    // Inactive arrows are drawn in grey over a highlight copy offset by one pixel, giving an
    // embossed look.
    if (state & DFCS_INACTIVE) {
        arrow(GetSysColor(COLOR_BTNHIGHLIGHT), 1, 1);
        arrow(GetSysColor(COLOR_GRAYTEXT), 0, 0);
    } else {
        arrow(GetSysColor(COLOR_BTNTEXT), 0, 0);
    }
    return true;
}

// ---- images -------------------------------------------------------------------------------------

void DeviceContext::BitBlt(int x, int y, int w, int h, const DeviceContext& src, int sx, int sy, uint32_t rop)
{
    // `rop` is not used: the source always replaces the destination, alpha included, and the
    // operator returns to OVER for later cairo drawing.
    if (w <= 0 || h <= 0)
        return;
    const TRect d = ToDevice(Bounds(x, y, w, h));
    const TRect s = src.ToDevice(Bounds(sx, sy, w, h));
    ApplyClip();
    cairo_surface_t* srcSurface = cairo_get_target(src.FCr);
    cairo_surface_flush(srcSurface);
    // When source and destination share a surface the area is first copied aside, so overlapping
    // rectangles are read before they are overwritten.
    if (srcSurface == cairo_get_target(FCr)) {
        // Copying within one surface goes through a temporary copy.
        cairo_surface_t* tmp = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* t = cairo_create(tmp);
        cairo_set_source_surface(t, srcSurface, -s.Left, -s.Top);
        cairo_set_operator(t, CAIRO_OPERATOR_SOURCE);
        cairo_paint(t);
        cairo_destroy(t);
        cairo_set_source_surface(FCr, tmp, d.Left, d.Top);
        cairo_set_operator(FCr, CAIRO_OPERATOR_SOURCE);
        cairo_rectangle(FCr, d.Left, d.Top, w, h);
        cairo_fill(FCr);
        cairo_set_operator(FCr, CAIRO_OPERATOR_OVER);
        cairo_surface_destroy(tmp);
        return;
    }
    (void)rop;
    cairo_set_source_surface(FCr, srcSurface, d.Left - s.Left, d.Top - s.Top);
    cairo_set_operator(FCr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(FCr, d.Left, d.Top, w, h);
    cairo_fill(FCr);
    cairo_set_operator(FCr, CAIRO_OPERATOR_OVER);
}

// An empty source rectangle means the whole bitmap, which is scaled to fill `dst` and blended over
// the destination. The extra clip and transform are wrapped in save and restore so they do not
// affect later drawing.
void DeviceContext::DrawBitmap(const Bitmap& bmp, const TRect& dst, const TRect& srcRect)
{
    if (bmp.Empty() || dst.IsEmpty())
        return;
    const TRect s = srcRect.IsEmpty() ? Bounds(0, 0, bmp.Width(), bmp.Height()) : srcRect;
    const TRect d = ToDevice(dst);
    ApplyClip();
    cairo_save(FCr);
    cairo_rectangle(FCr, d.Left, d.Top, d.Width(), d.Height());
    cairo_clip(FCr);
    cairo_translate(FCr, d.Left, d.Top);
    cairo_scale(FCr, static_cast<double>(d.Width()) / s.Width(), static_cast<double>(d.Height()) / s.Height());
    cairo_set_source_surface(FCr, bmp.Native(), -s.Left, -s.Top);
    cairo_pattern_set_filter(cairo_get_source(FCr), CAIRO_FILTER_GOOD);
    cairo_paint(FCr);
    cairo_restore(FCr);
}

} // namespace platform
