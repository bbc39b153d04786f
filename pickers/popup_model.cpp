/*
 * Sets up the pop-up model, computes its layout and builds the cells each column paints. Init
 * takes the columns and the clamped settings, clears hover state that may name old columns, and
 * calls Calculate. Calculate places each column's drop-down area and buttons from the column's
 * horizontal bounds, centres the selection band over the rows, and puts the OK/Cancel row below
 * them. Hit tests map a client point to a column and to the value that the painted cell there
 * shows. GetColumnCells walks outwards from the current value until the column edge, the value
 * range or a value that cannot be converted stops it.
 */
#include "pickers/popup_model.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "core/exception.h"

// Set-up, layout and the painted cells of the pop-up.

namespace pickers {

namespace {

// The default clock, also used when TickCount has been cleared.
uint64_t SteadyMilliseconds()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetState(TPickerButton& b, TPickerButtonState s) { b.FState = s; }

} // namespace

TPickerPopupModel::TPickerPopupModel() : TickCount(SteadyMilliseconds) {}

TPickerPopupModel::~TPickerPopupModel() = default;

uint64_t TPickerPopupModel::Now() const { return TickCount ? TickCount() : SteadyMilliseconds(); }

void TPickerPopupModel::Init(TBasePickerModel* parentOwner, std::vector<TPickerColumn*> columns,
                             const TPickerViewInfo& viewInfo)
{
    // A slide on the old columns is abandoned before they are replaced.
    StopAnimation();
    FParentOwner = parentOwner;
    FColumns = std::move(columns);
    // Negative sizes become 0, and the row count is at least 1.
    FBorderSize = std::max(0, viewInfo.BorderSize);
    FDropDownCount = std::max(1, viewInfo.DropDownCount);
    FItemHeight = std::max(0, viewInfo.ItemHeight);
    FShowOkCancel = viewInfo.ShowOkCancel;
    FButtonHeight = std::max(0, viewInfo.ButtonHeight);
    // Hover state from an earlier drop-down may name columns that are gone.
    FMouseOver = -1;
    FMouseOverValue.reset();
    FMouseInside = false;
    SetState(FOkCancelButtons.FOkButton, TPickerButtonState::pbsNone);
    SetState(FOkCancelButtons.FCancelButton, TPickerButtonState::pbsNone);
    Calculate();
}

void TPickerPopupModel::ReleaseColumns()
{
    StopAnimation();
    // The animation object stays alive after StopAnimation, so its column pointer is dropped here
    // before the columns are freed.
    if (FAnimation)
        FAnimation->DetachColumn();
    FColumns.clear();
    FMouseOver = -1;
    FMouseOverValue.reset();
}

void TPickerPopupModel::Calculate()
{
    const int h = FItemHeight;
    // For example, 7 rows of 32 px make a 224 px column.
    const int columnHeight = FDropDownCount * h;
    const int bs = FBorderSize;
    FWidth = 0;
    for (TPickerColumn* c : FColumns) {
        const int left = c->FBoundsRect.Left;
        const int right = c->FBoundsRect.Right;
        c->FDropDownBounds = {left, 0, right, columnHeight};
        // The buttons sit at the top and bottom of the column, inset by the border size on every
        // side.
        c->FUpButton.FBoundsRect = TRect{left, 0, right, FButtonHeight}.Inflated(-bs, -bs);
        c->FDownButton.FBoundsRect = TRect{left, columnHeight - FButtonHeight, right, columnHeight}.Inflated(-bs, -bs);
        // The width is the sum of the column widths, which matches the painted area when the
        // columns' bounds lie side by side from 0.
        FWidth += c->FBoundsRect.Width();
    }
    // The OK/Cancel row adds one item height below the columns.
    FHeight = columnHeight + (FShowOkCancel ? h : 0);

    const int b = (FShowOkCancel ? h : 0) / 2;
    const double half = (FHeight - h) / 2.0;
    // The band is the middle row of the column area. With h 32, 7 rows and OK/Cancel shown,
    // FHeight is 256, half is 112 and b is 16, giving 96..128, the fourth of the seven rows;
    // without the row, FHeight is 224, half is 96, b is 0, and the band is again 96..128.
    FSelectRect = {0, RoundHalfEven(half) - b, FWidth, RoundHalfEven(h + half) - b};

    if (FShowOkCancel) {
        // The row spans the full width under the columns and is split in half inside the border,
        // with OK on the left and Cancel on the right.
        FOkCancelButtons.FBounds = {0, FHeight - h, FWidth, FHeight};
        const TRect inner = FOkCancelButtons.FBounds.Inflated(-bs, -bs);
        const int mid = inner.Left + inner.Width() / 2;
        FOkCancelButtons.FOkButton.FBoundsRect = {inner.Left, inner.Top, mid, inner.Bottom};
        FOkCancelButtons.FCancelButton.FBoundsRect = {mid, inner.Top, inner.Right, inner.Bottom};
    } else {
        // With no row, its rectangles are cleared so the old layout's area is not kept.
        FOkCancelButtons.FBounds = {};
        FOkCancelButtons.FOkButton.FBoundsRect = {};
        FOkCancelButtons.FCancelButton.FBoundsRect = {};
    }
}

int TPickerPopupModel::IndexOf(const TPickerColumn* column) const
{
    for (size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i] == column)
            return static_cast<int>(i);
    return -1;
}

int TPickerPopupModel::GetColumnByMousePos(TPoint p) const
{
    for (size_t i = 0; i < FColumns.size(); ++i)
        if (FColumns[i]->FDropDownBounds.Contains(p))
            return static_cast<int>(i);
    return -1;
}

std::optional<TPickerCellHit> TPickerPopupModel::GetCellValueByMousePos(TPoint p) const
{
    const int index = GetColumnByMousePos(p);
    const int h = FItemHeight;
    // Without a row pitch, no row distance can be computed.
    if (index < 0 || h <= 0)
        return std::nullopt;
    const TPickerColumn* column = FColumns[static_cast<size_t>(index)];
    const int current = column->GetCurrentValue();
    // On the band the point shows the current value, at zero rows.
    if (p.Y >= FSelectRect.Top && p.Y < FSelectRect.Bottom)
        return TPickerCellHit{current, 0};
    // Rows counted in the pitch the cells are painted at (h), rounding
    // towards the band's outside, so the row is the painted cell under p.
    const int rows =
        p.Y >= FSelectRect.Bottom ? (p.Y - FSelectRect.Bottom) / h + 1 : FloorDiv(p.Y - FSelectRect.Top, h);
    const TPickerStep step = column->CalcNextValue(current, rows);
    // A step count short of rows means the value range ends before that cell, so nothing is
    // painted there.
    if (step.Steps != rows)
        return std::nullopt;
    return TPickerCellHit{step.Value, rows};
}

std::vector<TPickerCell> TPickerPopupModel::GetColumnCells(int index) const
{
    std::vector<TPickerCell> cells;
    if (index < 0 || static_cast<size_t>(index) >= FColumns.size())
        return cells;
    const TPickerColumn* column = FColumns[static_cast<size_t>(index)];
    const TRect area = column->FDropDownBounds;
    const int h = FItemHeight;
    // A highlight is possible only while no slide runs, on the hovered column, and when the hover
    // point was off the band.
    const bool hoverable =
        !IsAnimating() && FMouseOver == index && FMouseOverValue && !FSelectRect.Contains(FMouseOverPoint);
    const auto make = [&](const TRect& r, int value) {
        TPickerCell c;
        c.Bounds = r;
        c.Value = value;
        c.Text = column->GetValueString(value);
        // Both the value and the point must match, so when two cells show the same value, only the
        // one under the pointer is lit.
        c.Highlighted = hoverable && *FMouseOverValue == value && r.Contains(FMouseOverPoint);
        return c;
    };
    // A value whose date cannot be encoded (a year limit beyond 1..9999) is
    // not shown: the walk in that direction ends there.
    const auto tryMake = [&](const TRect& r, int value) -> std::optional<TPickerCell> {
        try {
            return make(r, value);
        } catch (const core::EConvertError&) {
            return std::nullopt;
        }
    };

    const int current = column->GetCurrentValue();
    // The band moves with the draw offset while the column slides, and the neighbouring cells are
    // stacked from it.
    const TRect band{area.Left, FSelectRect.Top + column->FDrawOffset, area.Right,
                     FSelectRect.Bottom + column->FDrawOffset};
    std::optional<TPickerCell> middle = tryMake(band, current);
    // If even the current value cannot be shown, the column gets no cells.
    if (!middle)
        return cells;
    if (h <= 0) { // no row pitch: only the band can be shown
        cells.push_back(std::move(*middle));
        return cells;
    }

    std::vector<TPickerCell> above;
    TRect r = band;
    int value = current;
    for (;;) {
        const std::optional<int> prev = column->PreviousValue(value);
        r = r.Offset(0, -h);
        // The walk stops when there is no previous value, when the value falls below the minimum,
        // or when the cell would lie wholly above the column.
        if (!prev || *prev < column->GetMinValue() || r.Bottom <= area.Top)
            break;
        std::optional<TPickerCell> c = tryMake(r, *prev);
        if (!c)
            break;
        above.push_back(std::move(*c));
        value = *prev;
    }
    // The cells above were collected going outwards, so they are reversed to run from top to
    // bottom.
    cells.assign(std::make_move_iterator(above.rbegin()), std::make_move_iterator(above.rend()));
    cells.push_back(std::move(*middle));

    r = band;
    value = current;
    for (;;) {
        const std::optional<int> next = column->NextValue(value);
        r = r.Offset(0, h);
        // The downward walk mirrors the upward one: it stops after the last value, above the
        // maximum, or below the column's bottom edge.
        if (!next || *next > column->GetMaxValue() || r.Top >= area.Bottom)
            break;
        std::optional<TPickerCell> c = tryMake(r, *next);
        if (!c)
            break;
        cells.push_back(std::move(*c));
        value = *next;
    }
    return cells;
}

} // namespace pickers
