// The editor of a cell with an edit mask: the text shown laid out in the mask,
// typed characters checked against it, the caret stepping over literals, and
// leaving a text that does not fill the mask refused with the editor kept.
#include <vector>

#include "core/exception.h"
#include "grid_fixture.h"
#include "platform/services.h"

namespace gridctl_test {
namespace {

using namespace platform;

// Column 2 edits day and month under a mask that keeps its literal.
class TMaskGrid : public TStringGrid {
public:
    using TStringGrid::TStringGrid;

protected:
    std::u16string GetEditMask(int32_t col, int32_t) override { return col == 2 ? u"00/00;1;_" : u""; }
};

class MaskedEditorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        controls::Screen = new controls::TScreen(nullptr);
        controls::SetControlExceptionHandler([this](components::TObject*) {
            try {
                throw;
            } catch (const core::Exception& e) {
                Errors.push_back(e.Message());
            }
        });
        Form = new controls::TCustomForm(nullptr);
        Form->SetBounds(0, 0, 420, 300);
        Grid = new TMaskGrid(Form);
        Grid->SetParent(Form);
        Grid->SetBounds(0, 0, 420, 300);
        Grid->SetOptions(Grid->Options() + TGridOptions{goEditing});
        Grid->SetCells(2, 1, u"12/05");
        Grid->SetCells(2, 2, u"30/11");
        Form->Show();
        Pump();
        Grid->SetFocus();
        Grid->FocusCell(2, 1, true);
        Pump();
    }
    void TearDown() override
    {
        delete Form;
        controls::SetControlExceptionHandler({});
        delete controls::Screen;
        controls::Screen = nullptr;
    }
    TInplaceEdit* Editor() { return Grid->InplaceEditor(); }
    bool EditorShown() { return Editor() && Editor()->EditorVisible(); }
    uint32_t Caret() { return Editor()->CaretIndex(); }

    hl::Session Session;
    controls::TCustomForm* Form = nullptr;
    TMaskGrid* Grid = nullptr;
    std::vector<std::u16string> Errors;
};

TEST_F(MaskedEditorFixture, KeysFollowTheMask)
{
    struct Key {
        int Vk; // 0: type Text
        const char16_t* Text;
    };
    struct Case {
        const char* Name;
        std::vector<Key> Keys; // after Enter opened the editor with the whole text selected
        const char16_t* Shown;
        uint32_t Caret;
    };
    const Case cases[] = {
        {"typing replaces the selection", {{0, u"3"}}, u"3_/__", 1},
        {"the caret steps over the literal", {{0, u"34"}}, u"34/__", 3},
        {"a third digit goes after the literal", {{0, u"345"}}, u"34/5_", 4},
        {"a letter is refused", {{0, u"3x"}}, u"3_/__", 1},
        {"typing overwrites from the caret", {{VK_HOME, nullptr}, {0, u"9"}}, u"92/05", 1},
        {"backspace blanks the position before the caret", {{VK_END, nullptr}, {0, u"\b"}}, u"12/0_", 4},
        {"delete blanks the position at the caret", {{VK_HOME, nullptr}, {VK_DELETE, nullptr}}, u"_2/05", 0},
        {"right moves to the next editable position",
         {{VK_HOME, nullptr}, {VK_RIGHT, nullptr}, {VK_RIGHT, nullptr}},
         u"12/05",
         3},
        {"left moves back over the literal",
         {{VK_END, nullptr}, {VK_LEFT, nullptr}, {VK_LEFT, nullptr}, {VK_LEFT, nullptr}},
         u"12/05",
         1},
    };
    for (const Case& c : cases) {
        Press(VK_RETURN);
        ASSERT_TRUE(EditorShown()) << c.Name;
        EXPECT_EQ(Editor()->EditText(), u"12/05") << c.Name;
        EXPECT_EQ(Editor()->MaxLength(), 5) << c.Name;
        for (const Key& k : c.Keys) {
            if (k.Vk)
                Press(k.Vk);
            else
                Type(k.Text);
        }
        EXPECT_EQ(Editor()->EditText(), c.Shown) << c.Name;
        EXPECT_EQ(Caret(), c.Caret) << c.Name;
        Editor()->RestoreContents();
        Press(VK_RETURN);
        ASSERT_FALSE(EditorShown()) << c.Name;
        EXPECT_EQ(Grid->Cells(2, 1), u"12/05") << c.Name;
    }
    EXPECT_TRUE(Errors.empty());
}

TEST_F(MaskedEditorFixture, LeavingAnIncompleteTextIsRefusedAndKeepsTheEditor)
{
    Press(VK_RETURN);
    Type(u"3");
    Press(VK_DOWN);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], u"Invalid input value.  Use escape key to abandon changes");
    EXPECT_EQ(Grid->Current(), (TGridCoord{2, 1}));
    ASSERT_TRUE(EditorShown());
    EXPECT_TRUE(Grid->EditorMode());
    EXPECT_EQ(GetFocus(), Editor()->Handle());
    EXPECT_EQ(Editor()->EditText(), u"3_/__");
    EXPECT_EQ(Caret(), 1u); // the first position still missing
    // Enter (closing the editor) and a click elsewhere are refused the same way.
    Press(VK_RETURN);
    EXPECT_EQ(Errors.size(), 2u);
    EXPECT_TRUE(EditorShown());
    Type(u"4/06");
    Press(VK_DOWN);
    EXPECT_EQ(Errors.size(), 2u);
    EXPECT_EQ(Grid->Current(), (TGridCoord{2, 2}));
    EXPECT_EQ(Grid->Cells(2, 1), u"34/06");
}

// Scrolled out of view, the editor still holds its cell's text: leaving it
// is refused the same way, and the cell comes back into view with its editor.
TEST_F(MaskedEditorFixture, AnIncompleteTextScrolledOutOfViewIsRefusedToo)
{
    Grid->SetColCount(20);
    Pump();
    Press(VK_RETURN);
    Type(u"3");
    for (int i = 0; i < 10 && EditorShown(); ++i) {
        SendMessage(Grid->Handle(), WM_HSCROLL, SB_LINEDOWN, 0);
        Pump();
    }
    ASSERT_FALSE(EditorShown());
    Press(VK_DOWN);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], u"Invalid input value.  Use escape key to abandon changes");
    EXPECT_EQ(Grid->Current(), (TGridCoord{2, 1}));
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Grid->LeftCol(), 2);
    EXPECT_EQ(GetFocus(), Editor()->Handle());
    EXPECT_EQ(Caret(), 1u);
}

TEST_F(MaskedEditorFixture, AWhollyBlankTextClearsTheCell)
{
    Press(VK_RETURN);
    Press(VK_DELETE); // blanks the whole selection
    EXPECT_EQ(Editor()->EditText(), u"__/__");
    Press(VK_DOWN);
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Grid->Cells(2, 1), u"");
    EXPECT_EQ(Grid->Current(), (TGridCoord{2, 2}));
}

TEST_F(MaskedEditorFixture, PastedTextFillsTheEditablePositions)
{
    Press(VK_RETURN);
    SetClipboardText(u"0712");
    Press(VK_INSERT, hl::Shift);
    EXPECT_EQ(Editor()->EditText(), u"07/12");
    Press(VK_DOWN);
    EXPECT_TRUE(Errors.empty());
    EXPECT_EQ(Grid->Cells(2, 1), u"07/12");
}

// Without a mask, RestoreContents puts back the loaded text and the grid takes it again.
TEST_F(MaskedEditorFixture, RestoreContentsPutsBackTheLoadedText)
{
    Grid->FocusCell(3, 1, true);
    Grid->SetCells(3, 1, u"plain");
    Pump();
    Press(VK_RETURN);
    Type(u"other");
    EXPECT_EQ(Grid->Cells(3, 1), u"other");
    EXPECT_TRUE(Editor()->Modified());
    Editor()->RestoreContents();
    EXPECT_EQ(Editor()->EditText(), u"plain");
    EXPECT_FALSE(Editor()->Modified());
    EXPECT_EQ(Grid->Cells(3, 1), u"plain");
}

// With a mask, RestoreContents puts back the text the editor had when it was
// last entered: a text set after loading and found on entry is kept, while
// changes the editor comes back with (after an error's message box) are not.
TEST_F(MaskedEditorFixture, WithAMaskRestoreContentsPutsBackTheTextAsEntered)
{
    struct Case {
        const char* Name;
        bool TypedBeforeLeaving; // else the text is set unmodified
        const char16_t* Restored;
    };
    const Case cases[] = {
        {"text set after loading", false, u"30/11"},
        {"changes typed before leaving", true, u"12/05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Grid->SetCells(2, 1, u"12/05");
        Press(VK_RETURN);
        ASSERT_TRUE(EditorShown());
        if (c.TypedBeforeLeaving) {
            Type(u"30/11");
        } else {
            SetWindowText(Editor()->Handle(), u"30/11");
            SendMessage(Editor()->Handle(), EM_SETMODIFY, 0, 0);
        }
        SetFocus(Grid->Handle()); // leaves the editor for its grid and comes back
        Pump();
        SetFocus(Editor()->Handle());
        Pump();
        Type(u"4");
        EXPECT_TRUE(Editor()->Modified());
        Editor()->RestoreContents();
        EXPECT_EQ(Editor()->EditText(), c.Restored);
        EXPECT_FALSE(Editor()->Modified());
        EXPECT_EQ(Grid->Cells(2, 1), c.Restored);
        Press(VK_RETURN);
        ASSERT_FALSE(EditorShown());
    }
    EXPECT_TRUE(Errors.empty());
}

} // namespace
} // namespace gridctl_test
