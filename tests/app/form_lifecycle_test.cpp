// Forms and the application object: who owns a form's window, the terminate
// procedures, showing and hiding, the creation order, the defaults a form
// takes from the application, and the process-wide exception hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/application.h"
#include "platform/headless.h"
#include "form_records.h"

using namespace app;
using namespace components;
using namespace controls;
using namespace platform;
using namespace form_records;

namespace {

// Points at the running fixture's Log and is null outside LifecycleTest, so Note from a handler
// that fires with no fixture records nothing.
std::vector<std::string>* gLog = nullptr;

void Note(const std::string& what)
{
    if (gLog)
        gLog->push_back(what);
}

// TLifeA and TLifeB come straight below TForm. The fixture gives each an empty description, which
// tests replace through Describe.
class TLifeA : public TForm {
    DECLARE_CLASS(TLifeA, TForm)
public:
    explicit TLifeA(TComponent* owner) : TForm(owner) {}
};

class TLifeB : public TForm {
    DECLARE_CLASS(TLifeB, TForm)
public:
    explicit TLifeB(TComponent* owner) : TForm(owner) {}
};

// Reads the description of TLifeA, its parent.
class TLifeA2 : public TLifeA {
    DECLARE_CLASS(TLifeA2, TLifeA)
public:
    explicit TLifeA2(TComponent* owner) : TLifeA(owner) {}
};

// OnCreate raises; the form answers HandleCreateException as told.
class TFailingCreate : public TForm {
    DECLARE_CLASS(TFailingCreate, TForm)
public:
    explicit TFailingCreate(TComponent* owner) : TForm(owner)
    {
        // Every instance's OnCreate throws a plain "Disk full" error.
        OnCreate = TNotifyEvent::Bind(this, [](TObject*) { throw core::Exception(std::string_view("Disk full")); });
    }
    // Shared by all instances. The test that lowers it puts it back to true at its end.
    static inline bool Handles = true;

protected:
    // Returning false makes the OnCreate error escape CreateForm. Otherwise TForm's handling
    // reports it in a message box and the form still comes up.
    bool HandleCreateException() override { return Handles ? TForm::HandleCreateException() : false; }
};

// Activated while its description is read.
class TActivatedWhileRead : public TForm {
    DECLARE_CLASS(TActivatedWhileRead, TForm)
public:
    explicit TActivatedWhileRead(TComponent* owner) : TForm(owner)
    {
        OnCreate = TNotifyEvent::Bind(this, [](TObject*) { Note("create"); });
        OnActivate = TNotifyEvent::Bind(this, [](TObject*) { Note("activate"); });
    }
    void Loaded() override
    {
        TForm::Loaded();
        // Activates the form from inside Loaded, while the description is still being read and
        // before OnCreate has run. The OnActivate note is expected to land after the OnCreate one.
        Perform(CM_ACTIVATE);
    }
};

// clang-format off
DEFINE_CLASS(TLifeA)
END_CLASS
DEFINE_CLASS(TLifeB)
END_CLASS
DEFINE_CLASS(TLifeA2)
END_CLASS
DEFINE_CLASS(TFailingCreate)
END_CLASS
DEFINE_CLASS(TActivatedWhileRead)
END_CLASS
// clang-format on

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Descriptions are registered before InitControls. A later Describe for the same class
        // replaces them, as some tests below do.
        gLog = &Log;
        Describe(FormRecord(u"TLifeA", u"LifeA", {}));
        Describe(FormRecord(u"TLifeB", u"LifeB", {}));
        InitControls();
    }
    void TearDown() override
    {
        DoneControls();
        gLog = nullptr;
    }
    static void Restart()
    {
        // Rebuilds the application and screen for each loop case, while Session and the registered
        // descriptions carry over.
        DoneControls();
        InitControls();
    }
    static uint32_t ExStyle(HWND h) { return static_cast<uint32_t>(GetWindowLongPtr(h, GWL_EXSTYLE)); }

    headless::Session Session;
    std::vector<std::string> Log;
};

} // namespace

TEST_F(LifecycleTest, WindowOwnersFollowWhereTheProgramsButtonIs)
{
    for (bool onTaskBar : {true, false}) {
        SCOPED_TRACE(onTaskBar);
        Restart();
        Application->SetMainFormOnTaskBar(onTaskBar);
        TLifeA* main = nullptr;
        TLifeB* other = nullptr;
        Application->CreateForm(main);
        Application->CreateForm(other);
        const HWND app = Application->Handle();
        // On the main form: it owns none and carries the button, the other
        // forms are owned by it. On the application window: it owns all.
        EXPECT_EQ(GetParent(main->Handle()), onTaskBar ? HWND() : app);
        EXPECT_EQ(GetParent(other->Handle()), onTaskBar ? main->Handle() : app);
        EXPECT_EQ((ExStyle(main->Handle()) & WS_EX_APPWINDOW) != 0, onTaskBar);
        EXPECT_EQ(ExStyle(other->Handle()) & WS_EX_APPWINDOW, 0u);
        // The application window carries the button only when the main form does not. When the
        // main form carries it, the application window takes WS_EX_NOACTIVATE instead.
        EXPECT_EQ((ExStyle(app) & WS_EX_APPWINDOW) != 0, !onTaskBar);
        EXPECT_EQ((ExStyle(app) & WS_EX_NOACTIVATE) != 0, onTaskBar);
        // Only the first form created counts as the main form being created.
        EXPECT_TRUE(main->CreatingMainForm());
        EXPECT_FALSE(other->CreatingMainForm());
    }
}

TEST_F(LifecycleTest, MovingTheButtonMakesTheMainFormsWindowAgainAndKeepsTheOtherForms)
{
    Application->SetMainFormOnTaskBar(true);
    TLifeA* main = nullptr;
    TLifeB* other = nullptr;
    Application->CreateForm(main);
    Application->CreateForm(other);
    other->Show();
    main->Show();
    Application->ProcessMessages();
    const HWND oldMain = main->Handle();
    const HWND oldOther = other->Handle();
    ASSERT_EQ(GetParent(oldOther), oldMain);

    // Moving the button away re-creates the main form's window under the application window. The
    // other form's window dies with its old owner and is made again, and both come back visible
    // with the main form active.
    Application->SetMainFormOnTaskBar(false);
    Application->ProcessMessages();
    EXPECT_FALSE(IsWindow(oldMain));
    EXPECT_FALSE(IsWindow(oldOther)); // it went with its owner, and came back
    ASSERT_TRUE(main->HandleAllocated() && other->HandleAllocated());
    EXPECT_EQ(GetParent(main->Handle()), Application->Handle());
    EXPECT_EQ(GetParent(other->Handle()), Application->Handle());
    EXPECT_EQ(ExStyle(main->Handle()) & WS_EX_APPWINDOW, 0u);
    EXPECT_TRUE(IsWindowVisible(main->Handle()));
    EXPECT_TRUE(IsWindowVisible(other->Handle()));
    EXPECT_EQ(GetActiveWindow(), main->Handle());

    // Moving it back gives the main form a window with no owner and the button style again.
    Application->SetMainFormOnTaskBar(true);
    Application->ProcessMessages();
    EXPECT_EQ(GetParent(main->Handle()), HWND());
    EXPECT_NE(ExStyle(main->Handle()) & WS_EX_APPWINDOW, 0u);
    EXPECT_TRUE(IsWindowVisible(main->Handle()));
    EXPECT_TRUE(IsWindowVisible(other->Handle()));
}

TEST_F(LifecycleTest, AFormWindowDestroyedWithItsOwnerIsForgottenAndMadeAgain)
{
    Application->SetMainFormOnTaskBar(true);
    TLifeA* main = nullptr;
    TLifeB* other = nullptr;
    Application->CreateForm(main);
    Application->CreateForm(other);
    other->HandleNeeded();
    const HWND owned = other->Handle();
    // The platform takes the owned window down with its owner, behind the
    // forms' backs.
    DestroyWindow(main->Handle());
    EXPECT_FALSE(IsWindow(owned));
    // Both forms notice the loss and drop their handles rather than keep dead ones. Show then
    // gives the other form a fresh window.
    EXPECT_FALSE(main->HandleAllocated());
    EXPECT_FALSE(other->HandleAllocated());
    other->Show();
    EXPECT_TRUE(IsWindowVisible(other->Handle()));
}

TEST_F(LifecycleTest, ANewWindowLookKeepsAShownFormShownAndActive)
{
    TLifeA* form = nullptr;
    Application->CreateForm(form);
    form->Show();
    Application->ProcessMessages();
    // Each change of the window's look below must leave the shown form shown and active. The
    // maximised state set before the border icons must still be in the style.
    form->SetBorderStyle(TFormBorderStyle::bsSingle);
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_EQ(GetActiveWindow(), form->Handle());
    form->SetWindowState(TWindowState::wsMaximized);
    form->SetBorderIcons({TBorderIcon::biSystemMenu});
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_NE(GetWindowLongPtr(form->Handle(), GWL_STYLE) & WS_MAXIMIZE, 0);
}

TEST_F(LifecycleTest, TerminateAsksTheTerminateProceduresInOrder)
{
    struct Case {
        std::vector<bool> Answers;
        bool Quits;
        std::vector<std::string> Asked;
    };
    // Procedures are asked in the order they were added, and asking stops at the first false
    // answer. With answers true, false, true, only 0 and 1 are asked and the program keeps
    // running. With no procedures, Terminate quits.
    const Case cases[] = {{{}, true, {}},
                          {{true, true}, true, {"0", "1"}},
                          {{true, false, true}, false, {"0", "1"}},
                          {{false}, false, {"0"}}};
    for (const Case& c : cases) {
        Restart();
        Log.clear();
        std::vector<int> ids;
        for (size_t i = 0; i < c.Answers.size(); ++i)
            ids.push_back(AddTerminateProc([i, answer = c.Answers[i]] {
                Note(std::to_string(i));
                return answer;
            }));
        // A removed procedure is not asked.
        const int removed = AddTerminateProc([] {
            Note("removed");
            return false;
        });
        // Its "removed" note must never appear in the log.
        RemoveTerminateProc(removed);
        Application->Terminate();
        Application->ProcessMessages();
        EXPECT_EQ(Application->Terminated(), c.Quits) << c.Answers.size();
        EXPECT_EQ(Log, c.Asked);
        // Takes this case's procedures out before the next case adds its own.
        for (int id : ids)
            RemoveTerminateProc(id);
    }
}

TEST_F(LifecycleTest, ChangingVisibleInOnShowOrOnHideIsRefused)
{
    struct Case {
        const char* Name;
        bool InShow;     // the write happens in OnShow (else in OnHide)
        bool Value;      // the value written
        bool ShownAfter; // the form's state once the show or hide is done
    };
    // Every write is refused with a message box, and the show or hide under way still completes.
    // The form therefore ends as ShownAfter says, whatever value was written.
    const Case cases[] = {{"hide in OnShow", true, false, true},
                          {"show in OnShow", true, true, true},
                          {"show in OnHide", false, true, false},
                          {"hide in OnHide", false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Restart();
        TLifeA* form = nullptr;
        Application->CreateForm(form);
        // c is captured by reference, and the handler runs only within this loop pass.
        const auto write = TNotifyEvent::Bind(form, [form, &c](TObject*) { form->SetVisible(c.Value); });
        if (c.InShow) {
            form->OnShow = write;
            form->Show();
        } else {
            form->Show();
            form->OnHide = write;
            form->Hide();
        }
        const auto& boxes = headless::MessageBoxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().Text, u"Cannot change Visible in OnShow or OnHide.");
        EXPECT_EQ(form->Visible(), c.ShownAfter);
        EXPECT_EQ(IsWindowVisible(form->Handle()), c.ShownAfter);
    }
}

TEST_F(LifecycleTest, ScreenFormsHoldsOnlyTForms)
{
    TLifeA* form = nullptr;
    Application->CreateForm(form);
    // An unowned TCustomForm is listed among the custom forms but left out of Forms, which holds
    // only the TForm.
    TCustomForm plain(nullptr);
    const auto& custom = Screen->CustomFormList();
    EXPECT_NE(std::find(custom.begin(), custom.end(), &plain), custom.end());
    EXPECT_NE(std::find(custom.begin(), custom.end(), form), custom.end());
    std::vector<TCustomForm*> forms;
    for (int i = 0; i < Screen->FormCount(); ++i)
        forms.push_back(Screen->Forms(i));
    EXPECT_EQ(forms, (std::vector<TCustomForm*>{form}));
}

TEST_F(LifecycleTest, AFormClassRightBelowTFormKeepsTheOldCreationOrderUnlessItsDescriptionSaysOtherwise)
{
    // TLifeB's description is replaced with one that turns OldCreateOrder off.
    Describe(FormRecord(u"TLifeB", u"LifeB", {{u"OldCreateOrder", Bool(false)}}));
    TLifeA* direct = nullptr;
    TLifeB* stored = nullptr;
    TLifeA2* deeper = nullptr;
    Application->CreateForm(direct);
    Application->CreateForm(stored);
    Application->CreateForm(deeper);
    // TLifeA sits right below TForm with nothing stored about the order, so it keeps the old
    // order. TLifeA2 sits below TLifeA and gets the new order, although it reads the same
    // description.
    EXPECT_TRUE(direct->OldCreateOrder());
    EXPECT_FALSE(stored->OldCreateOrder());
    EXPECT_FALSE(deeper->OldCreateOrder()); // reads its parent's description, not right below TForm
}

TEST_F(LifecycleTest, AnOnCreateErrorIsReportedUnlessTheFormLetsItThrough)
{
    Describe(FormRecord(u"TFailingCreate", u"FailingCreate", {}));
    TFailingCreate::Handles = true;
    TFailingCreate* form = nullptr;
    // The error is reported, yet the form is still created and becomes the main form.
    Application->CreateForm(form);
    ASSERT_NE(form, nullptr);
    ASSERT_FALSE(headless::MessageBoxes().empty());
    EXPECT_EQ(headless::MessageBoxes().back().Text, u"Disk full.");
    EXPECT_EQ(Application->MainForm(), form);

    TFailingCreate::Handles = false;
    TFailingCreate* refused = nullptr;
    try {
        Application->CreateForm(refused);
        ADD_FAILURE() << "the error went unreported and unthrown";
    } catch (const core::Exception& e) {
        EXPECT_EQ(e.Message(), u"Disk full");
    }
    // When CreateForm throws, the out variable is left null.
    EXPECT_EQ(refused, nullptr);
    TFailingCreate::Handles = true;
}

TEST_F(LifecycleTest, AnActivationWhileTheDescriptionIsReadRunsAfterOnCreate)
{
    Describe(FormRecord(u"TActivatedWhileRead", u"ActivatedWhileRead", {}));
    TActivatedWhileRead* form = nullptr;
    Application->CreateForm(form);
    EXPECT_EQ(Log, (std::vector<std::string>{"create", "activate"}));
    // The deferred activation does not leave the form marked as activated.
    EXPECT_FALSE(form->FormState().Contains(TFormStateItem::fsActivated));
}

TEST_F(LifecycleTest, AFormTakingItsParentsFontTakesTheApplicationsDefaultFont)
{
    // Only TLifeA's description sets IgnoreFontProperty, so only it follows the application's
    // default font.
    Describe(FormRecord(u"TLifeA", u"LifeA", {{u"IgnoreFontProperty", Bool(true)}}));
    for (int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        headless::SetDensity(dpi);
        Restart();
        Application->DefaultFont()->SetName(u"DejaVu Serif");
        Application->DefaultFont()->SetHeight(-13);
        TLifeA* follows = nullptr;
        TLifeB* own = nullptr;
        Application->CreateForm(follows);
        Application->CreateForm(own);
        EXPECT_TRUE(follows->ParentFont());
        EXPECT_EQ(follows->Font()->Name(), u"DejaVu Serif");
        // -13 scaled by 144/96 gives -19.5.
        EXPECT_EQ(follows->Font()->Height(), dpi == 96 ? -13 : -20); // -19.5 away from zero
        EXPECT_FALSE(own->ParentFont());
        // TLifeB keeps its own font, which here is named Tahoma.
        EXPECT_EQ(own->Font()->Name(), u"Tahoma");
    }
    // Puts the density back for later tests.
    headless::SetDensity(96);
}

TEST_F(LifecycleTest, AFormThatDoesNotScaleRecordsTheDensityOfAScalingMainForm)
{
    // The main form is stored at 120 dots per inch, and the second form is stored with Scaled off.
    Describe(FormRecord(u"TLifeA", u"LifeA", {{u"PixelsPerInch", Int(120)}}));
    Describe(FormRecord(u"TLifeB", u"LifeB", {{u"Scaled", Bool(false)}}));
    TLifeA* main = nullptr;
    TLifeB* fixed = nullptr;
    Application->CreateForm(main);
    Application->CreateForm(fixed);
    fixed->HandleNeeded();
    ASSERT_EQ(main->PixelsPerInch(), 120);
    // A density change to 144 reaches the unscaled form. It still reports the main form's 120 and
    // stays 300 by 200.
    SendMessage(fixed->Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), 0);
    EXPECT_EQ(fixed->CurrentPPI(), 120);
    EXPECT_EQ(fixed->ClientWidth(), 300); // and never scales
    EXPECT_EQ(fixed->ClientHeight(), 200);
}

TEST_F(LifecycleTest, AMainFormStoredMinimisedComesUpMinimisedNotHidden)
{
    // Minimising the application hides nothing here: without a task-bar
    // button to restore a hidden form from, the main form shows minimised.
    Describe(FormRecord(u"TLifeA", u"LifeA", {{u"WindowState", Ident(u"wsMinimized")}}));
    TLifeA* form = nullptr;
    Application->CreateForm(form);
    // The quit message is queued before Run, so Run returns as soon as its loop reads the queue,
    // leaving the main window's state to check.
    PostQuitMessage(0);
    Application->Run();
    EXPECT_TRUE(IsWindowVisible(form->Handle()));
    EXPECT_TRUE(IsIconic(form->Handle()));
}

TEST_F(LifecycleTest, TheScreensDensityFollowsTheDesktop)
{
    // The desktop's density can change while the program runs: the screen
    // answers the current one, not the one it was created with.
    EXPECT_EQ(Screen->PixelsPerInch(), 96);
    // A change of the desktop's density shows through Screen at once.
    headless::SetDensity(120);
    EXPECT_EQ(Screen->PixelsPerInch(), 120);
    headless::SetDensity(96);
}

TEST(ApplicationHooks, ExceptionHooksInstalledBeforeTheApplicationAreKept)
{
    headless::Session session;
    std::vector<std::string> seen;
    // Both hooks are installed before InitControls. The log must show each called twice, once
    // while the application exists and once after DoneControls, with no message box, so the
    // application never took them over.
    SetControlExceptionHandler([&](TObject*) { seen.push_back("control"); });
    components::SetExceptionHandler([&](std::exception_ptr) { seen.push_back("component"); });
    auto raise = [] {
        try {
            throw core::Exception(std::string_view("Disk full"));
        } catch (...) {
            HandleControlException(nullptr);
            components::HandleException(std::current_exception());
        }
    };
    InitControls();
    raise();
    DoneControls();
    raise();
    EXPECT_EQ(seen, (std::vector<std::string>{"control", "component", "control", "component"}));
    EXPECT_TRUE(headless::MessageBoxes().empty());
    SetControlExceptionHandler({});
    components::SetExceptionHandler({});
}

TEST(ApplicationHooks, AWindowClassThatCannotBeRegisteredIsOutOfResources)
{
    const core::EOutOfResources e(std::string_view("Error creating window class"));
    EXPECT_STREQ(e.ClassName(), "EOutOfResources");
    // EOutOfResources is an EOutOfMemory that names its own class.
    EXPECT_NE(dynamic_cast<const core::EOutOfMemory*>(&e), nullptr);
}
