/*
 * Sets up a 420 x 300 form holding a recording text grid of 20 columns and 1,000 rows, with the
 * title row, the row numbers and one text per row filled, and the grid focused before each test.
 * TRecordingGrid logs column moves and counts clicks and double clicks, then passes each call on
 * to the base class so the grid behaves as usual. SetUp creates the global Screen before the form,
 * and TearDown deletes the form before the Screen.
 */
#pragma once
// A form holding a 20 x 1,000 text grid on the headless platform, with
// helpers to press keys, use the mouse and move the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/form.h"
#include "controls/key_routing.h"
#include "core/ustring.h"
#include "grids/inplace_edit.h"
#include "grids/string_grid.h"
#include "support/message_steps.h"
#include "platform/headless.h"
#include "platform/window.h"

namespace gridctl_test {

using test_support::Press;
using test_support::Pump;
using test_support::Type;

using namespace grids;
namespace hl = platform::headless;

// A text grid that records what the descendant hooks see.
class TRecordingGrid : public TStringGrid {
public:
    using TStringGrid::TStringGrid;
    // Each entry is the (from, to) pair given to ColumnMoved, in call order.
    std::vector<std::pair<int32_t, int32_t>> Moves;
    int Clicks = 0, DblClicks = 0;

protected:
    void ColumnMoved(int32_t from, int32_t to) override
    {
        Moves.push_back({from, to});
        TStringGrid::ColumnMoved(from, to);
    }
    void Click() override
    {
        ++Clicks;
        TStringGrid::Click();
    }
    void DblClick() override
    {
        ++DblClicks;
        TStringGrid::DblClick();
    }
};

class GridFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        controls::Screen = new controls::TScreen(nullptr);
        Form = new controls::TCustomForm(nullptr);
        Form->SetBounds(0, 0, 420, 300);
        Grid = new TRecordingGrid(Form);
        Grid->SetParent(Form);
        Grid->SetBounds(0, 0, 420, 300);
        Grid->SetColCount(20);
        Grid->SetRowCount(1000);
        for (int32_t c = 1; c < 20; ++c)
            Grid->SetCells(c, 0, u"C" + core::FromUtf8(std::to_string(c)));
        for (int32_t r = 1; r < 1000; ++r) {
            Grid->SetCells(0, r, core::FromUtf8(std::to_string(r)));
            // Row r puts "r<r>" in column 1 + r % 3, so rows 1, 2 and 3 fill columns 2, 3 and 1 in
            // turn.
            Grid->SetCells(1 + r % 3, r, u"r" + core::FromUtf8(std::to_string(r)));
        }
        Form->Show();
        // Pumped after showing and again after focusing, so each step is handled before the next.
        Pump();
        Grid->SetFocus();
        Pump();
    }
    void TearDown() override
    {
        delete Form;
        delete controls::Screen;
        controls::Screen = nullptr;
    }

    platform::HWND H() { return Grid->Handle(); }
    // Centre of a cell in client pixels.
    platform::TPoint CellCentre(int32_t col, int32_t row)
    {
        const TRect r = Grid->CellRect(col, row);
        // Integer halves: a cell spanning 64 to 128 gives 96.
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    void ClickCell(int32_t col, int32_t row)
    {
        hl::Click(H(), CellCentre(col, row));
        Pump();
    }
    static controls::TWinControl* FindControlFocus() { return controls::FindControl(platform::GetFocus()); }
    bool EditorShown() { return Grid->InplaceEditor() && Grid->InplaceEditor()->EditorVisible(); }
    // Gives "?" when the grid has no inplace editor yet.
    std::u16string EditorText() { return Grid->InplaceEditor() ? Grid->InplaceEditor()->EditText() : u"?"; }

    hl::Session Session;
    controls::TCustomForm* Form = nullptr;
    TRecordingGrid* Grid = nullptr;
};

} // namespace gridctl_test
