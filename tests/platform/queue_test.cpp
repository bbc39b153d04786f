// The message queue, window life and messages for windows that are gone.
#include <stdexcept>
#include <thread>

#include "core/exception.h"
#include "recorder.h"

namespace platform::test {
namespace {

// Uses the recorder fixture unchanged.
class QueueTest : public RecorderTest {};

TEST_F(QueueTest, PostedMessagesComeInOrderAndQuitEndsTheLoopAfterThem)
{
    const HWND top = TopLevel();
    headless::ProcessMessages(); // first paint
    // WM_NULL is logged like the others, showing that it is delivered in its place in the queue
    // rather than skipped.
    Interesting = {WM_USER, WM_USER + 1, WM_USER + 2, WM_NULL};
    PostMessage(top, WM_USER, 1, 0);
    PostMessage(top, WM_NULL);
    PostMessage(top, WM_USER + 1, 2, 0);
    // The quit sits between two posts, so the loop stops after the first three messages and
    // WM_USER + 2 stays queued.
    PostQuitMessage(3);
    PostMessage(top, WM_USER + 2, 3, 0);
    MSG msg;
    std::vector<UINT> loop;
    // GetMessage returns false when it takes WM_QUIT, leaving the quit message in msg with the
    // exit code 3 in wParam.
    while (GetMessage(msg)) {
        TranslateMessage(msg);
        DispatchMessage(msg);
    }
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_USER, WM_NULL, WM_USER + 1}));
    EXPECT_EQ(QueuedMessageCount(), 1u); // the message after the quit stays
}

TEST_F(QueueTest, SentMessagesRunAtOnceAndAnswer)
{
    const HWND top = TopLevel();
    Handler = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER)
            return static_cast<LRESULT>(w) + l;
        return DefWindowProc(h, m, w, l);
    };
    // The sent message runs at once without passing through the queue, so this posted message is
    // still the only one waiting afterwards.
    PostMessage(top, WM_USER + 5);
    EXPECT_EQ(SendMessage(top, WM_USER, 40, 2), 42);
    EXPECT_EQ(QueuedMessageCount(), 1u);
}

TEST_F(QueueTest, PeekCanFilterAndLeaveMessages)
{
    const HWND top = TopLevel();
    headless::ProcessMessages();
    PostMessage(top, WM_USER + 1);
    PostMessage(top, WM_USER + 2);
    MSG msg;
    // A range of exactly WM_USER + 2 finds that message even though WM_USER + 1 is ahead of it,
    // and PM_NOREMOVE leaves it in place.
    ASSERT_TRUE(PeekMessage(msg, {}, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
    ASSERT_TRUE(PeekMessage(msg, {}, WM_USER + 2, WM_USER + 2, PM_REMOVE));
    // A range of 0,0 applies no filter, so the remaining WM_USER + 1 comes out next.
    ASSERT_TRUE(PeekMessage(msg, {}, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 1));
    EXPECT_FALSE(PeekMessage(msg, {}, 0, 0, PM_REMOVE));
}

TEST_F(QueueTest, AnEmptyHeadlessQueueRaisesInsteadOfHanging)
{
    MSG msg;
    // With nothing queued, the headless GetMessage throws EInvalidOperation instead of waiting for
    // input that can never arrive.
    EXPECT_THROW(GetMessage(msg), core::EInvalidOperation);
}

TEST_F(QueueTest, DestroyingAWindowDropsItsMessagesAndItsHandleStaysDead)
{
    const HWND top = TopLevel();
    const HWND child = Child(top, Bounds(0, 0, 10, 10));
    headless::ProcessMessages();
    Interesting = {WM_USER};
    PostMessage(child, WM_USER);
    PostMessage(top, WM_USER);
    MSG stale;
    // stale is a copy of the child's message, taken while the child is still alive.
    ASSERT_TRUE(PeekMessage(stale, child, 0, 0, PM_NOREMOVE));
    DestroyWindow(child);
    EXPECT_FALSE(IsWindow(child));
    // After destruction, posting to the handle fails and sending to it returns 0.
    EXPECT_FALSE(PostMessage(child, WM_USER));
    EXPECT_EQ(SendMessage(child, WM_USER), 0);
    EXPECT_EQ(DispatchMessage(stale), 0); // a message taken before the window died runs nothing
    headless::ProcessMessages();
    // Only top's WM_USER arrives; the child's message was dropped when the child was destroyed.
    ASSERT_EQ(Log.size(), 1u);
    EXPECT_EQ(Log[0].hwnd, top);
    // Handles are never given out again.
    const HWND again = Child(top, Bounds(0, 0, 10, 10));
    EXPECT_NE(again, child);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_FALSE(DestroyWindow(child)); // twice is harmless
}

TEST_F(QueueTest, AReleaseMessagePostedTwiceFreesOnce)
{
    // A form posts itself a release message per Release call; the first one
    // destroys it, the second finds its handle dead and runs nothing.
    const HWND top = TopLevel();
    int releases = 0;
    // The handler destroys the window on its first CM_RELEASE; the second CM_RELEASE and the
    // WM_USER then target a dead handle and are never handled.
    Handler = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == CM_RELEASE) {
            ++releases;
            DestroyWindow(h);
            return 0;
        }
        return DefWindowProc(h, m, w, l);
    };
    PostMessage(top, CM_RELEASE);
    PostMessage(top, CM_RELEASE);
    PostMessage(top, WM_USER);
    headless::ProcessMessages();
    EXPECT_EQ(releases, 1);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(PostMessage(top, CM_RELEASE));
}

TEST_F(QueueTest, OtherThreadsMayPostAndDeadHandlesFromThemAreIgnored)
{
    const HWND top = TopLevel();
    const HWND gone = TopLevel();
    DestroyWindow(gone);
    headless::ProcessMessages();
    Interesting = {WM_NULL, WM_USER};
    // The worker posts three messages; the one for the already destroyed window is ignored.
    std::thread worker([&] {
        PostMessage(top, WM_NULL);
        PostMessage(gone, WM_USER);
        PostMessage(top, WM_USER);
    });
    worker.join();
    headless::ProcessMessages();
    // Only the two posts to top arrive, in the order the worker posted them.
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_NULL, WM_USER}));
    for (const auto& r : Log)
        EXPECT_EQ(r.hwnd, top);
}

TEST_F(QueueTest, AWindowMayDestroyItselfWhileHandlingAMessage)
{
    const HWND top = TopLevel();
    Handler = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER) {
            DestroyWindow(h);
            SetWindowProc(h, {}); // on a dead window: nothing
            return 7;
        }
        return DefWindowProc(h, m, w, l);
    };
    // The handler's return value 7 still reaches the sender even though the window was destroyed
    // while handling the message.
    EXPECT_EQ(SendMessage(top, WM_USER), 7);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_EQ(WindowCount(), 0u);
}

TEST_F(QueueTest, DestroyNotifiesParentFirstAndFinalDestroyChildrenFirst)
{
    const HWND top = TopLevel();
    const HWND child = Child(top, Bounds(0, 0, 10, 10));
    const HWND grandchild = Child(child, Bounds(0, 0, 5, 5));
    Interesting = {WM_DESTROY, WM_NCDESTROY};
    DestroyWindow(top);
    std::vector<std::pair<HWND, UINT>> got;
    for (const auto& r : Log)
        got.emplace_back(r.hwnd, r.message);
    // WM_DESTROY goes from the parent down to the grandchild, and WM_NCDESTROY comes back up from
    // the grandchild to the parent.
    const std::vector<std::pair<HWND, UINT>> expected = {{top, WM_DESTROY},        {child, WM_DESTROY},
                                                         {grandchild, WM_DESTROY}, {grandchild, WM_NCDESTROY},
                                                         {child, WM_NCDESTROY},    {top, WM_NCDESTROY}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(WindowCount(), 0u);
}

TEST_F(QueueTest, AThrowingDestroyHandlerStillDestroysEverythingAndReportsOnce)
{
    const HWND top = TopLevel();
    const HWND child = Child(top, Bounds(0, 0, 10, 10));
    PostMessage(child, WM_USER);
    // Every destroy message throws, yet only the first exception, from top's WM_DESTROY, reaches
    // the caller.
    Handler = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_DESTROY || m == WM_NCDESTROY)
            throw std::runtime_error(m == WM_DESTROY ? "destroy" : "ncdestroy");
        return DefWindowProc(h, m, w, l);
    };
    try {
        DestroyWindow(top);
        // Reaching this line would mean DestroyWindow returned without throwing.
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "destroy"); // the first one
    }
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(WindowCount(), 0u);
    // The WM_USER posted to the child earlier is dropped along with the windows.
    EXPECT_EQ(QueuedMessageCount(), 0u);
}

TEST_F(QueueTest, CreationThatThrowsOrRefusesLeavesNoWindow)
{
    Handler = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_CREATE) {
            // For WM_CREATE, lParam points to a CREATESTRUCT whose Name holds the window text
            // passed to CreateWindowEx.
            const auto* cs = reinterpret_cast<const CREATESTRUCT*>(l);
            if (cs->Name == u"throw")
                throw std::runtime_error("no");
            if (cs->Name == u"refuse")
                return -1;
        }
        return DefWindowProc(h, m, w, l);
    };
    // A throwing WM_CREATE propagates, a return of -1 refuses creation, an unknown class name
    // fails, and WS_CHILD without a parent fails; the last three each return an empty handle, and
    // none leaves a window behind.
    EXPECT_THROW(CreateWindowEx(0, u"Recorder", u"throw", 0, 0, 0, 10, 10, {}), std::runtime_error);
    EXPECT_EQ(CreateWindowEx(0, u"Recorder", u"refuse", 0, 0, 0, 10, 10, {}), HWND());
    EXPECT_EQ(CreateWindowEx(0, u"NoSuchClass", u"", 0, 0, 0, 10, 10, {}), HWND());
    EXPECT_EQ(CreateWindowEx(0, u"Recorder", u"", WS_CHILD, 0, 0, 10, 10, {}), HWND());
    EXPECT_EQ(WindowCount(), 0u);
}

TEST_F(QueueTest, RegisteredMessagesAreStableAndIgnoreCase)
{
    // Registered message ids are at or above WM_REGISTERED_FIRST, different names get different
    // ids, and a name in another case maps to the same id.
    const UINT a = RegisterWindowMessage(u"TaskbarCreated");
    const UINT b = RegisterWindowMessage(u"TaskbarButtonCreated");
    EXPECT_GE(a, WM_REGISTERED_FIRST);
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterWindowMessage(u"TASKBARCREATED"), a);
}

TEST_F(QueueTest, WindowTextHasNoLengthLimit)
{
    const HWND top = TopLevel();
    const std::u16string path = u"/very/long/" + std::u16string(5000, u'x') + u"/dataentry";
    SetWindowText(top, path);
    EXPECT_EQ(GetWindowText(top), path);
    // The reported length counts UTF-16 code units, the same as path.size(), which is over 5000
    // here.
    EXPECT_EQ(SendMessage(top, WM_GETTEXTLENGTH), static_cast<LRESULT>(path.size()));
}

TEST_F(QueueTest, SubclassingChainsToTheOldProcedure)
{
    const HWND top = TopLevel();
    Interesting = {WM_USER};
    WndProc old;
    // SetWindowProc returns the previous procedure, and the new procedure reaches it through old,
    // which the lambda captures by reference. For WM_USER it adds 100 to the old result, so the
    // 100 returned below means the old procedure answered 0, while the single Log entry shows the
    // old procedure still ran.
    old = SetWindowProc(top, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_USER)
            return 100 + CallWindowProc(old, h, m, w, l);
        return CallWindowProc(old, h, m, w, l);
    });
    EXPECT_EQ(SendMessage(top, WM_USER), 100);
    EXPECT_EQ(Log.size(), 1u);
    DestroyWindow(top); // before `old` goes out of scope
}

} // namespace
} // namespace platform::test
