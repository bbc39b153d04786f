// The single-line edit control driven through messages and input.
#include "platform/edit.h"
#include "platform/services.h"
#include "platform/syscolors.h"
#include "recorder.h"

namespace platform::test {
namespace {

// Fixture that builds a 300x100 top-level window holding a 120x20 edit child at (10,10) with
// control id 42, gives the edit the focus and drains the queue, so every test starts from a
// settled, focused, empty edit.
class EditTest : public RecorderTest {
protected:
    void SetUp() override
    {
        RecorderTest::SetUp();
        Top = TopLevel(300, 100);
        // The id 42 passed here is what Notifications matches in the low word of each WM_COMMAND.
        Edit = CreateWindowEx(0, EDIT_CLASS, u"", WS_CHILD | WS_VISIBLE, 10, 10, 120, 20, Top, 42);
        SetFocus(Edit);
        // Only WM_COMMAND entries are kept in Log, which is where the edit's notification codes
        // arrive for Notifications to decode.
        Interesting = {WM_COMMAND};
        // Pumping now flushes the creation and focus traffic so it cannot be mistaken for input
        // handled by the test body.
        headless::ProcessMessages();
    }
    // EM_GETSEL writes the selection start and end through the two pointers passed in wParam and
    // lParam, and the pair comes back in that order.
    std::pair<uint32_t, uint32_t> Sel()
    {
        uint32_t s = 0, e = 0;
        SendMessage(Edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        return {s, e};
    }
    // A WM_COMMAND carries the control id in the low word of wParam, the notification code in the
    // high word and the sender in lParam; only entries from this edit with id 42 are kept, in the
    // order they were logged.
    std::vector<int> Notifications()
    {
        std::vector<int> n;
        for (const auto& r : Log)
            if (HWND::FromParam(r.lParam) == Edit && LOWORD(r.wParam) == 42)
                n.push_back(HIWORD(r.wParam));
        return n;
    }
    HWND Top, Edit;
};

TEST_F(EditTest, TypingInsertsAtTheCaretAndNotifiesTheParent)
{
    headless::TypeText(u"hello");
    headless::PressKey(VK_HOME);
    // Home moved the caret to 0, so the shifted X lands before "hello" and the caret ends at 1.
    headless::PressKey('X', headless::Shift);
    headless::ProcessMessages();
    EXPECT_EQ(GetWindowText(Edit), u"Xhello");
    EXPECT_EQ(Sel(), (std::pair<uint32_t, uint32_t>{1, 1}));
    const auto n = Notifications();
    // Six changes come from the five letters of "hello" plus the X, one EN_CHANGE each.
    EXPECT_EQ(std::count(n.begin(), n.end(), EN_CHANGE), 6);
    EXPECT_EQ(SendMessage(Edit, EM_GETMODIFY), 1);
}

TEST_F(EditTest, TheLengthLimitRefusesMoreCharactersWithABeep)
{
    // The limit of 3 lets "abc" in and refuses the fourth character, which accounts for the single
    // beep checked below.
    SendMessage(Edit, EM_LIMITTEXT, 3);
    headless::TypeText(u"abcd");
    headless::ProcessMessages();
    EXPECT_EQ(GetWindowText(Edit), u"abc");
    EXPECT_EQ(headless::Get().Beeps, 1);
    EXPECT_EQ(SendMessage(Edit, EM_GETLIMITTEXT), 3);
    // Replacing a selection is allowed within the limit.
    SendMessage(Edit, EM_SETSEL, 0, -1);
    const std::u16string longer = u"wxyz";
    // The whole 3-character text is selected, so the 4-character replacement is cut to the first 3
    // characters, "wxy", to stay within the limit.
    SendMessage(Edit, EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(&longer));
    EXPECT_EQ(GetWindowText(Edit), u"wxy");
}

TEST_F(EditTest, SelectionMessagesAndKeys)
{
    SetWindowText(Edit, u"one two");
    struct Case {
        intptr_t start, end;
        std::pair<uint32_t, uint32_t> expected;
    };
    // The cases show that an end of -1 selects to the end (7 characters), a reversed pair 5,1 is
    // ordered as 1,5, and an end past the text (100) is clamped to 7.
    for (const Case& c : std::vector<Case>{{0, -1, {0, 7}}, {2, 4, {2, 4}}, {5, 1, {1, 5}}, {3, 100, {3, 7}}}) {
        SendMessage(Edit, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
        EXPECT_EQ(Sel(), c.expected) << c.start << "," << c.end;
    }
    SendMessage(Edit, EM_SETSEL, static_cast<WPARAM>(-1), 0); // deselect, caret stays
    EXPECT_EQ(Sel().first, Sel().second);
    SendMessage(Edit, EM_SETSEL, 0, 0);
    // Ctrl+Shift+Right from 0 skips "one" and the following space, so the selection ends at 4, the
    // start of "two".
    headless::PressKey(VK_RIGHT, headless::Shift | headless::Ctrl);
    headless::ProcessMessages();
    EXPECT_EQ(Sel(), (std::pair<uint32_t, uint32_t>{0, 4}));
    // Shift+End keeps the anchor at 0 and extends the selection to the text length, 7.
    headless::PressKey(VK_END, headless::Shift);
    headless::ProcessMessages();
    EXPECT_EQ(Sel(), (std::pair<uint32_t, uint32_t>{0, 7}));
    headless::PressKey(VK_DELETE);
    headless::ProcessMessages();
    EXPECT_EQ(GetWindowText(Edit), u"");
}

TEST_F(EditTest, UndoRevertsTheLastChangeAndRedoesOnASecondUndo)
{
    SetWindowText(Edit, u"abc");
    EXPECT_EQ(SendMessage(Edit, EM_CANUNDO), 0); // setting the text is not undoable
    SendMessage(Edit, EM_SETSEL, 3, 3);
    headless::TypeText(u"d");
    headless::ProcessMessages();
    EXPECT_EQ(GetWindowText(Edit), u"abcd");
    EXPECT_EQ(SendMessage(Edit, EM_CANUNDO), 1);
    // The undo buffer holds a single step, so the first undo removes the typed "d" and the second
    // restores it.
    SendMessage(Edit, EM_UNDO);
    EXPECT_EQ(GetWindowText(Edit), u"abc");
    SendMessage(Edit, EM_UNDO);
    EXPECT_EQ(GetWindowText(Edit), u"abcd");
    SendMessage(Edit, EM_EMPTYUNDOBUFFER);
    // With the buffer emptied, EM_UNDO has nothing to apply and returns 0.
    EXPECT_EQ(SendMessage(Edit, EM_UNDO), 0);
}

TEST_F(EditTest, ClipboardCutCopyPasteWithinTheProgram)
{
    SetWindowText(Edit, u"hello world");
    SendMessage(Edit, EM_SETSEL, 0, 5);
    // WM_CUT moves the 5 selected characters to the clipboard, leaving the 6-character " world".
    SendMessage(Edit, WM_CUT);
    EXPECT_EQ(GetClipboardText(), std::optional<std::u16string>(u"hello"));
    EXPECT_EQ(GetWindowText(Edit), u" world");
    // Offset 6 is the end of " world", so the paste below appends "hello".
    SendMessage(Edit, EM_SETSEL, 6, 6);
    headless::PressKey('V', headless::Ctrl);
    headless::ProcessMessages();
    EXPECT_EQ(GetWindowText(Edit), u" worldhello");
    // Once the edit is read-only, neither WM_PASTE nor typed characters change the text.
    SendMessage(Edit, EM_SETREADONLY, 1);
    SendMessage(Edit, WM_PASTE);
    headless::TypeText(u"zz");
    headless::ProcessMessages();
    EXPECT_EQ(GetWindowText(Edit), u" worldhello");
}

TEST_F(EditTest, MousePlacesTheCaretAndDoubleClickSelectsAWord)
{
    SetWindowText(Edit, u"alpha beta");
    const LRESULT endPos = SendMessage(Edit, EM_POSFROMCHAR, 10);
    const LRESULT startOfBeta = SendMessage(Edit, EM_POSFROMCHAR, 6);
    // EM_CHARFROMPOS keeps the character index in its low word; the x reported for index 6 maps
    // back to 6.
    EXPECT_EQ(SendMessage(Edit, EM_CHARFROMPOS, 0, MAKELPARAM(GET_X_LPARAM(startOfBeta), 2)) & 0xFFFF, 6);
    // A point 30 pixels past the end of the 10-character text is clamped to index 10.
    EXPECT_EQ(SendMessage(Edit, EM_CHARFROMPOS, 0, MAKELPARAM(GET_X_LPARAM(endPos) + 30, 2)) & 0xFFFF, 10);
    // A double click 2 pixels into "beta" selects the whole word, 6 to 10, and the mouse capture
    // taken during the click is released afterwards.
    headless::DoubleClick(Edit, {GET_X_LPARAM(startOfBeta) + 2, 5});
    headless::ProcessMessages();
    EXPECT_EQ(Sel(), (std::pair<uint32_t, uint32_t>{6, 10}));
    EXPECT_EQ(GetCapture(), HWND());
}

TEST_F(EditTest, TextRectangleAndCaret)
{
    const TRect r{2, 2, 118, 20};
    // The text rectangle set here is read back unchanged by EM_GETRECT, and its top-left corner
    // (2,2) is where the caret sits at index 0.
    SendMessage(Edit, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&r));
    TRect got;
    SendMessage(Edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got, r);
    SetWindowText(Edit, u"abc");
    SendMessage(Edit, EM_SETSEL, 0, 0);
    EXPECT_EQ(GetCaretPos(), (TPoint{2, 2}));
    EXPECT_TRUE(IsCaretVisible());
    // Moving the focus to the parent hides the caret and makes the edit send EN_KILLFOCUS.
    SetFocus(Top);
    EXPECT_FALSE(IsCaretVisible());
    const auto n = Notifications();
    EXPECT_NE(std::find(n.begin(), n.end(), EN_KILLFOCUS), n.end());
    // DLGC_WANTCHARS in the dialog code means the edit asks to receive character input.
    EXPECT_EQ(SendMessage(Edit, WM_GETDLGCODE) & DLGC_WANTCHARS, DLGC_WANTCHARS);
}

TEST_F(EditTest, PaintsTextAndSelection)
{
    SetWindowText(Edit, u"WWWW");
    SendMessage(Edit, EM_SETSEL, 0, -1);
    headless::ProcessMessages();
    // Point (12,12) in the top-level window is (2,2) inside the edit placed at (10,10), a spot the
    // test expects to be covered by the selection band of the fully selected text.
    const Bitmap shot = headless::Screenshot(Top);
    // The selection band is in the highlight colour.
    EXPECT_EQ(shot.Pixel(12, 12), GetSysColor(COLOR_HIGHLIGHT));
}

} // namespace
} // namespace platform::test
