// Painting of the data grid's cells: titles, the indicator column with its
// record-state images, and data cells with the field's display text.
#include <algorithm>
#include <array>
#include <memory>

#include "core/ustring.h"
#include "data/field.h"
#include "grids/db_grid.h"
#include "platform/bitmap.h"
#include "platform/region.h"
#include "platform/resources.h"
#include "platform/syscolors.h"

namespace grids {

using namespace platform;
using data::TDataSetState;

namespace {
// Paints every grid cell: the indicator column, titles that may span several cells with their
// expand button, and data cells. A data cell's text is read by moving the link's active record to
// the painted row and back. Each such SetActiveRecord is undone also when a field or a handler
// throws, so painting leaves the current record unchanged. Indicator images are PNG resources,
// cached per size in a static table and loaded on first use; IndicatorImageSize is their unscaled
// side in pixels.
constexpr int IndicatorImageSize = 13;
constexpr std::array<const char16_t*, 5> IndicatorNames{u"DBGARROW", u"DBEDIT", u"DBINSERT", u"DBMULTIDOT",
                                                        u"DBMULTIARROW"};

// The indicator images, shared by every data grid and loaded on first need:
// the base size and its double-size variant.
struct TIndicatorImages {
    std::array<std::unique_ptr<Bitmap>, 5> Base, Double;
};

// Sizes above 13 pixels use the double-size slot, whose resource name carries a _20X suffix. A
// missing resource makes the indicator resources register and be looked up once more; a second
// miss returns null, and nothing is drawn.
const Bitmap* IndicatorBitmap(int index, int size)
{
    static TIndicatorImages images;
    if (index < 0 || index >= 5)
        return nullptr;
    const bool large = size > IndicatorImageSize;
    auto& slot = large ? images.Double[static_cast<size_t>(index)] : images.Base[static_cast<size_t>(index)];
    if (!slot) {
        std::u16string name = IndicatorNames[static_cast<size_t>(index)];
        if (large)
            name += u"_20X";
        auto bytes = FindResource(ResourceType::Png, name);
        if (!bytes) {
            RegisterIndicatorResources();
            bytes = FindResource(ResourceType::Png, name);
        }
        if (!bytes)
            return nullptr;
        slot = std::make_unique<Bitmap>(Bitmap::FromPng(*bytes));
    }
    return slot.get();
}
} // namespace

// Maps a buffered row to an image index. The current row gives 1 in edit and 2 in insert, and
// otherwise 4 if it is also bookmarked or 0 if not. Another bookmarked row gives 3, and every
// other row gives -1. Bookmark state is read by briefly making that row active.
int TCustomDBGrid::IndicatorImage(int32_t dataRow) const
{
    if (!FDataLink->Active())
        return -1;
    const bool current = dataRow == FDataLink->ActiveRecord();
    bool multi = false;
    if (FOptions.Contains(dgMultiSelect) && dataRow >= 0 && dataRow < FDataLink->RecordCount()) {
        const int saved = FDataLink->ActiveRecord();
        FDataLink->SetActiveRecord(dataRow);
        try {
            multi = const_cast<TBookmarkList&>(FBookmarks).CurrentRowSelected();
        } catch (...) {
            FDataLink->SetActiveRecord(saved);
            throw;
        }
        FDataLink->SetActiveRecord(saved);
    }
    if (!current && !multi)
        return -1;
    if (current) {
        const TDataSetState st = FDataLink->DataSet()->State();
        if (st == TDataSetState::dsEdit)
            return 1;
        if (st == TDataSetState::dsInsert)
            return 2;
        return multi ? 4 : 0;
    }
    return 3;
}

// Returns the field's display text for a buffered row; rows or columns out of range, and columns
// without a field, give an empty string.
std::u16string TCustomDBGrid::CellText(int32_t dataCol, int32_t dataRow) const
{
    if (dataCol < 0 || dataCol >= FColumns->Count() || dataRow < 0 || dataRow >= RecordRows())
        return {};
    data::TField* f = FColumns->Items(dataCol)->Field();
    if (!f)
        return {};
    const int saved = FDataLink->ActiveRecord();
    FDataLink->SetActiveRecord(dataRow);
    std::u16string text;
    try {
        text = f->DisplayText();
    } catch (...) {
        FDataLink->SetActiveRecord(saved);
        throw;
    }
    FDataLink->SetActiveRecord(saved);
    return text;
}

void TCustomDBGrid::DrawCellBackground(const platform::TRect& rect, core::TColor color, TGridDrawState state,
                                       int32_t col, int32_t row)
{
    // Outside design mode the background is drawn one pixel larger on each side and then clipped
    // back; for example, a cell from 10 to 30 paints 9 to 31, clipped to 10 to 30.
    platform::TRect r = rect;
    if (!InState(components::TComponentState::csDesigning)) {
        r.Left -= 1;
        r.Top -= 1;
        r.Right += 1;
        r.Bottom += 1;
    }
    // The enlarged rectangle would cover the neighbours' lines: clip it to the cell's own extent.
    Canvas()->SaveDC();
    Canvas()->IntersectClipRect(rect);
    TCustomGrid::DrawCellBackground(r, color, state, col, row);
    Canvas()->RestoreDC(-1);
}

void TCustomDBGrid::WriteText(DeviceContext& dc, const platform::TRect& rect, int dx, int dy,
                              const std::u16string& text, data::TAlignment alignment, bool opaque)
{
    // Right alignment leaves a 3-pixel margin and ignores dx, and centring ignores dx too. For
    // example, text 40 wide in a 100-wide cell at Left 0 starts at 0 + 50 - 20 = 30.
    const int width = dc.GetTextExtent(text).cx;
    int x = rect.Left + dx;
    if (alignment == data::TAlignment::taRightJustify)
        x = rect.Right - width - 3;
    else if (alignment == data::TAlignment::taCenter)
        x = rect.Left + rect.Width() / 2 - width / 2;
    // Over a gradient or a pressed frame the text leaves the background as drawn.
    dc.ExtTextOut(x, rect.Top + dy, ETO_CLIPPED | (opaque ? ETO_OPAQUE : 0), &rect, text);
}

void TCustomDBGrid::DrawCellHighlight(const platform::TRect& rect, TGridDrawState state, int32_t col, int32_t row)
{
    // Multi-selected rows read as one band outside the classic style.
    if (FOptions.Contains(dgMultiSelect) && FDataLink->Active() && InternalDrawingStyle() != gdsClassic)
        state.Include(gdRowSelected);
    TCustomGrid::DrawCellHighlight(rect, state, col, row);
}

void TCustomDBGrid::DrawIndicator(DeviceContext& dc, const platform::TRect& rect, int32_t dataRow, int frameOffset)
{
    DrawCellBackground(rect, FixedColor(), {gdFixed}, 0, dataRow + FTitleOffset);
    if (!FDataLink->Active() || dataRow < 0)
        return;
    const int image = IndicatorImage(dataRow);
    // Painting the current row's indicator records its grid row in FSelRow.
    if (dataRow == FDataLink->ActiveRecord())
        FSelRow = dataRow + FTitleOffset;
    if (image < 0)
        return;
    const int size = std::max(1, ScaleValue(IndicatorImageSize));
    const Bitmap* bmp = IndicatorBitmap(image, size);
    if (!bmp)
        return;
    // Positioned on the cell as shrunk for the raised frame.
    const int inset = frameOffset == 1 ? 1 : 0;
    const platform::TRect r{rect.Left + inset, rect.Top + inset, rect.Right - inset, rect.Bottom - inset};
    // The image is centred in the inset cell, less frameOffset horizontally. For example, a
    // 20-wide cell with a 13-pixel image and offset 2 starts (20 - 13 - 2) / 2 = 2 pixels in.
    const int x = r.Left + (r.Width() - size - frameOffset) / 2;
    const int y = (r.Top + r.Bottom - size) / 2;
    dc.DrawBitmap(*bmp, {x, y, x + size, y + size});
}

void TCustomDBGrid::DrawTitleCell(DeviceContext& dc, int32_t col, int32_t row, const platform::TRect& cell,
                                  TGridDrawState& state)
{
    TColumn* master = nullptr;
    const platform::TRect title = CalcTitleRect(col, row, cell, master);
    if (!master) {
        DrawCellBackground(cell, FixedColor(), state, col, row);
        return;
    }
    // A title that covers several cells is drawn whole by each of them,
    // clipped to the cell and to the lines inside the title.
    const TTitleSpan span = TitleSpan(col, row);
    const TGridDrawInfo info = CalcDrawInfo();
    const int hl = info.Horz.EffectiveLineWidth, vl = info.Vert.EffectiveLineWidth;
    platform::TRect clip = cell;
    // The clip reaches one line width into each neighbour cell the title still covers. It also
    // grows leftward over each zero-width column in the span, so the lines inside a merged title
    // are painted over.
    if (col < span.Cells.Right)
        clip.Right += hl;
    if (row < span.Cells.Bottom)
        clip.Bottom += vl;
    for (int32_t i = col - 1; i >= span.Cells.Left && i >= LeftCol() && ColWidths(i) <= 0; --i)
        clip.Left -= hl;
    // The painting pass clips each cell to itself: widen that to the lines
    // inside the title, staying within the title rows' scrolling part.
    clip.Left = std::max(clip.Left, info.Horz.FixedBoundary);
    clip.Right = std::min(clip.Right, info.Horz.GridBoundary);
    clip.Bottom = std::min(clip.Bottom, info.Vert.FixedBoundary);
    dc.SaveDC();
    struct Restore {
        DeviceContext& Dc;
        ~Restore() { Dc.RestoreDC(-1); }
    } restore{dc};
    const Region widened(clip);
    dc.SelectClipRgn(&widened);

    const bool bothLines = FOptions.Contains(dgRowLines) && FOptions.Contains(dgColLines);
    platform::TRect rect = TitleTextRect(title);
    // frameOffset is the text inset: 1 when both row and column lines are drawn, else 2. A pressed
    // title moves the text one pixel further.
    const int frameOffset = bothLines ? 1 : 2;
    TColumnTitle* t = master->Title();
    dc.SelectFont(t->Font()->Handle());
    dc.SetTextColor(ColorToRGB(t->Font()->Color()));
    DrawCellBackground(title, t->Color(), state, col, row);
    dc.SetBkColor(ColorToRGB(t->Color()));
    // An object field's title carries the button that expands or collapses it.
    const platform::TRect button = ExpandButtonRect(rect, master);
    if (!button.IsEmpty()) {
        // The arrow points right when the expanded state equals RightToLeft, which mirrors it in
        // right-to-left layout; the text rectangle then stops at the button.
        const bool pointsRight = master->Expanded() == RightToLeft();
        dc.DrawFrameControl(button, DFC_SCROLL, (pointsRight ? DFCS_SCROLLRIGHT : DFCS_SCROLLLEFT) | DFCS_FLAT);
        if (RightToLeft())
            rect.Left = button.Right;
        else
            rect.Right = button.Left;
    }
    const int offset = frameOffset + (state.Contains(gdPressed) ? 1 : 0);
    WriteText(dc, rect, offset, offset, t->Caption(), t->Alignment(), !BrushClear());
    if (bothLines && !state.Contains(gdPressed) && InternalDrawingStyle() == gdsClassic) {
        platform::TRect r = title;
        dc.DrawEdge(r, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
        dc.DrawEdge(r, BDR_RAISEDINNER, BF_TOPLEFT);
        // gdFixed is removed from the caller's state once the raised frame is drawn here, so
        // DrawCell does not draw that frame a second time.
        state = state - TGridDrawState{gdFixed};
    }
}

void TCustomDBGrid::DrawCell(int32_t col, int32_t row, const platform::TRect& rect, TGridDrawState state)
{
    DeviceContext& dc = *Canvas();
    // While the grid is loading, cells are only filled with the grid colour.
    if (InState(components::TComponentState::csLoading)) {
        dc.FillSolidRect(rect, ColorToRGB(Color()));
        return;
    }
    const int32_t dataCol = RawToDataColumn(col);
    const int32_t dataRow = row - FTitleOffset;
    const bool bothLines = FOptions.Contains(dgRowLines) && FOptions.Contains(dgColLines);
    platform::TRect r = rect;
    int frameOffset = 2;
    // Fixed cells with both row and column lines are shrunk one pixel for the raised frame, which
    // lowers frameOffset to 1.
    if (state.Contains(gdFixed) && bothLines) {
        r = {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
        frameOffset = 1;
    }
    // A negative data column in a fixed cell is the indicator column.
    if (state.Contains(gdFixed) && dataCol < 0) {
        dc.SetBkColor(ColorToRGB(FixedColor()));
        DrawIndicator(dc, rect, dataRow, frameOffset);
    } else if (dataCol >= 0 && dataCol < FColumns->Count()) {
        TColumn* column = FColumns->Items(dataCol);
        if (!column->Showing())
            return;
        if (dataRow < 0) {
            DrawTitleCell(dc, col, row, rect, state);
        } else if (FDataLink->Active()) {
            dc.SelectFont(column->Font()->Handle());
            COLORREF textColor = ColorToRGB(column->Font()->Color());
            COLORREF back = ColorToRGB(column->Color());
            const int saved = FDataLink->ActiveRecord();
            // Rows past the window (the blank row of an empty table) have no record.
            const bool hasRecord = dataRow < FDataLink->RecordCount();
            std::u16string text;
            try {
                if (hasRecord) {
                    FDataLink->SetActiveRecord(dataRow);
                    if (data::TField* f = column->Field())
                        text = f->DisplayText();
                }
                // Highlight colours apply only with FDefaultDrawing. OnDrawDataCell fires only for
                // default columns, while OnDrawColumnCell fires for every painted data cell.
                const bool highlight = HighlightCell(dataCol, dataRow, state) && FDefaultDrawing;
                bool opaque = true;
                if (highlight) {
                    DrawCellHighlight(rect, state, col, row);
                    back = ColorToRGB(core::clHighlight);
                    textColor = ColorToRGB(core::clHighlightText);
                    opaque = !BrushClear();
                }
                if (!Enabled())
                    textColor = ColorToRGB(core::clGrayText);
                dc.SetTextColor(textColor);
                dc.SetBkColor(back);
                if (FDefaultDrawing)
                    WriteText(dc, rect, 3, 2, text, column->Alignment(), opaque);
                if (FColumns->State() == TDBGridColumnsState::csDefault)
                    OnDrawDataCell(this, rect, column->Field(), state);
                OnDrawColumnCell(this, rect, dataCol, column, state);
            } catch (...) {
                if (hasRecord)
                    FDataLink->SetActiveRecord(saved);
                throw;
            }
            if (hasRecord)
                FDataLink->SetActiveRecord(saved);
            // The focus rectangle marks the current cell only in cell mode, with focus or
            // dgAlwaysShowSelection, outside design, while updates are not locked, and when the
            // grid is the active control.
            if (FDefaultDrawing && state.Contains(gdSelected) &&
                (FOptions.Contains(dgAlwaysShowSelection) || Focused()) &&
                !InState(components::TComponentState::csDesigning) && !FOptions.Contains(dgRowSelect) &&
                !UpdateLocked() && IsActiveControl())
                dc.DrawFocusRect(rect);
        } else {
            dc.FillSolidRect(rect, ColorToRGB(column->Color()));
        }
    } else if (state.Contains(gdFixed)) {
        DrawCellBackground(rect, FixedColor(), state, col, row);
    } else {
        dc.FillSolidRect(rect, ColorToRGB(Color()));
    }
    if (state.Contains(gdFixed) && bothLines && !state.Contains(gdPressed) && InternalDrawingStyle() == gdsClassic) {
        platform::TRect e = rect;
        dc.DrawEdge(e, BDR_RAISEDINNER, BF_BOTTOMRIGHT);
        dc.DrawEdge(e, BDR_RAISEDINNER, BF_TOPLEFT);
    }
}

bool TCustomDBGrid::HighlightCell(int32_t, int32_t dataRow, TGridDrawState state)
{
    // A selected row is highlighted whole; the current cell is highlighted as
    // without multi-selection, also on the blank row of an empty table.
    if (FOptions.Contains(dgMultiSelect) && FDataLink->Active() && dataRow < RecordRows() &&
        FBookmarks.CurrentRowSelected())
        return true;
    // Otherwise the selected cell is highlighted when the grid is focused or dgAlwaysShowSelection
    // is set; while updates are locked, only row-select grids keep the highlight.
    return state.Contains(gdSelected) && (FOptions.Contains(dgAlwaysShowSelection) || Focused()) &&
           (!UpdateLocked() || FOptions.Contains(dgRowSelect));
}

// Default painting for handlers: writes the field's display text at the standard 3, 2 inset with
// the column's alignment, and an empty text when the column has no field.
void TCustomDBGrid::DefaultDrawColumnCell(const platform::TRect& rect, int32_t, TColumn* column, TGridDrawState)
{
    if (!Canvas() || !column)
        return;
    data::TField* f = column->Field();
    WriteText(*Canvas(), rect, 3, 2, f ? f->DisplayText() : std::u16string(), column->Alignment());
}

void TCustomDBGrid::DefaultDrawDataCell(const platform::TRect& rect, data::TField* field, TGridDrawState)
{
    if (!Canvas())
        return;
    // A null field writes an empty, left-aligned text.
    WriteText(*Canvas(), rect, 3, 2, field ? field->DisplayText() : std::u16string(),
              field ? field->Alignment() : data::TAlignment::taLeftJustify);
}

} // namespace grids
