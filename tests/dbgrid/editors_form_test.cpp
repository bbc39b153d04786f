// A form read from its stored description (data/editors_form.json) whose
// grid has one column of each editor kind: an ellipsis button on codigo, a
// pick list on nome, the edit mask of the cep field, and the drop-down of
// the lookup field cidadeNome. Driven with keys and the mouse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbgrid/stored_form_fixture.h"
#include "controls/form.h"
#include "controls/key_routing.h"
#include "data/client_dataset.h"
#include "data/data_source.h"
#include "grids/db_grid.h"
#include "grids/db_grid_inplace_edit.h"
#include "grids/string_grid.h"
#include "platform/headless.h"

namespace dbgrid_test {
namespace {

namespace hl = platform::headless;
using namespace grids;
using platform::VK_DOWN;
using platform::VK_ESCAPE;
using platform::VK_F2;
using platform::VK_RETURN;

constexpr const char16_t* SInvalidInput = u"Invalid input value.  Use escape key to abandon changes";

class EditorsForm : public StoredFormFixture {
protected:
    void SetUp() override
    {
        ReadForm("editors_form.json");
        if (HasFatalFailure())
            return;
        People = DataSet(u"People");
        ASSERT_NE(People, nullptr);
        Grid->OnEditButtonClick = controls::TNotifyEvent::Bind(Grid, [this](components::TObject* sender) {
            EXPECT_EQ(sender, Grid);
            ++ButtonClicks;
        });
        ShowForm();
    }
    // Opens the editor on a data column of the current row (caret at the end).
    void OpenOn(int dataCol)
    {
        Grid->SetCol(dataCol + 1);
        Press(VK_F2);
        ASSERT_NE(Editor(), nullptr);
        ASSERT_TRUE(Editor()->EditorVisible());
    }
    TDBGridInplaceEdit* Editor() { return dynamic_cast<TDBGridInplaceEdit*>(Grid->InplaceEditor()); }
    std::u16string Field(const char16_t* name) { return People->FieldByName(name)->AsString(); }
    std::u16string Cell(int dataCol, int dataRow) { return Grid->CellText(dataCol, dataRow); }

    data::TClientDataSet* People = nullptr;
    int ButtonClicks = 0;
};

TEST_F(EditorsForm, EachColumnGetsItsEditor)
{
    struct Case {
        int DataCol;
        TEditStyle Style;
        bool Lookup;
        const char16_t* Mask;
        const char16_t* Shown;
    };
    const Case cases[] = {
        {0, esEllipsis, false, u"", u"2"},
        {1, esPickList, false, u"", u"Ana"},
        {2, esSimple, false, u"00000\\-000;0;_", u"87654-321"},
        {3, esPickList, true, u"", u"Lisboa"},
    };
    for (const Case& c : cases) {
        OpenOn(c.DataCol);
        EXPECT_EQ(Editor()->EditStyle(), c.Style) << c.DataCol;
        EXPECT_EQ(Editor()->UseDataList(), c.Lookup) << c.DataCol;
        EXPECT_EQ(Editor()->ActiveList() != nullptr, c.Style == esPickList) << c.DataCol;
        EXPECT_EQ(Editor()->EditMask(), c.Mask) << c.DataCol;
        EXPECT_EQ(Editor()->EditText(), c.Shown) << c.DataCol;
        Press(VK_ESCAPE);
    }
    EXPECT_TRUE(Errors.empty());
}

TEST_F(EditorsForm, ThePickListChoiceGoesToTheField)
{
    OpenOn(1);
    Press(VK_DOWN, hl::Alt);
    ASSERT_TRUE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->PickList()->Items(), (std::vector<std::u16string>{u"Ana", u"Bruno", u"Carla"}));
    EXPECT_EQ(Editor()->PickList()->ItemIndex(), 0); // the editor's text
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Editor()->EditText(), u"Carla");
    EXPECT_EQ(Field(u"nome"), u"Carla");
    EXPECT_EQ(People->State(), data::TDataSetState::dsEdit);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(EditorsForm, TheEllipsisButtonRaisesOnEditButtonClick)
{
    OpenOn(0);
    const platform::TRect b = Editor()->ButtonRect();
    ASSERT_GT(b.Width(), 0);
    hl::Click(Editor()->Handle(), {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2});
    Pump();
    EXPECT_EQ(ButtonClicks, 1);
    Press(VK_RETURN, hl::Ctrl);
    EXPECT_EQ(ButtonClicks, 2);
    EXPECT_EQ(People->State(), data::TDataSetState::dsBrowse);
}

TEST_F(EditorsForm, TheMaskShapesWhatIsTypedAndRefusesAnIncompleteValue)
{
    OpenOn(2);
    EXPECT_EQ(Editor()->MaxLength(), 9);
    Press(VK_RETURN); // Enter closes the editor: the value is unchanged
    Press(VK_RETURN); // ... and opens it again, the whole text selected
    Type(u"12a3");    // the letter is refused
    EXPECT_EQ(Editor()->EditText(), u"123__-___");
    Press(VK_RETURN);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], SInvalidInput);
    EXPECT_TRUE(Editor()->EditorVisible());
    EXPECT_EQ(Editor()->CaretIndex(), 3u);
    EXPECT_EQ(Field(u"cep"), u"87654321"); // nothing written
    Press(VK_DOWN);                        // moving to another record is refused the same way
    EXPECT_EQ(Errors.size(), 2u);
    EXPECT_EQ(Field(u"nome"), u"Ana");

    Press(VK_ESCAPE); // the field's text again
    EXPECT_EQ(Editor()->EditText(), u"87654-321");
    Press(VK_ESCAPE);
    EXPECT_EQ(People->State(), data::TDataSetState::dsBrowse);
    Press(VK_RETURN);
    Type(u"11122333");
    EXPECT_EQ(Editor()->EditText(), u"11122-333");
    Press(VK_DOWN);
    EXPECT_EQ(Errors.size(), 2u);
    EXPECT_EQ(Cell(2, 0), u"11122-333");
    People->First();
    EXPECT_EQ(Field(u"cep"), u"11122333"); // stored without the literal
}

// Leaving the grid with an incomplete masked text: refused, the focus back in the editor.
TEST_F(EditorsForm, LeavingTheGridWithAnIncompleteMaskedTextKeepsTheEditor)
{
    auto* other = new TStringGrid(Form);
    other->SetParent(Form);
    other->SetBounds(8, 220, 100, 60);
    Pump();
    OpenOn(2);
    Press(VK_RETURN);
    Press(VK_RETURN);
    Type(u"12");
    other->SetFocus();
    Pump();
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], SInvalidInput);
    EXPECT_EQ(platform::GetFocus(), Editor()->Handle());
    EXPECT_EQ(Editor()->EditText(), u"12___-___");
    EXPECT_EQ(Field(u"cep"), u"87654321");
}

// An incomplete masked text scrolled out of view is checked all the same:
// the move is refused and the cell comes back into view with its editor.
TEST_F(EditorsForm, AnIncompleteMaskedTextScrolledOutOfViewIsRefusedToo)
{
    Grid->SetBounds(Grid->Left(), Grid->Top(), 200, Grid->Height());
    Pump();
    OpenOn(2);
    Press(VK_RETURN);
    Press(VK_RETURN);
    Type(u"12");
    ASSERT_EQ(Editor()->EditText(), u"12___-___");
    for (int i = 0; i < 6 && Editor()->EditorVisible(); ++i) {
        platform::SendMessage(Grid->Handle(), platform::WM_HSCROLL, platform::SB_LINEDOWN, 0);
        Pump();
    }
    ASSERT_FALSE(Editor()->EditorVisible());
    Press(VK_DOWN);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], SInvalidInput);
    EXPECT_EQ(People->State(), data::TDataSetState::dsEdit);
    EXPECT_EQ(Field(u"cep"), u"87654321"); // nothing written
    EXPECT_EQ(Field(u"nome"), u"Ana");     // still the first record
    EXPECT_TRUE(Editor()->EditorVisible());
    EXPECT_EQ(Grid->InplaceCol(), Grid->Col());
    EXPECT_EQ(platform::GetFocus(), Editor()->Handle());
    EXPECT_EQ(Editor()->CaretIndex(), 2u);
    EXPECT_EQ(Editor()->EditText(), u"12___-___");
}

TEST_F(EditorsForm, TheLookupDropsDownTheCitiesAndWritesTheChosenKey)
{
    OpenOn(3);
    Press(VK_DOWN, hl::Alt);
    ASSERT_TRUE(Editor()->ListVisible());
    TPopupDataList* list = Editor()->DataList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Editor()->ActiveList(), list);
    EXPECT_EQ(list->Items(), (std::vector<std::u16string>{u"Lisboa", u"Porto", u"Faro"}));
    EXPECT_EQ(list->ItemIndex(), 0);                       // Ana lives in Lisboa (key 1)
    EXPECT_EQ(list->Height(), 3 * list->ItemHeight() + 4); // three rows, five allowed
    Press(VK_DOWN);
    Press(VK_DOWN);
    Press(VK_RETURN);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(People->State(), data::TDataSetState::dsEdit);
    EXPECT_EQ(Field(u"cidade"), u"3");
    EXPECT_EQ(Field(u"cidadeNome"), u"Faro");
    EXPECT_EQ(Editor()->EditText(), u"Faro");

    // The mouse chooses too: a click on Porto.
    Press(VK_DOWN, hl::Alt);
    ASSERT_TRUE(Editor()->ListVisible());
    EXPECT_EQ(list->ItemIndex(), 2);
    hl::Click(list->Handle(), {10, list->ItemHeight() + list->ItemHeight() / 2});
    Pump();
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Field(u"cidade"), u"2");
    EXPECT_EQ(Editor()->EditText(), u"Porto");

    Press(VK_DOWN); // posts
    EXPECT_EQ(People->State(), data::TDataSetState::dsBrowse);
    People->First();
    EXPECT_EQ(Field(u"cidadeNome"), u"Porto");
    EXPECT_EQ(Cell(3, 0), u"Porto");
    EXPECT_TRUE(Errors.empty());
}

// A read-only grid still drops down the lookup list, but the choice writes
// nothing; a column made read-only itself shows no list.
TEST_F(EditorsForm, AReadOnlyGridShowsTheLookupListAndRefusesTheChoice)
{
    struct Case {
        const char* Name;
        bool GridReadOnly, ColumnReadOnly;
        TEditStyle Style;
    };
    const Case cases[] = {
        {"read-only grid", true, false, esPickList},
        {"read-only column", false, true, esSimple},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Grid->SetReadOnly(c.GridReadOnly);
        if (c.ColumnReadOnly)
            Grid->Columns()->Items(3)->SetReadOnly(true);
        Pump();
        OpenOn(3);
        EXPECT_EQ(Editor()->EditStyle(), c.Style);
        if (c.Style == esPickList) {
            Press(VK_DOWN, hl::Alt);
            ASSERT_TRUE(Editor()->ListVisible());
            Press(VK_DOWN);
            Press(VK_RETURN);
            EXPECT_FALSE(Editor()->ListVisible());
        }
        EXPECT_EQ(Field(u"cidade"), u"1");
        EXPECT_EQ(People->State(), data::TDataSetState::dsBrowse);
        Press(VK_ESCAPE);
        Grid->SetReadOnly(false);
        Grid->Columns()->Items(3)->RestoreDefaults();
        Pump();
    }
    EXPECT_TRUE(Errors.empty());
}

TEST_F(EditorsForm, EscapeClosesTheLookupListWithoutChoosing)
{
    OpenOn(3);
    Press(VK_DOWN, hl::Alt);
    Press(VK_DOWN);
    Press(VK_ESCAPE);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(Field(u"cidade"), u"1");
    EXPECT_EQ(People->State(), data::TDataSetState::dsBrowse);
}

} // namespace
} // namespace dbgrid_test
