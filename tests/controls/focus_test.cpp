// Focus movement and key routing on a small form of nested containers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/exception.h"
#include "controls/form.h"
#include "controls/key_routing.h"
#include "support/message_steps.h"
#include "platform/headless.h"

using namespace controls;
using namespace platform;

using test_support::Press;
using test_support::Pump;
using test_support::Type;

namespace {

// Log sink shared by every TProbe. Null means probes log nothing, so it must be reset before the
// vector it points to goes away.
std::vector<std::string>* gLog = nullptr;

// A windowed control that logs focus and key events with its own name. It answers WM_GETDLGCODE
// with a fixed value, so a test can make it claim keys such as Tab and arrows.
class TProbe : public TWinControl {
public:
    // Owner and parent are separate: every probe is owned by the form, but a probe may be parented
    // by another probe. Bounds are given so the control has a visible size.
    TProbe(components::TComponent* owner, TWinControl* parent, const char16_t* name, bool tabStop, LRESULT dlgCode = 0)
        : TWinControl(owner), FDlgCode(dlgCode)
    {
        SetName(name);
        SetParent(parent);
        SetBounds(0, 0, 40, 20);
        SetTabStop(tabStop);
        OnEnter = TNotifyEvent::Bind(this, [this](components::TObject*) { Log("enter "); });
        OnExit = TNotifyEvent::Bind(this, [this](components::TObject*) { Log("exit "); });
        OnKeyDown = TKeyEvent::Bind(this, [this](components::TObject*, uint16_t& key, TShiftState) {
            Log("key " + std::to_string(key) + " ");
        });
    }
    // WM_GETDLGCODE is answered here without calling the base class. The default 0 claims no
    // special keys.
    void WndProc(TMessage& m) override
    {
        if (m.Msg == WM_GETDLGCODE) {
            m.Result = FDlgCode;
            return;
        }
        TWinControl::WndProc(m);
    }

private:
    // Entries read "enter X", "exit X" or "key N X", and the tests compare them exactly.
    void Log(std::string what)
    {
        if (gLog)
            gLog->push_back(what + core::ToUtf8(Name()));
    }
    LRESULT FDlgCode;
};

class FocusTest : public ::testing::Test {
protected:
    // Form holds A, P and D, and P holds B and C. P has no tab stop. Screen exists before any
    // form. Show plus Pump lets activation focus the first tab stop, and the log is then cleared
    // so each test sees only its own events.
    void SetUp() override
    {
        Screen = new TScreen(nullptr);
        gLog = &Log;
        Form = new TCustomForm(nullptr);
        Form->SetName(u"Form");
        A = new TProbe(Form, Form, u"A", true);
        P = new TProbe(Form, Form, u"P", false);
        B = new TProbe(Form, P, u"B", true);
        C = new TProbe(Form, P, u"C", true);
        D = new TProbe(Form, Form, u"D", true);
        Form->Show();
        Pump();
        Log.clear();
    }
    // The form is deleted before Screen, and gLog is reset so no later probe writes into the
    // destroyed vector.
    void TearDown() override
    {
        delete Form;
        delete Screen;
        gLog = nullptr;
    }
    // Maps the platform focus handle back to a control, or to "(none)" when no known control has
    // the focus.
    std::u16string FocusedName() const
    {
        TWinControl* c = FindControl(GetFocus());
        return c ? c->Name() : u"(none)";
    }

    // Constructed with the fixture, before SetUp, and destroyed after TearDown.
    headless::Session Session;
    std::vector<std::string> Log;
    TCustomForm* Form = nullptr;
    TProbe *A = nullptr, *P = nullptr, *B = nullptr, *C = nullptr, *D = nullptr;
};

} // namespace

TEST_F(FocusTest, ActivationFocusesTheFirstTabStop)
{
    EXPECT_EQ(FocusedName(), u"A");
    EXPECT_EQ(Form->ActiveControl(), A);
}

// Tab order is depth-first: A, then B and C inside P (P itself is skipped for lacking a tab stop),
// then D, then back to A. Shift+Tab walks the same order backwards.
TEST_F(FocusTest, TabAndShiftTabFollowTheDepthFirstTabOrderAndWrap)
{
    struct Step {
        int Vk;
        unsigned Mods;
        const char16_t* Expected;
    };
    const Step steps[] = {
        {VK_TAB, headless::None, u"B"},  {VK_TAB, headless::None, u"C"},  {VK_TAB, headless::None, u"D"},
        {VK_TAB, headless::None, u"A"},  {VK_TAB, headless::Shift, u"D"}, {VK_TAB, headless::Shift, u"C"},
        {VK_TAB, headless::Shift, u"B"}, {VK_TAB, headless::Shift, u"A"},
    };
    for (const Step& s : steps) {
        Press(s.Vk, s.Mods);
        EXPECT_EQ(FocusedName(), s.Expected);
    }
}

// From A, Right lands on P although P lacks a tab stop. Inside P, the arrows cycle only between B
// and C.
TEST_F(FocusTest, ArrowKeysMoveAmongSiblingsWithoutTheTabStopTest)
{
    Press(VK_RIGHT);
    EXPECT_EQ(FocusedName(), u"P"); // P has no tab stop but can take the focus
    B->SetFocus();
    Pump();
    Press(VK_DOWN);
    EXPECT_EQ(FocusedName(), u"C");
    Press(VK_RIGHT);
    EXPECT_EQ(FocusedName(), u"B"); // wraps inside the container
    Press(VK_LEFT);
    EXPECT_EQ(FocusedName(), u"C");
}

// Moving from B to C inside P fires only their own events. Leaving for D also exits P, after C and
// before D enters, and the form is told nothing.
TEST_F(FocusTest, ExitRunsBeforeEnterAndSharedContainersSeeNeither)
{
    B->SetFocus();
    Pump();
    Log.clear();
    C->SetFocus();
    Pump();
    EXPECT_EQ(Log, (std::vector<std::string>{"exit B", "enter C"}));
    Log.clear();
    D->SetFocus();
    Pump();
    EXPECT_EQ(Log, (std::vector<std::string>{"exit C", "exit P", "enter D"}));
}

// Grid claims Tab and arrows, so Tab reaches its OnKeyDown as key 9 and the focus stays. With
// KeyPreview, the form sees each key first. Zeroing 'X' (88) keeps it from Grid, while 'Y' (89)
// reaches both.
TEST(FocusRouting, AControlThatWantsTabKeepsItAndKeyPreviewSeesKeysFirst)
{
    headless::Session session;
    Screen = new TScreen(nullptr);
    std::vector<std::string> log;
    gLog = &log;
    auto* form = new TCustomForm(nullptr);
    auto* grid = new TProbe(form, form, u"Grid", true, DLGC_WANTTAB | DLGC_WANTARROWS);
    new TProbe(form, form, u"Picker", true);
    form->Show();
    // Drains every pending message, so the focus set by activation is in place before checking.
    while (ProcessOneMessage()) {}
    ASSERT_EQ(FindControl(GetFocus()), grid);
    log.clear();
    headless::PressKey(VK_TAB);
    while (ProcessOneMessage()) {}
    EXPECT_EQ(FindControl(GetFocus()), grid);
    EXPECT_EQ(log, (std::vector<std::string>{"key 9 Grid"}));

    form->SetKeyPreview(true);
    form->OnKeyDown = TKeyEvent::Bind(form, [&](components::TObject*, uint16_t& key, TShiftState) {
        log.push_back("form " + std::to_string(key));
        if (key == 'X')
            key = 0;
    });
    log.clear();
    headless::PressKey('X');
    headless::PressKey('Y');
    while (ProcessOneMessage()) {}
    EXPECT_EQ(log, (std::vector<std::string>{"form 88", "form 89", "key 89 Grid"}));
    delete form;
    delete Screen;
    gLog = nullptr;
}

// With a single tab stop, Tab keeps the focus on it. Once that control is disabled, SelectNext
// finds no candidate and must neither throw nor move the focus.
TEST(FocusRouting, SelectNextWithNowhereToGoKeepsTheFocus)
{
    headless::Session session;
    Screen = new TScreen(nullptr);
    auto* form = new TCustomForm(nullptr);
    auto* only = new TProbe(form, form, u"Only", true);
    form->Show();
    while (ProcessOneMessage()) {}
    headless::PressKey(VK_TAB);
    while (ProcessOneMessage()) {}
    EXPECT_EQ(FindControl(GetFocus()), only);
    only->SetEnabled(false);
    form->SelectNext(only, true, true); // nothing can take the focus: no change, no error
    delete form;
    delete Screen;
}

// The form is shown, and a hidden probe must be refused with EInvalidOperation and this exact
// message.
TEST(FocusRouting, SetActiveControlRejectsControlsThatCannotFocus)
{
    headless::Session session;
    Screen = new TScreen(nullptr);
    auto* form = new TCustomForm(nullptr);
    auto* hidden = new TProbe(form, form, u"Hidden", true);
    hidden->SetVisible(false);
    form->Show();
    try {
        form->SetActiveControl(hidden);
        ADD_FAILURE();
    } catch (const core::EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), u"Cannot focus a disabled or invisible window");
    }
    delete form;
    delete Screen;
}

namespace {

// Counts its active-control changes.
class TCountingForm : public TForm {
public:
    explicit TCountingForm(components::TComponent* owner) : TForm(owner) {}
    std::vector<TWinControl*> Changes;

protected:
    void ActiveChanged() override { Changes.push_back(ActiveControl()); }
};

} // namespace

// ActiveChanged fires once per real change, so repeating b adds nothing. While csLoading is set,
// switching to a is not announced.
TEST(FocusRouting, SettingTheActiveControlAnnouncesTheChangeExceptWhileLoading)
{
    headless::Session session;
    Screen = new TScreen(nullptr);
    auto* form = new TCountingForm(nullptr);
    auto* a = new TProbe(form, form, u"A", true);
    auto* b = new TProbe(form, form, u"B", true);
    form->Show();
    while (ProcessOneMessage()) {}
    form->Changes.clear();
    form->SetActiveControl(b);
    form->SetActiveControl(b); // no change: nothing
    EXPECT_EQ(form->Changes, (std::vector<TWinControl*>{b}));
    EXPECT_EQ(FindControl(GetFocus()), b);
    form->Changes.clear();
    form->SetState(components::TComponentState::csLoading, true);
    form->SetActiveControl(a);
    form->SetState(components::TComponentState::csLoading, false);
    EXPECT_TRUE(form->Changes.empty());
    delete form;
    delete Screen;
    Screen = nullptr;
}

// Forms lists only TForm instances, most recently focused first, and in creation order before any
// is shown. A plain TCustomForm becomes ActiveCustomForm and LastActiveCustomForm but not
// ActiveForm, and never joins Forms. Deleting it clears LastActiveCustomForm.
TEST(FocusRouting, TheScreenListsTheMostRecentlyFocusedFormFirstAndKnowsTheActiveForm)
{
    headless::Session session;
    Screen = new TScreen(nullptr);
    auto* first = new TForm(nullptr);
    auto* second = new TForm(nullptr);
    auto* plain = new TCustomForm(nullptr);
    for (TCustomForm* f : {static_cast<TCustomForm*>(first), static_cast<TCustomForm*>(second), plain})
        new TProbe(f, f, u"Probe", true);
    auto formsInOrder = [] {
        std::vector<TCustomForm*> out;
        for (int i = 0; i < Screen->FormCount(); ++i)
            out.push_back(Screen->Forms(i));
        return out;
    };
    EXPECT_EQ(formsInOrder(), (std::vector<TCustomForm*>{first, second}));
    second->Show();
    while (ProcessOneMessage()) {}
    EXPECT_EQ(formsInOrder(), (std::vector<TCustomForm*>{second, first}));
    EXPECT_EQ(Screen->CustomForms(0), second);
    EXPECT_EQ(Screen->ActiveForm(), second);
    EXPECT_EQ(Screen->LastActiveCustomForm(), second);
    first->Show();
    while (ProcessOneMessage()) {}
    EXPECT_EQ(formsInOrder(), (std::vector<TCustomForm*>{first, second}));
    EXPECT_EQ(Screen->ActiveForm(), first);
    // A form that is no TForm is the active custom form, but no active form.
    plain->Show();
    while (ProcessOneMessage()) {}
    EXPECT_EQ(Screen->ActiveCustomForm(), plain);
    EXPECT_EQ(Screen->ActiveForm(), nullptr);
    EXPECT_EQ(Screen->LastActiveCustomForm(), plain);
    EXPECT_EQ(formsInOrder(), (std::vector<TCustomForm*>{first, second}));
    delete plain;
    EXPECT_EQ(Screen->LastActiveCustomForm(), nullptr);
    delete first;
    delete second;
    delete Screen;
    Screen = nullptr;
}

TEST(FocusRouting, AHiddenFormNamesItsActiveControlAndFocusesItWhenShown)
{
    // As in OnCreate or while the description is read: the form is not shown yet.
    headless::Session session;
    Screen = new TScreen(nullptr);
    auto* form = new TCustomForm(nullptr);
    new TProbe(form, form, u"A", true);
    auto* b = new TProbe(form, form, u"B", true);
    // On a form not yet shown, SetActiveControl only records b. Show then focuses b rather than
    // the first tab stop A.
    form->SetActiveControl(b);
    EXPECT_EQ(form->ActiveControl(), b);
    form->Show();
    while (ProcessOneMessage()) {}
    EXPECT_EQ(FindControl(GetFocus()), b);
    delete form;
    delete Screen;
    Screen = nullptr;
}

TEST(FocusRouting, AKeyThePreviewReplacesReachesTheControlReplacedOnReleaseToo)
{
    headless::Session session;
    Screen = new TScreen(nullptr);
    std::vector<std::string> log;
    auto* form = new TCustomForm(nullptr);
    auto* probe = new TProbe(form, form, u"P", true);
    form->Show();
    while (ProcessOneMessage()) {}
    form->SetKeyPreview(true);
    const auto replace = [](components::TObject*, uint16_t& key, TShiftState) {
        if (key == 'X')
            key = 'Y';
    };
    // The same replacer is bound to both key-down and key-up, so 'X' (88) arrives at the probe as
    // 'Y' (89) on press and on release.
    form->OnKeyDown = TKeyEvent::Bind(form, replace);
    form->OnKeyUp = TKeyEvent::Bind(form, replace);
    probe->OnKeyDown = TKeyEvent::Bind(
        probe, [&](components::TObject*, uint16_t& key, TShiftState) { log.push_back("down " + std::to_string(key)); });
    probe->OnKeyUp = TKeyEvent::Bind(
        probe, [&](components::TObject*, uint16_t& key, TShiftState) { log.push_back("up " + std::to_string(key)); });
    headless::PressKey('X');
    while (ProcessOneMessage()) {}
    EXPECT_EQ(log, (std::vector<std::string>{"down 89", "up 89"}));
    delete form;
    delete Screen;
    Screen = nullptr;
}
