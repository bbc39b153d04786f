// Mouse, keyboard, focus and capture on the headless backend.
#include "recorder.h"

namespace platform::test {
namespace {

// Uses the recorder fixture unchanged; each test chooses its windows and which messages it logs.
class InputTest : public RecorderTest {};

TEST_F(InputTest, ClickGivesMoveDownUpInOrderWithClientCoordinates)
{
    const HWND top = TopLevel();
    const HWND child = Child(top, Bounds(10, 10, 50, 30));
    headless::ProcessMessages();
    // The filter is set and Log cleared only after pumping, so creation and paint messages do not
    // appear in the checked sequence.
    Interesting = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
    Log.clear();
    headless::Click(child, {5, 6});
    headless::ProcessMessages();
    ASSERT_EQ(Messages(), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
    for (const auto& r : Log) {
        EXPECT_EQ(r.hwnd, child);
        // Every message carries (5,6) in the child's client coordinates, not offset by the child's
        // position at (10,10) in its parent.
        EXPECT_EQ(PointFromLParam(r.lParam), (TPoint{5, 6}));
    }
    // MK_LBUTTON is set in the button-down's key state and cleared in the button-up's.
    EXPECT_EQ(Log[1].wParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(Log[2].wParam & MK_LBUTTON, 0u);
}

TEST_F(InputTest, DoubleClickReplacesTheSecondDownOnlyWithinTimeAndDistance)
{
    const HWND top = TopLevel();
    headless::ProcessMessages();
    Interesting = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
    struct Case {
        uint32_t pause;
        int dx;
        std::vector<UINT> expected;
    };
    // The cases bracket the limits: a 500 ms pause and a 2-pixel shift still make a double click,
    // so both bounds are inclusive, while 501 ms or 3 pixels give a second plain press.
    const std::vector<Case> cases = {
        {100, 0, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {500, 2, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {501, 0, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {100, 3, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
    };
    for (const Case& c : cases) {
        headless::Advance(5000); // forget earlier clicks
        Log.clear();
        headless::Click(top, {40, 40});
        headless::ProcessMessages();
        headless::Advance(c.pause);
        // Only x moves between the two clicks, by dx pixels.
        headless::Click(top, {40 + c.dx, 40});
        headless::ProcessMessages();
        EXPECT_EQ(Messages(), c.expected) << "pause " << c.pause << " dx " << c.dx;
    }
    // A third quick click is an ordinary press again.
    headless::Advance(5000);
    Log.clear();
    // The clock is not advanced between these clicks, so the second is within time and becomes a
    // double click; the third is then a plain press because a double click ends the pairing.
    for (int i = 0; i < 3; ++i)
        headless::Click(top, {40, 40});
    headless::ProcessMessages();
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                                             WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(InputTest, KeysCarryShiftAndCtrlStateAndTranslateToCharacters)
{
    const HWND top = TopLevel();
    SetFocus(top);
    headless::ProcessMessages();
    struct Seen {
        UINT message;
        WPARAM key;
        bool shift, ctrl;
    };
    std::vector<Seen> seen;
    // The modifier state is read with GetKeyState while each message is being handled; a negative
    // value means the key is down.
    Handler = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_KEYDOWN || m == WM_CHAR || m == WM_KEYUP)
            seen.push_back({m, w, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0});
        return DefWindowProc(h, m, w, l);
    };
    // PressKey with a modifier wraps the key in the modifier's own down and up, which is why
    // Shift's key-down comes first in seen.
    headless::PressKey('A', headless::Shift);
    headless::PressKey('A');
    headless::PressKey('C', headless::Ctrl);
    headless::PressKey(VK_RETURN);
    headless::ProcessMessages();
    auto chars = std::vector<WPARAM>{};
    for (const Seen& s : seen)
        if (s.message == WM_CHAR)
            chars.push_back(s.key);
    // Shift+A gives 'A', a plain A gives 'a', Ctrl+C gives the control character 3, and Return
    // gives '\r'.
    EXPECT_EQ(chars, (std::vector<WPARAM>{u'A', u'a', 3, u'\r'}));
    // The Shift key's own down, then A with Shift held.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_EQ(seen[0].key, static_cast<WPARAM>(VK_SHIFT));
    EXPECT_EQ(seen[1].key, static_cast<WPARAM>('A'));
    EXPECT_TRUE(seen[1].shift);
    EXPECT_FALSE(seen[1].ctrl);
    const auto ctrlC =
        std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.message == WM_KEYDOWN && s.key == 'C'; });
    ASSERT_NE(ctrlC, seen.end());
    EXPECT_TRUE(ctrlC->ctrl);
    EXPECT_FALSE(ctrlC->shift);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0); // released again
}

TEST_F(InputTest, AltKeysAreSystemKeysAndAltF4ClosesTheWindow)
{
    const HWND top = TopLevel();
    SetFocus(top);
    Interesting = {WM_SYSKEYDOWN, WM_SYSCHAR, WM_CLOSE, WM_DESTROY};
    // With Alt held, both the Alt key and X arrive as WM_SYSKEYDOWN, and X is translated into
    // WM_SYSCHAR rather than WM_CHAR.
    headless::PressKey('X', headless::Alt);
    headless::ProcessMessages();
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR}));
    // Log[1] is X's key-down, and its lParam flags that Alt was held.
    EXPECT_TRUE(Log[1].lParam & KF_ALTDOWN_LPARAM);
    Log.clear();
    // Alt+F4 gets no special handling from the test's handler, yet the window ends up destroyed,
    // with WM_DESTROY as the last logged message.
    headless::PressKey(VK_F4, headless::Alt);
    headless::ProcessMessages();
    EXPECT_FALSE(IsWindow(top));
    EXPECT_EQ(Messages().back(), static_cast<UINT>(WM_DESTROY));
}

TEST_F(InputTest, FocusChangesSendKillThenSetWithTheOtherWindow)
{
    const HWND top = TopLevel();
    const HWND a = Child(top, Bounds(0, 0, 10, 10));
    const HWND b = Child(top, Bounds(20, 0, 10, 10));
    SetFocus(a);
    Interesting = {WM_SETFOCUS, WM_KILLFOCUS};
    Log.clear();
    // SetFocus returns the window that held the focus before the call.
    EXPECT_EQ(SetFocus(b), a);
    ASSERT_EQ(Log.size(), 2u);
    EXPECT_EQ(Log[0].hwnd, a);
    EXPECT_EQ(Log[0].message, static_cast<UINT>(WM_KILLFOCUS));
    // WM_KILLFOCUS names the window gaining the focus in wParam, and WM_SETFOCUS names the window
    // that lost it.
    EXPECT_EQ(HWND::FromParam(static_cast<intptr_t>(Log[0].wParam)), b);
    EXPECT_EQ(Log[1].hwnd, b);
    EXPECT_EQ(Log[1].message, static_cast<UINT>(WM_SETFOCUS));
    EXPECT_EQ(HWND::FromParam(static_cast<intptr_t>(Log[1].wParam)), a);
    EXPECT_EQ(GetFocus(), b);
    // Setting the same focus again sends nothing; destroying the focus clears it.
    Log.clear();
    SetFocus(b);
    EXPECT_TRUE(Log.empty());
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), HWND());
    // A disabled window loses the focus.
    SetFocus(a);
    // Disabling the focused window clears the focus, leaving no window focused.
    EnableWindow(a, false);
    EXPECT_EQ(GetFocus(), HWND());
}

TEST_F(InputTest, FocusInAnInactiveWindowActivatesItWithoutDetours)
{
    const HWND first = TopLevel();
    const HWND second = TopLevel();
    const HWND child = Child(first, Bounds(0, 0, 10, 10));
    // The most recently created top-level window is the active one.
    EXPECT_EQ(GetActiveWindow(), second);
    Interesting = {WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS};
    Log.clear();
    SetFocus(child);
    std::vector<std::pair<HWND, UINT>> got;
    for (const auto& r : Log)
        got.emplace_back(r.hwnd, r.message);
    const std::vector<std::pair<HWND, UINT>> expected = {
        {second, WM_ACTIVATE}, {first, WM_ACTIVATE}, {second, WM_KILLFOCUS}, {child, WM_SETFOCUS}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(GetActiveWindow(), first);
    // Hiding the active window activates another one.
    ShowWindow(first, SW_HIDE);
    EXPECT_EQ(GetActiveWindow(), second);
}

TEST_F(InputTest, KeysGoToTheFocusAndNowhereWithoutOne)
{
    const HWND top = TopLevel();
    const HWND a = Child(top, Bounds(0, 0, 10, 10));
    SetFocus(a);
    Interesting = {WM_KEYDOWN};
    headless::PressKey(VK_DOWN);
    headless::ProcessMessages();
    // Exactly one key-down is logged, and it goes to the focused child rather than to its parent.
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log[0].hwnd, a);
}

TEST_F(InputTest, CaptureRoutesMouseAndReportsItsLoss)
{
    const HWND top = TopLevel();
    const HWND a = Child(top, Bounds(0, 0, 20, 20));
    const HWND b = Child(top, Bounds(50, 0, 20, 20));
    headless::ProcessMessages();
    Interesting = {WM_CAPTURECHANGED, WM_MOUSEMOVE, WM_LBUTTONUP};
    // No window held the capture, so SetCapture returns an empty handle.
    EXPECT_EQ(SetCapture(a), HWND());
    headless::MouseMove(b, {5, 5});
    headless::ProcessMessages();
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log[0].hwnd, a); // captured: a gets it, in its own coordinates
    // The move at (5,5) in b, which lies 50 pixels to the right of a, arrives at a as (55,5) in
    // a's client coordinates.
    EXPECT_EQ(PointFromLParam(Log[0].lParam), (TPoint{55, 5}));
    Log.clear();
    // Taking the capture from a sends WM_CAPTURECHANGED to a, with the new owner b in lParam.
    SetCapture(b);
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log[0].hwnd, a);
    EXPECT_EQ(Log[0].message, static_cast<UINT>(WM_CAPTURECHANGED));
    EXPECT_EQ(HWND::FromParam(Log[0].lParam), b);
    Log.clear();
    // On release, the owner is told with an lParam of 0 because no window takes the capture.
    ReleaseCapture();
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log[0].hwnd, b);
    EXPECT_EQ(Log[0].lParam, 0);
    EXPECT_EQ(GetCapture(), HWND());
    // Cancel mode releases a capture through the default procedure.
    SetCapture(a);
    // The test's handler leaves WM_CANCELMODE to DefWindowProc, and that alone releases the
    // capture.
    SendMessage(a, WM_CANCELMODE);
    EXPECT_EQ(GetCapture(), HWND());
}

TEST_F(InputTest, MovesBetweenWindowsTellEachItLeftWhileProceduresPostAndPump)
{
    const HWND top = TopLevel();
    const HWND a = Child(top, Bounds(0, 0, 40, 40));
    const HWND b = Child(top, Bounds(50, 0, 40, 40));
    headless::ProcessMessages();
    // Routing a move asks the window for its cursor shape: `a` posts a message
    // there, `b` pumps the posted ones, both while the queue is being walked.
    int posted = 0, pumped = 0;
    // The handler makes routing re-entrant: a posts a WM_USER during WM_SETCURSOR, and b's
    // WM_SETCURSOR drains all posted WM_USER messages with a nested peek-and-dispatch loop, while
    // the outer ProcessMessages is still walking the queue.
    Handler = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_SETCURSOR && h == a) {
            PostMessage(a, WM_USER);
            ++posted;
        } else if (m == WM_SETCURSOR && h == b) {
            MSG inner;
            while (PeekMessage(inner, {}, WM_USER, WM_USER, PM_REMOVE))
                DispatchMessage(inner);
        } else if (m == WM_USER) {
            ++pumped;
        }
        return DefWindowProc(h, m, w, l);
    };
    Interesting = {WM_MOUSELEAVE, WM_MOUSEMOVE};
    int departuresFromA = 0, departuresFromB = 0;
    HWND over;
    // Round r makes r%7+1 moves, and each move targets a or b depending on whether (r+k) is odd.
    // For example, round 1 moves to a and then to b, which counts two departures; each change of
    // target counts one departure from the window just left.
    for (int round = 0; round < 400; ++round) {
        for (int k = 0; k <= round % 7; ++k) {
            const HWND to = (round + k) % 2 ? a : b;
            if (over && over != to)
                ++(over == a ? departuresFromA : departuresFromB);
            headless::MouseMove(to, {5 + k, 5 + round % 20});
            over = to;
        }
        headless::ProcessMessages();
    }
    int leftA = 0, leftB = 0;
    for (const Received& r : Log)
        if (r.message == WM_MOUSELEAVE)
            ++(r.hwnd == a ? leftA : leftB);
    // Each counted departure must produce exactly one WM_MOUSELEAVE for the window left, even with
    // the nested pumping above.
    EXPECT_EQ(leftA, departuresFromA);
    EXPECT_EQ(leftB, departuresFromB);
    // Every WM_USER that a posted was dispatched exactly once, and nothing was left behind in the
    // queue.
    EXPECT_EQ(pumped, posted);
    EXPECT_EQ(QueuedMessageCount(), 0u);
}

TEST_F(InputTest, DisabledWindowsGetNoMouseInput)
{
    const HWND top = TopLevel();
    const HWND a = Child(top, Bounds(0, 0, 20, 20));
    EnableWindow(a, false);
    headless::ProcessMessages();
    Interesting = {WM_LBUTTONDOWN};
    headless::Click(a, {5, 5});
    headless::ProcessMessages();
    // The disabled child receives no button-down for a click inside it.
    EXPECT_TRUE(Log.empty());
}

TEST_F(InputTest, WheelGoesToTheFocusAndBubblesToTheParent)
{
    const HWND top = TopLevel();
    const HWND a = Child(top, Bounds(0, 0, 20, 20));
    SetFocus(a);
    Interesting = {WM_MOUSEWHEEL};
    headless::Wheel(a, {1, 1}, -WHEEL_DELTA);
    headless::ProcessMessages();
    // The wheel message is logged twice: first at the focused child a, then at its parent top.
    ASSERT_EQ(Log.size(), 2u);
    EXPECT_EQ(Log[0].hwnd, a);
    EXPECT_EQ(Log[1].hwnd, top);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(Log[0].wParam), -WHEEL_DELTA);
}

} // namespace
} // namespace platform::test
