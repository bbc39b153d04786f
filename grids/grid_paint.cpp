// The grid's painting pass: region backgrounds and grid lines, the visible
// cells with their drawing state, focus rectangle and the empty area.
#include <algorithm>
#include <vector>

#include "grids/grid_colors.h"
#include "grids/grid_control.h"
#include "platform/syscolors.h"

namespace grids {

using namespace platform;

namespace {
// One cell's span on an axis after mirroring. The band lists are sorted by Start, so the painting
// loops can stop early.
struct Band {
    int32_t Index;
    int Start, End; // logical (left-to-right) pixels, line excluded
};

// The cells of one axis split into the fixed and the scrolling ones, in
// left-to-right logical coordinates.
void SplitAxis(const std::vector<TGridCellSpan>& spans, int32_t fixedCount, bool mirror, int width,
               std::vector<Band>& fixed, std::vector<Band>& scrolling)
{
    // Under mirroring a span is reflected over width: with width 500, the span 0..64 becomes
    // 436..500. Only columns are mirrored; rows pass no mirror.
    for (const TGridCellSpan& s : spans) {
        Band b{s.Index, s.Start, s.End};
        if (mirror)
            b = {s.Index, width - s.End, width - s.Start};
        (s.Index < fixedCount ? fixed : scrolling).push_back(b);
    }
    std::sort(fixed.begin(), fixed.end(), [](const Band& a, const Band& b) { return a.Start < b.Start; });
    std::sort(scrolling.begin(), scrolling.end(), [](const Band& a, const Band& b) { return a.Start < b.Start; });
}
} // namespace

void TCustomGrid::PaintWindow(DeviceContext& dc)
{
    // FCanvas is valid only during Paint: the drawing helpers dereference it, and Reset sets it
    // back to null even if Paint throws.
    FCanvas = &dc;
    struct Reset {
        TCustomGrid* G;
        ~Reset() { G->FCanvas = nullptr; }
    } reset{this};
    Paint();
}

void TCustomGrid::DrawCellBackground(const platform::TRect& rect, core::TColor color, TGridDrawState state, int32_t,
                                     int32_t)
{
    DeviceContext& dc = *FCanvas;
    // Only fixed cells in gradient style take a gradient; every other cell is filled solid.
    if (FInternalDrawingStyle == gdsGradient && state.Contains(gdFixed)) {
        // A vertical gradient reaching over the lines that are switched off.
        platform::TRect r = rect;
        // Where a fixed line is switched off, the gradient grows by one pixel right or down into
        // the line's place.
        if (!Options().Contains(goFixedVertLine))
            ++r.Right;
        if (!Options().Contains(goFixedHorzLine))
            ++r.Bottom;
        COLORREF top = ColorToRGB(FGradientStartColor), bottom = ColorToRGB(FGradientEndColor);
        // Hot tracking lightens both ends by 19; pressing swaps them, so the gradient runs the
        // other way.
        if (state.Contains(gdHotTrack)) {
            top = HighlightColor(top, 19);
            bottom = HighlightColor(bottom, 19);
        }
        if (state.Contains(gdPressed))
            std::swap(top, bottom);
        dc.GradientFillV(r, top, bottom);
        FBrushClear = true;
        return;
    }
    dc.FillSolidRect(rect, ColorToRGB(color));
    FBrushClear = false;
    if (state.Contains(gdPressed)) {
        platform::TRect r = rect;
        dc.DrawEdge(r, BDR_SUNKENINNER, BF_RECT);
        FBrushClear = true;
    }
}

void TCustomGrid::DrawCellHighlight(const platform::TRect& rect, TGridDrawState state, int32_t col, int32_t)
{
    DeviceContext& dc = *FCanvas;
    // Under goRowSelect, every highlighted cell is treated as part of a selected row.
    if (Options().Contains(goRowSelect))
        state.Include(gdRowSelected);
    if (FInternalDrawingStyle == gdsGradient) {
        const COLORREF highlight = ColorToRGB(core::clHighlight);
        dc.FrameRect(rect, Brush::Solid(highlight));
        // Inside the frame; a selected row reads as one band: only the row's
        // first and last cells keep their outer edge.
        platform::TRect inner{rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1};
        if (state.Contains(gdRowSelected)) {
            // With FixedCols 1 and ColCount 5, column 1 keeps its left inset and column 4 its
            // right one. Columns 2 and 3 fill over the frame's side lines, so the row reads as one
            // band.
            inner.Left = col <= FixedCols() ? rect.Left + 1 : rect.Left;
            inner.Right = col >= ColCount() - 1 ? rect.Right - 1 : rect.Right;
        }
        dc.GradientFillV(inner, ShadowColor(highlight, 45), ShadowColor(highlight, 10));
        // DrawCell later draws the text in the highlight text color, in both styles.
        dc.SetTextColor(ColorToRGB(core::clHighlightText));
        FBrushClear = true;
        return;
    }
    dc.FillSolidRect(rect, ColorToRGB(core::clHighlight));
    dc.SetTextColor(ColorToRGB(core::clHighlightText));
    FBrushClear = false;
}

void TCustomGrid::Paint()
{
    DeviceContext& dc = *FCanvas;
    const TGridDrawInfo info = CalcDrawInfo();
    const bool rtl = RightToLeft();
    const int width = info.Horz.GridExtent;
    if (rtl)
        dc.SetLayout(LAYOUT_RTL);
    dc.SetBkMode(TRANSPARENT);
    dc.SelectFont(Font()->Handle());

    std::vector<Band> fixedCols, cols, fixedRows, rows;
    SplitAxis(AxisCells(info, true), FixedCols(), rtl, width, fixedCols, cols);
    SplitAxis(AxisCells(info, false), FixedRows(), false, 0, fixedRows, rows);
    // A single column scrolls by pixels: its cells move left by the offset.
    if (ColCount() == 1 && ColOffset() != 0 && !cols.empty()) {
        Band& b = cols.front();
        b.Start = info.Horz.FixedBoundary - ColOffset();
        b.End = b.Start + ColWidths(b.Index);
    }
    // A partly visible last cell is painted whole (the window clips it), so
    // that pixel scrolling later brings its hidden part in intact.
    if (!cols.empty())
        cols.back().End = std::max(cols.back().End, cols.back().Start + ColWidths(cols.back().Index));
    if (!rows.empty())
        rows.back().End = std::max(rows.back().End, rows.back().Start + RowHeights(rows.back().Index));

    const COLORREF color = ColorToRGB(Color());
    COLORREF fixedColor = ColorToRGB(FFixedColor);
    // Grid lines must differ from the background: they are silver unless the background itself is
    // silver.
    COLORREF lineColor = Color() == core::clSilver ? 0x808080 : ColorToRGB(core::clSilver);
    COLORREF fixedLine = 0x000000;
    // The gradient style paints fixed cells on the grid's own color, with lines in shades derived
    // from one light constant.
    if (FInternalDrawingStyle == gdsGradient) {
        lineColor = color == 0xF0F0F0 ? ShadowColor(0xF0F0F0, -45) : 0xF0F0F0;
        fixedLine = ShadowColor(0xF0F0F0, -45);
        fixedColor = color;
    }
    // hl is the width of vertical lines, a horizontal extent, and vl is the width of horizontal
    // lines.
    const int hl = info.Horz.EffectiveLineWidth, vl = info.Vert.EffectiveLineWidth;
    const TGridOptions opt = Options();

    // Backgrounds and lines of the four regions.
    struct Region {
        int X0, X1, Y0, Y1;
        const std::vector<Band>*C, *R;
        bool Fixed, VLines, HLines;
    };
    const int hfix = info.Horz.FixedBoundary, vfix = info.Vert.FixedBoundary;
    const int hend = info.Horz.GridBoundary, vend = info.Vert.GridBoundary;
    // The four regions are the corner, the header strip over scrolling columns, the fixed-column
    // strip and the data area. The three fixed regions follow the goFixed line options; the data
    // area follows goVertLine and goHorzLine.
    const Region regions[] = {
        {0, hfix, 0, vfix, &fixedCols, &fixedRows, true, opt.Contains(goFixedVertLine), opt.Contains(goFixedHorzLine)},
        {hfix, hend, 0, vfix, &cols, &fixedRows, true, opt.Contains(goFixedVertLine), opt.Contains(goFixedHorzLine)},
        {0, hfix, vfix, vend, &fixedCols, &rows, true, opt.Contains(goFixedVertLine), opt.Contains(goFixedHorzLine)},
        {hfix, hend, vfix, vend, &cols, &rows, false, opt.Contains(goVertLine), opt.Contains(goHorzLine)},
    };
    for (const Region& g : regions) {
        const platform::TRect area{g.X0, g.Y0, g.X1, g.Y1};
        if (area.Right <= area.Left || area.Bottom <= area.Top || !dc.RectVisible(area))
            continue;
        const COLORREF bg = g.Fixed ? fixedColor : color;
        const COLORREF lc = g.Fixed ? fixedLine : lineColor;
        dc.FillSolidRect(area, bg);
        // A line is drawn right after each band's End and cut at the region's edge, so a cell's
        // rectangle never includes its own line.
        if (g.VLines && hl > 0)
            for (const Band& c : *g.C)
                dc.FillSolidRect({c.End, g.Y0, std::min(c.End + hl, g.X1), g.Y1}, lc);
        if (g.HLines && vl > 0)
            for (const Band& r : *g.R)
                dc.FillSolidRect({g.X0, r.End, g.X1, std::min(r.End + vl, g.Y1)}, lc);
    }

    // Cells.
    const bool active = IsActiveControl();
    const TGridRect sel = Selection();
    const TGridCoord cur = Current();
    const bool editing = opt.Contains(goEditing) && EditorMode();
    const bool designing = InState(components::TComponentState::csDesigning);
    const COLORREF textColor = ColorToRGB(Font()->Color());
    // Rows and columns outside the area being painted are passed over
    // before any cell is looked at (a step down repaints a band or two).
    const platform::TRect clip = dc.GetClipBox();
    for (const Region& g : regions) {
        for (const Band& r : *g.R) {
            // Rows are sorted by Start, so the first row beyond the region or the clip ends the
            // loop. Columns are only skipped, since a pixel-shifted first column can start left of
            // its region.
            if (r.Start >= g.Y1 || r.Start >= clip.Bottom)
                break;
            if (r.End <= clip.Top)
                continue;
            for (const Band& c : *g.C) {
                if (c.End <= g.X0 || c.End <= clip.Left || c.Start >= clip.Right)
                    continue;
                // shown is the cell cut to its region; rect stays the whole cell. The clip set
                // below keeps drawing of the whole cell inside shown.
                const platform::TRect shown{std::max(c.Start, g.X0), r.Start, std::min(c.End, g.X1),
                                            std::min(r.End, g.Y1)};
                if (shown.Right <= shown.Left || shown.Bottom <= shown.Top || !dc.RectVisible(shown))
                    continue;
                const platform::TRect rect{c.Start, r.Start, c.End, r.End};
                const TGridCoord cell{c.Index, r.Index};
                TGridDrawState state;
                if (g.Fixed) {
                    state.Include(gdFixed);
                    // Hot tracking needs goFixedHotTrack; the pressed look does not.
                    if (HotTrackCell().Rect.Contains(cell) && opt.Contains(goFixedHotTrack))
                        state.Include(gdHotTrack);
                    if (HotTrackCell().Pressed && HotTrackCell().Rect.Contains(cell))
                        state.Include(gdPressed);
                }
                // Focus needs the grid to be the active control, and selection marks only
                // scrolling cells.
                const bool focused = active && cell == cur;
                if (focused)
                    state.Include(gdFocused);
                if (!g.Fixed && sel.Contains(cell))
                    state.Include(gdSelected);
                if (focused && editing && !designing)
                    continue; // the editor covers it
                // SaveDC and RestoreDC(-1) undo each cell's clip and text color, so no cell
                // inherits another's.
                dc.SaveDC();
                dc.IntersectClipRect(shown);
                dc.SetTextColor(textColor);
                if (FDefaultDrawing) {
                    // A selected cell is highlighted unless it is the focused one. The focused
                    // cell keeps its normal background unless goDrawFocusSelected or goRowSelect
                    // is set.
                    if (state.Contains(gdSelected) &&
                        (!focused || opt.Contains(goDrawFocusSelected) || opt.Contains(goRowSelect)))
                        DrawCellHighlight(rect, state, cell.X, cell.Y);
                    else
                        DrawCellBackground(rect, g.Fixed ? FFixedColor : Color(), state, cell.X, cell.Y);
                }
                platform::TRect drawRect = rect;
                // A pressed cell's content is drawn one pixel right and down, inside the sunken
                // edge.
                if (state.Contains(gdPressed))
                    drawRect = {rect.Left + 1, rect.Top + 1, rect.Right + 1, rect.Bottom + 1};
                DrawCell(cell.X, cell.Y, drawRect, state);
                if (FDefaultDrawing) {
                    // Classic style raises fixed cells that are not pressed. The per-cell focus
                    // rectangle is left out under goRowSelect, which frames the whole row below,
                    // and when goEditing and goAlwaysShowEditor are both set.
                    if (g.Fixed && !state.Contains(gdPressed) && FInternalDrawingStyle == gdsClassic) {
                        platform::TRect e = rect;
                        dc.DrawEdge(e, BDR_RAISEDINNER, BF_RECT);
                    }
                    if (focused && !opt.Contains(goRowSelect) &&
                        !(opt.Contains(goEditing) && opt.Contains(goAlwaysShowEditor)))
                        dc.DrawFocusRect(rect);
                }
                dc.RestoreDC(-1);
            }
        }
    }

    // One focus frame around a selected row.
    if (opt.Contains(goRowSelect) && FDefaultDrawing && Focused()) {
        TRect r = GridRectToScreenRect(sel, false);
        if (!r.IsEmpty()) {
            if (rtl)
                r = {width - r.Right, r.Top, width - r.Left, r.Bottom};
            dc.DrawFocusRect(ToPlatform(r));
        }
    }

    // The empty area right of the last column and below the last row.
    if (hend < info.Horz.GridExtent)
        dc.FillSolidRect({hend, 0, info.Horz.GridExtent, vend}, color);
    if (vend < info.Vert.GridExtent)
        dc.FillSolidRect({0, vend, info.Horz.GridExtent, info.Vert.GridExtent}, color);
}

} // namespace grids
