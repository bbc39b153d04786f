// The program in a real window on a virtual X server of each test's own, as
// a desktop user meets it: the desktop's clipboard, the end of the program
// when the display goes away or a signal comes, the desktop's density,
// placement by the window manager and typing letters outside ASCII.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "desktop_fixture.h"

namespace desktop_test {
namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

#define SKIP_UNLESS_READY()                                                                                            \
    do {                                                                                                               \
        std::string why_;                                                                                              \
        if (ProgramPath(why_).empty())                                                                                 \
            GTEST_SKIP() << why_;                                                                                      \
    } while (0)

// Types keys into the program's window (xdotool key names).
void Keys(const XServer& x, unsigned long window, const std::string& keys)
{
    x.Shell("xdotool windowfocus --sync " + std::to_string(window) + " key --delay 50 " + keys);
    Sleep(300);
}

void Type(const XServer& x, unsigned long window, const std::string& text)
{
    x.Shell("xdotool windowfocus --sync " + std::to_string(window) + " type --delay 80 \"" + text + "\"");
    Sleep(300);
}

// What the desktop's clipboard holds, read by another program.
std::string Clipboard(const XServer& x) { return x.Shell("xclip -o -selection clipboard"); }

bool HaveTool(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null").c_str()) == 0;
}

TEST(RealWindow, LosingTheDisplayEndsTheProgramWithOneLineAndStatusOne)
{
    SKIP_UNLESS_READY();
    XServer x;
    ASSERT_TRUE(x.Ok());
    Program p(x);
    ASSERT_NE(p.WaitWindow(), 0u) << p.Errors();
    x.Process().Kill(); // the X server goes away under the running program
    const auto status = p.Process().Wait(3000);
    ASSERT_TRUE(status.has_value()) << "still running 3 s after the display went away";
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(p.Errors(), "dataentry: lost the connection to the display\n");
}

TEST(RealWindow, EndSignalsCloseTheProgramAsItsWindowWould)
{
    SKIP_UNLESS_READY();
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        XServer x;
        ASSERT_TRUE(x.Ok());
        Program p(x);
        ASSERT_NE(p.WaitWindow(), 0u) << p.Errors();
        p.Process().Signal(sig);
        const auto status = p.Process().Wait(3000);
        ASSERT_TRUE(status.has_value()) << "still running 3 s after the signal";
        EXPECT_EQ(*status, 0) << p.Errors(); // 0 also says nothing leaked (the sanitizers check)
    }
}

TEST(RealWindow, TheFormOpensAtTheDesktopsDensityNotTheMonitorsSize)
{
    SKIP_UNLESS_READY();
    struct Case {
        const char* resources; // X resources, or none
        int width, height;
    };
    // A monitor of 200 physical dpi: only the desktop's setting counts.
    for (const Case& c : {Case{nullptr, 787, 476}, Case{"Xft.dpi: 144", 1181, 714}}) {
        SCOPED_TRACE(c.resources ? c.resources : "no resources");
        XServer x({"-dpi", "200"});
        ASSERT_TRUE(x.Ok());
        if (c.resources) {
            if (!HaveTool("xrdb"))
                GTEST_SKIP() << "xrdb is not installed";
            x.Shell(std::string("echo ") + c.resources + " | xrdb -nocpp -merge");
        }
        Program p(x);
        const unsigned long w = p.WaitWindow();
        ASSERT_NE(w, 0u) << p.Errors();
        const Geometry g = WindowGeometry(x, w);
        EXPECT_EQ(g.Width, c.width);
        EXPECT_EQ(g.Height, c.height);
    }
}

TEST(RealWindow, AWindowManagerPlacesTheFormNotTheTopLeftCorner)
{
    SKIP_UNLESS_READY();
    if (!HaveTool("openbox"))
        GTEST_SKIP() << "openbox is not installed";
    XServer x;
    ASSERT_TRUE(x.Ok());
    Child wm;
    ASSERT_TRUE(wm.Start({"openbox", "--sm-disable", "--config-file", TEST_DATA_DIR "/openbox-rc.xml"},
                         {"DISPLAY=" + x.Display()}, "/dev/null"));
    for (int i = 0; i < 100 && x.Shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") == std::string::npos;
         ++i)
        Sleep(50);
    Program p(x);
    const unsigned long w = p.WaitWindow();
    ASSERT_NE(w, 0u) << p.Errors();
    Sleep(300);
    const Geometry g = WindowGeometry(x, w);
    // The stored Position, poDefaultPosOnly, leaves the place to the window
    // manager, which centres a window on an empty screen; a window kept at
    // the form's Left/Top (0, 0) would sit in the corner under its frame.
    EXPECT_GT(g.X, 100);
    EXPECT_GT(g.Y, 100);
    EXPECT_EQ(g.Width, 787);
}

TEST(RealWindow, CopyCutAndPasteUseTheDesktopsClipboard)
{
    SKIP_UNLESS_READY();
    if (!HaveTool("xclip"))
        GTEST_SKIP() << "xclip is not installed";
    XServer x;
    ASSERT_TRUE(x.Ok());
    Program p(x);
    const unsigned long w = p.WaitWindow();
    ASSERT_NE(w, 0u) << p.Errors();

    // Copied in the cell editor, read by another program.
    Keys(x, w, "Down 1 Tab");
    Type(x, w, "Ana");
    Keys(x, w, "ctrl+a ctrl+c");
    EXPECT_EQ(Clipboard(x), "Ana");
    Keys(x, w, "End BackSpace BackSpace BackSpace");
    Type(x, w, "Bia");
    Keys(x, w, "ctrl+a ctrl+x");
    EXPECT_EQ(Clipboard(x), "Bia");

    // Put there by another program, pasted into the editor; once that
    // program is gone, copied again out of the editor.
    const std::string file = std::string(::testing::TempDir()) + "desktop-clipboard.txt";
    std::ofstream(file) << "Zé da Silva";
    {
        Child other;
        ASSERT_TRUE(other.Start({"xclip", "-quiet", "-selection", "clipboard", "-i", file}, {"DISPLAY=" + x.Display()},
                                "/dev/null"));
        for (int i = 0; i < 50 && Clipboard(x) != "Zé da Silva"; ++i)
            Sleep(50);
        Keys(x, w, "ctrl+v");
    }
    EXPECT_NE(Clipboard(x), "Zé da Silva"); // the other program has ended
    Keys(x, w, "ctrl+a ctrl+c");
    EXPECT_EQ(Clipboard(x), "Zé da Silva");
    std::remove(file.c_str());
}

TEST(RealWindow, LettersOutsideAsciiArriveAsTyped)
{
    SKIP_UNLESS_READY();
    if (!HaveTool("xclip") || !HaveTool("setxkbmap") || !HaveTool("xmodmap"))
        GTEST_SKIP() << "xclip, setxkbmap or xmodmap is not installed";
    XServer x;
    ASSERT_TRUE(x.Ok());
    // The Brazilian keyboard: Ç on a key of its own (Shift for the capital),
    // dead tilde and dead acute; and keys of their own for ã, á and é, with
    // their capitals on Shift. A letter missing from the keymap would be typed
    // by xdotool through a spare key it maps for the moment to that one
    // letter, which X then reads as lower case (the "Ç" that arrived as "ç"
    // came from there, not from the program), and which xdotool takes back
    // perhaps before the program has read the key.
    x.Shell("setxkbmap br && xmodmap -e \"keycode 93 = atilde Atilde\" -e \"keycode 103 = aacute Aacute\" "
            "-e \"keycode 120 = eacute Eacute\"");
    Program p(x);
    const unsigned long w = p.WaitWindow();
    ASSERT_NE(w, 0u) << p.Errors();
    Keys(x, w, "Down 1 Tab");
    Type(x, w, "João Çeará");
    Keys(x, w, "ctrl+a ctrl+c");
    EXPECT_EQ(Clipboard(x), "João Çeará");

    Keys(x, w, "BackSpace");
    Type(x, w, "ÇÉÃ éã");
    Keys(x, w, "ctrl+a ctrl+c");
    EXPECT_EQ(Clipboard(x), "ÇÉÃ éã");

    // Dead keys make one character with the next key, capitals included.
    Keys(x, w, "BackSpace dead_tilde shift+a dead_acute shift+e dead_tilde o space C");
    Keys(x, w, "ctrl+a ctrl+c");
    EXPECT_EQ(Clipboard(x), "ÃÉõ C");
}

} // namespace
} // namespace desktop_test
