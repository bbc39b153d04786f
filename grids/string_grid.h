/*
 * TDrawGrid turns the base grid's cell hooks (drawing, selecting, storing edited text, moving rows
 * and columns, scrolling) into events. TStringGrid keeps cell text sparsely in a hash map keyed by
 * a packed column and row, and supplies it to the in-place editor through GetEditText and
 * SetEditText, with an optional length limit. Moving a row or column shifts the stored cells
 * through MoveCells.
 */
#pragma once
// TDrawGrid: a grid whose cells are painted by an event. TStringGrid: a grid
// of text cells, editable in place with goEditing.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "grids/grid_control.h"

namespace grids {

class TDrawGrid;
using TDrawCellEvent = core::Closure<void(components::TObject* sender, int32_t col, int32_t row,
                                          const platform::TRect& rect, TGridDrawState state)>;
using TSelectCellEvent = core::Closure<void(components::TObject* sender, int32_t col, int32_t row, bool& canSelect)>;
using TSetEditEvent =
    core::Closure<void(components::TObject* sender, int32_t col, int32_t row, const std::u16string& value)>;
using TMovedEvent = core::Closure<void(components::TObject* sender, int32_t from, int32_t to)>;

class TDrawGrid : public TCustomGrid {
    DECLARE_CLASS(TDrawGrid, TCustomGrid)
public:
    explicit TDrawGrid(components::TComponent* owner);

    TDrawCellEvent OnDrawCell;
    TSelectCellEvent OnSelectCell;
    TSetEditEvent OnSetEditText;
    TMovedEvent OnColumnMoved, OnRowMoved;
    core::Closure<void(components::TObject*)> OnTopLeftChanged;

protected:
    void DrawCell(int32_t col, int32_t row, const platform::TRect& rect, TGridDrawState state) override;
    bool SelectCell(int32_t col, int32_t row) override;
    void SetEditText(int32_t col, int32_t row, const std::u16string& value) override;
    void ColumnMoved(int32_t from, int32_t to) override;
    void RowMoved(int32_t from, int32_t to) override;
    void TopLeftChanged() override;
};

class TStringGrid : public TDrawGrid {
    DECLARE_CLASS(TStringGrid, TDrawGrid)
public:
    explicit TStringGrid(components::TComponent* owner);

    std::u16string Cells(int32_t col, int32_t row) const;
    void SetCells(int32_t col, int32_t row, const std::u16string& value);
    // Length limit of the editor (0: none).
    void SetEditLimit(int value) { FEditLimit = value; }

protected:
    void DrawCell(int32_t col, int32_t row, const platform::TRect& rect, TGridDrawState state) override;
    std::u16string GetEditText(int32_t col, int32_t row) override;
    void SetEditText(int32_t col, int32_t row, const std::u16string& value) override;
    // Returns the value stored by SetEditLimit, 0 unless set.
    int GetEditLimit() override { return FEditLimit; }
    void ColumnMoved(int32_t from, int32_t to) override;
    void RowMoved(int32_t from, int32_t to) override;

private:
    static uint64_t Key(int32_t col, int32_t row)
    {
        // Packs the column into the high 32 bits and the row into the low 32 bits. For example,
        // col 2 and row 5 give 0x0000000200000005, so each pair gets its own key.
        return (uint64_t{static_cast<uint32_t>(col)} << 32) | static_cast<uint32_t>(row);
    }
    // cols selects whether columns or rows move, from index from to index to.
    void MoveCells(bool cols, int32_t from, int32_t to);

    // Holds only the cells that were set, keyed by Key.
    std::unordered_map<uint64_t, std::u16string> FCells;
    int FEditLimit = 0;
};

} // namespace grids
