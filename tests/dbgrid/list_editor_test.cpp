// The data grid's list and button editors on a form with a pick-list column
// (nome, three names) and an ellipsis column (codigo): dropping the list down
// and choosing from it, the edit button's click, and a read-only column.
#include "dbgrid_fixture.h"

#include "grids/db_grid_inplace_edit.h"

namespace dbgrid_test {
namespace {

using namespace platform;

class ListEditorFixture : public DBGridFixture {
protected:
    void SetUp() override
    {
        DBGridFixture::SetUp();
        Fill(3);
        Grid->Columns()->SetState(TDBGridColumnsState::csCustomized);
        Codigo_ = Grid->Columns()->Items(0);
        Nome_ = Grid->Columns()->Items(1);
        Nome_->SetPickList({u"Ana", u"Bruno", u"Carla"});
        Codigo_->SetButtonStyle(TColumnButtonStyle::cbsEllipsis);
        Grid->OnEditButtonClick = controls::TNotifyEvent::Bind(this, [this](components::TObject* sender) {
            ++ButtonClicks;
            EXPECT_EQ(sender, Grid);
        });
        Pump();
    }
    TDBGridInplaceEdit* Editor() { return dynamic_cast<TDBGridInplaceEdit*>(Grid->InplaceEditor()); }
    void OpenOn(int32_t dataCol)
    {
        Grid->SetSelectedIndex(dataCol);
        Press(VK_F2);
        ASSERT_TRUE(EditorShown());
        ASSERT_NE(Editor(), nullptr);
    }

    TColumn* Codigo_ = nullptr;
    TColumn* Nome_ = nullptr;
    int ButtonClicks = 0;
};

TEST_F(ListEditorFixture, APickListDropsDownAsHighAsItsItemsAndEnterTakesTheChoice)
{
    OpenOn(1);
    EXPECT_EQ(Editor()->EditStyle(), esPickList);
    Press(VK_DOWN, hl::Alt);
    ASSERT_TRUE(Editor()->ListVisible());
    TPopupListbox* list = Editor()->PickList();
    EXPECT_EQ(list->Items().size(), 3u);
    EXPECT_EQ(list->Height(), 3 * list->ItemHeight() + 4); // three items, seven rows allowed
    EXPECT_GE(list->Width(), Editor()->Width());
    EXPECT_EQ(list->ItemIndex(), -1); // "name 1" is not in the list
    Press(VK_DOWN);
    Press(VK_DOWN);
    EXPECT_EQ(list->ItemIndex(), 1);
    Press(VK_RETURN);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_TRUE(EditorShown());
    EXPECT_EQ(EditorText(), u"Bruno");
    EXPECT_EQ(Nome->AsString(), u"Bruno");
    Press(VK_DOWN); // leaving the row posts it
    DataSet->First();
    EXPECT_EQ(Nome->AsString(), u"Bruno");
}

TEST_F(ListEditorFixture, EscapeClosesThePickListWithoutChoosing)
{
    OpenOn(1);
    Press(VK_DOWN, hl::Alt);
    Type(u"c"); // incremental search
    EXPECT_EQ(Editor()->PickList()->ItemIndex(), 2);
    Press(VK_ESCAPE);
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(EditorText(), u"name 1");
    EXPECT_EQ(State(), data::TDataSetState::dsBrowse);
}

// A control that takes Escape and Enter as the form's dialog keys, the way a
// cancel or default button does.
class TDialogKeyCatcher : public controls::TControl {
public:
    using controls::TControl::TControl;
    std::vector<int> Keys;

protected:
    void WndProc(controls::TMessage& m) override
    {
        if (m.Msg == CM_DIALOGKEY && (m.WParam == VK_ESCAPE || m.WParam == VK_RETURN)) {
            Keys.push_back(static_cast<int>(m.WParam));
            m.Result = 1;
            return;
        }
        controls::TControl::WndProc(m);
    }
};

// Escape in the editor is the form's (its cancel button) unless a pick list
// is open; Enter always stays with the grid.
TEST_F(ListEditorFixture, EscapeGoesToTheFormsCancelButtonUnlessAListIsOpen)
{
    auto* catcher = new TDialogKeyCatcher(Form);
    catcher->SetParent(Form);
    OpenOn(1);
    Press(VK_DOWN, hl::Alt);
    ASSERT_TRUE(Editor()->ListVisible());
    Press(VK_ESCAPE); // closes the list
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_TRUE(catcher->Keys.empty());
    Type(u"x");
    Press(VK_RETURN); // writes the text and closes the editor
    EXPECT_FALSE(EditorShown());
    EXPECT_EQ(Nome->AsString(), u"name 1x");
    EXPECT_TRUE(catcher->Keys.empty());
    Press(VK_RETURN); // opens it again
    ASSERT_TRUE(EditorShown());
    Press(VK_ESCAPE);
    EXPECT_EQ(catcher->Keys, std::vector<int>{VK_ESCAPE});
    EXPECT_TRUE(EditorShown());
    EXPECT_EQ(State(), data::TDataSetState::dsEdit); // the form's, not the grid's: nothing cancelled
}

TEST_F(ListEditorFixture, TheEllipsisButtonAndCtrlEnterRaiseOnEditButtonClick)
{
    OpenOn(0);
    EXPECT_EQ(Editor()->EditStyle(), esEllipsis);
    const platform::TRect b = Editor()->ButtonRect();
    ASSERT_GT(b.Width(), 0);
    EXPECT_EQ(b.Right, Editor()->Width());
    hl::Click(Editor()->Handle(), {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2});
    Pump();
    EXPECT_EQ(ButtonClicks, 1);
    Press(VK_RETURN, hl::Ctrl);
    EXPECT_EQ(ButtonClicks, 2);
    EXPECT_TRUE(EditorShown()); // the Enter went to the button, not to the grid
    EXPECT_EQ(EditorText(), u"1");
}

// A double click in a pick-list editor steps to the next item of its own
// column's list, also right after another column's list was dropped down.
TEST_F(ListEditorFixture, ADoubleClickStepsThroughTheColumnsOwnPickList)
{
    Codigo_->SetButtonStyle(TColumnButtonStyle::cbsAuto);
    Codigo_->SetPickList({u"10", u"20"});
    OpenOn(1);
    Press(VK_DOWN, hl::Alt); // nome's list
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    OpenOn(0);
    ASSERT_EQ(Editor()->EditStyle(), esPickList);
    const platform::TPoint inText{4, Editor()->Height() / 2};
    struct Step {
        const char16_t* Text;
    };
    for (const Step s : {Step{u"10"}, Step{u"20"}, Step{u"10"}}) {
        hl::Advance(1000);
        hl::DoubleClick(Editor()->Handle(), inText);
        Pump();
        EXPECT_EQ(EditorText(), s.Text);
        EXPECT_EQ(Grid->EditText(), s.Text);
    }
    Press(VK_DOWN); // posts
    DataSet->First();
    EXPECT_EQ(Codigo->AsInteger(), 10);
}

// The grid's mouse mode cancelled: an open list closes without choosing.
TEST_F(ListEditorFixture, CancellingTheGridsMouseModeClosesTheList)
{
    OpenOn(1);
    Press(VK_DOWN, hl::Alt);
    ASSERT_TRUE(Editor()->ListVisible());
    Press(VK_DOWN);
    SendMessage(Grid->Handle(), WM_CANCELMODE);
    Pump();
    EXPECT_FALSE(Editor()->ListVisible());
    EXPECT_EQ(EditorText(), u"name 1");
}

TEST_F(ListEditorFixture, AReadOnlyColumnGivesAReadOnlyEditor)
{
    Nome_->SetReadOnly(true);
    Pump();
    OpenOn(1);
    EXPECT_TRUE(Editor()->ReadOnly());
    EXPECT_EQ(Editor()->EditStyle(), esSimple); // no pick list on a read-only column
    Type(u"x");
    EXPECT_EQ(EditorText(), u"name 1");
    EXPECT_EQ(State(), data::TDataSetState::dsBrowse);
}

} // namespace
} // namespace dbgrid_test
