// Forms made from stored descriptions: second instances, references between
// forms, the window look and show state, densities, activation and modal boxes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/application.h"
#include "components/classes.h"
#include "components/form_format_tree.h"
#include "components/reader.h"
#include "components/writer.h"
#include "core/stream.h"
#include "platform/headless.h"
#include "platform/resources.h"
#include "form_records.h"

using namespace app;
using namespace components;
using namespace controls;
using namespace platform;
using namespace form_records;

namespace {

// A non-visual component that refers to another one.
class TLinkHolder : public TComponent {
    DECLARE_CLASS(TLinkHolder, TComponent)
public:
    explicit TLinkHolder(TComponent* owner) : TComponent(owner) {}
    // Listed as the Link property through DEFINE_CLASS below, so a stored Ident such as
    // FormA.Holder is read into this pointer; it stays null when the record has no Link.
    TComponent* Link = nullptr;
};

// Describe registers a description under its ClassName, so CreateForm on this class reads the
// record whose ClassName is TFormA and gives the form that record's Name.
class TFormA : public TForm {
    DECLARE_CLASS(TFormA, TForm)
public:
    explicit TFormA(TComponent* owner) : TForm(owner) {}
};

class TFormB : public TForm {
    DECLARE_CLASS(TFormB, TForm)
public:
    explicit TFormB(TComponent* owner) : TForm(owner) {}
};

// clang-format off
DEFINE_CLASS(TLinkHolder)
    .Property(u"Link", &TLinkHolder::Link, &TLinkHolder::Link)
END_CLASS
DEFINE_CLASS(TFormA)
END_CLASS
DEFINE_CLASS(TFormB)
END_CLASS
// clang-format on

TRawComponent Holder(const char16_t* name, const char16_t* link)
{
    // Builds a raw TLinkHolder record; a null link leaves the Link property out of the record, so
    // the field keeps its null default.
    TRawComponent h;
    h.ClassName = u"TLinkHolder";
    h.Name = name;
    if (link)
        h.Props.push_back({u"Link", Ident(link)});
    return h;
}

class FormsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stored descriptions name TLinkHolder only as a string, so the class is registered before
        // any form is read.
        RegisterClass(TLinkHolder::StaticClass());
        InitControls();
    }
    void TearDown() override { DoneControls(); }
    // Gives access to the headless backend; the message-box test hooks its WhileShown callback.
    headless::Session Session;
};

} // namespace

TEST_F(FormsTest, SecondInstancesAndReferencesToAnotherFormsComponents)
{
    TRawComponent a = FormRecord(u"TFormA", u"FormA", {});
    a.Children.push_back(Holder(u"Holder", nullptr));
    Describe(a);
    // FormB refers to FormA's holder before and after FormA exists.
    TRawComponent b = FormRecord(u"TFormB", u"FormB", {});
    // The Ident names a component of another form as FormName.ComponentName, which is looked up
    // among top-level forms.
    b.Children.push_back(Holder(u"Peer", u"FormA.Holder"));
    Describe(b);

    TFormA *first = nullptr, *second = nullptr;
    TFormB *other = nullptr, *later = nullptr;
    Application->CreateForm(other); // FormA does not exist yet: the reference waits
    // One pending global fixup: Peer.Link is waiting for a form named FormA to appear.
    EXPECT_EQ(GlobalFixupCount(), 1u);
    Application->CreateForm(first);
    // The name FormA is taken, so the second instance is numbered FormA_1; the pending reference
    // stays bound to the first instance.
    Application->CreateForm(second);
    EXPECT_EQ(first->Name(), u"FormA");
    EXPECT_EQ(second->Name(), u"FormA_1");
    // Creating the first FormA resolved the waiting reference, leaving no fixups.
    EXPECT_EQ(GlobalFixupCount(), 0u);
    Application->CreateForm(later); // FormA exists: resolved at once
    EXPECT_EQ(later->Name(), u"FormB_1");
    // Both the delayed route (other) and the immediate one (later) must bind Link to the first
    // FormA's Holder, not the second instance's.
    for (TFormB* f : {other, later}) {
        auto* peer = static_cast<TLinkHolder*>(f->FindComponent(u"Peer"));
        ASSERT_NE(peer, nullptr);
        EXPECT_EQ(peer->Link, first->FindComponent(u"Holder"));
    }
    // The lookup ignores case: forma_1 finds the form named FormA_1.
    EXPECT_EQ(FindGlobalComponent(u"forma_1"), second);
    // Only TForm descendants are top-level components found by name.
    TCustomForm plain(nullptr);
    plain.SetName(u"Plain");
    EXPECT_EQ(FindGlobalComponent(u"Plain"), nullptr);
}

TEST_F(FormsTest, StoredWindowLookAndDefinedPropertiesAreReadAndHonoured)
{
    // Besides published properties, the record carries DesignSize, IgnoreFontProperty and
    // TextHeight, which the reader must accept without error.
    Describe(FormRecord(u"TFormA", u"FormA",
                        {{u"BorderIcons", Set({u"biSystemMenu", u"biMaximize"})},
                         {u"BorderStyle", Ident(u"bsSingle")},
                         {u"FormStyle", Ident(u"fsStayOnTop")},
                         {u"WindowState", Ident(u"wsMaximized")},
                         {u"DesignSize", List({Int(300), Int(200)})},
                         {u"IgnoreFontProperty", Bool(true)},
                         {u"TextHeight", Int(13)}}));
    TFormA* form = nullptr;
    Application->CreateForm(form);
    EXPECT_EQ(form->BorderStyle(), TFormBorderStyle::bsSingle);
    EXPECT_EQ(form->BorderIcons(), (TBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMaximize}));
    EXPECT_EQ(form->FormStyle(), TFormStyle::fsStayOnTop);
    // Reading IgnoreFontProperty as true leaves ParentFont set.
    EXPECT_TRUE(form->ParentFont());
    const auto style = static_cast<uint32_t>(GetWindowLongPtr(form->Handle(), GWL_STYLE));
    const auto exStyle = static_cast<uint32_t>(GetWindowLongPtr(form->Handle(), GWL_EXSTYLE));
    // bsSingle takes away the sizing frame, and a BorderIcons set without biMinimize leaves out
    // the minimise box while keeping maximise and the system menu.
    EXPECT_EQ(style & WS_THICKFRAME, 0u);
    EXPECT_EQ(style & WS_MINIMIZEBOX, 0u);
    EXPECT_NE(style & WS_MAXIMIZEBOX, 0u);
    EXPECT_NE(style & WS_SYSMENU, 0u);
    // fsStayOnTop shows up as WS_EX_TOPMOST on the window.
    EXPECT_NE(exStyle & WS_EX_TOPMOST, 0u);

    // The quit message is posted first so Run shows the main form, applies the stored WindowState
    // and returns at once.
    PostQuitMessage(0);
    Application->Run();
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(form->WindowState(), TWindowState::wsMaximized);
    EXPECT_NE(GetWindowLongPtr(form->Handle(), GWL_STYLE) & WS_MAXIMIZE, 0);

    // Written back, the non-default look and the design size are kept.
    core::TMemoryStream out;
    // Writing the form and reading the bytes back as a raw tree lists the property paths actually
    // stored.
    WriteComponentToStream(out, form);
    core::TBytesView in(out.Bytes().data(), out.Bytes().size());
    TBinaryReader reader(in);
    const TRawComponent back = ReadRawTree(reader);
    std::vector<std::u16string> names;
    for (const auto& p : back.Props)
        names.push_back(p.Path);
    // Only the presence of each name is checked, not its value.
    for (const char16_t* n : {u"BorderIcons", u"BorderStyle", u"FormStyle", u"WindowState", u"DesignSize"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << core::ToUtf8(n);
}

TEST_F(FormsTest, StartedMinimisedOrMaximisedTheMainFormComesUpSo)
{
    Describe(FormRecord(u"TFormA", u"FormA", {}));
    // Each case pairs the CmdShow the program starts with and the iconic flag and WindowState
    // expected afterwards; SW_SHOWDEFAULT keeps the normal state.
    const struct {
        int Cmd;
        bool Iconic;
        TWindowState State;
    } cases[] = {{SW_SHOWMINNOACTIVE, true, TWindowState::wsMinimized},
                 {SW_SHOWMAXIMIZED, false, TWindowState::wsMaximized},
                 {SW_SHOWDEFAULT, false, TWindowState::wsNormal}};
    for (const auto& c : cases) {
        // The controls are restarted each round, as SetUp and TearDown do, so each case runs on a
        // new setup.
        DoneControls();
        InitControls();
        TFormA* form = nullptr;
        Application->CreateForm(form);
        // Set after CreateForm but before Run, which is where the main form is shown.
        Application->CmdShow = c.Cmd;
        PostQuitMessage(0);
        Application->Run();
        EXPECT_TRUE(IsWindowVisible(form->Handle())) << c.Cmd;
        EXPECT_EQ(IsIconic(form->Handle()), c.Iconic) << c.Cmd;
        EXPECT_EQ(form->WindowState(), c.State) << c.Cmd;
    }
}

TEST_F(FormsTest, AFormThatDoesNotScaleKeepsItsStoredClientSize)
{
    // At 144 dpi, 1.5 times the stored 96, a scaling form's 300x200 client becomes 450x300.
    headless::SetDensity(144);
    Describe(FormRecord(u"TFormA", u"FormA", {{u"Scaled", Bool(false)}}));
    Describe(FormRecord(u"TFormB", u"FormB", {}));
    TFormA* fixed = nullptr;
    TFormB* scaled = nullptr;
    Application->CreateForm(fixed);
    Application->CreateForm(scaled);
    // HandleNeeded makes both windows exist before the client sizes are read.
    fixed->HandleNeeded();
    scaled->HandleNeeded();
    EXPECT_EQ(fixed->ClientWidth(), 300);
    EXPECT_EQ(fixed->ClientHeight(), 200);
    EXPECT_EQ(scaled->ClientWidth(), 450);
    EXPECT_EQ(scaled->ClientHeight(), 300);
    // A form that does not scale answers the screen's density.
    EXPECT_EQ(fixed->PixelsPerInch(), 144);
    // The scaling form keeps reporting its design-time density of 96.
    EXPECT_EQ(scaled->PixelsPerInch(), 96);
    scaled->SetPixelsPerInch(35); // ignored
    EXPECT_EQ(scaled->PixelsPerInch(), 96);
    // Unlike 35 above, 120 is taken as the new density.
    scaled->SetPixelsPerInch(120);
    EXPECT_EQ(scaled->PixelsPerInch(), 120);
}

TEST_F(FormsTest, DensityChangesAreAnnouncedBeforeAndAfterScaling)
{
    Describe(FormRecord(u"TFormA", u"FormA", {}));
    TFormA* form = nullptr;
    Application->CreateForm(form);
    form->Show();
    std::vector<std::string> log;
    // The before handler logs the client width, still 300 at 96 dpi; the after handler logs
    // CurrentPPI, already 144.
    form->OnBeforeMonitorDpiChanged = TMonitorDpiChangedEvent::Bind(form, [&](TObject*, int oldDpi, int newDpi) {
        log.push_back("before " + std::to_string(oldDpi) + " " + std::to_string(newDpi) + " " +
                      std::to_string(form->ClientWidth()));
    });
    form->OnAfterMonitorDpiChanged = TMonitorDpiChangedEvent::Bind(form, [&](TObject*, int oldDpi, int newDpi) {
        log.push_back("after " + std::to_string(oldDpi) + " " + std::to_string(newDpi) + " " +
                      std::to_string(form->CurrentPPI()));
    });
    // Changing from 96 to 144 gives exactly one before/after pair.
    headless::ChangeDensity(144);
    headless::ChangeDensity(144); // no change: no announcement
    EXPECT_EQ(log, (std::vector<std::string>{"before 96 144 300", "after 96 144 144"}));
}

TEST_F(FormsTest, TheApplicationIsActiveWhileOneOfItsWindowsIs)
{
    Describe(FormRecord(u"TFormA", u"FormA", {}));
    TFormA* form = nullptr;
    Application->CreateForm(form);
    std::vector<std::string> log;
    // The handlers log changes of the application's own active state, one per transition.
    Application->OnActivate = TNotifyEvent::Bind(Application, [&](TObject*) { log.push_back("activate"); });
    Application->OnDeactivate = TNotifyEvent::Bind(Application, [&](TObject*) { log.push_back("deactivate"); });
    form->Show();
    // ProcessMessages delivers the activation messages before Active is checked.
    Application->ProcessMessages();
    EXPECT_TRUE(Application->Active());
    form->Hide(); // no window of the program is left active
    Application->ProcessMessages();
    EXPECT_FALSE(Application->Active());
    form->Show();
    Application->ProcessMessages();
    EXPECT_TRUE(Application->Active());
    // Activate on the first show, deactivate on the hide, activate again on the second show.
    EXPECT_EQ(log, (std::vector<std::string>{"activate", "deactivate", "activate"}));
}

TEST_F(FormsTest, AMessageBoxDisablesTheOtherWindowsAndGivesTheFocusBack)
{
    Describe(FormRecord(u"TFormA", u"FormA", {}));
    Describe(FormRecord(u"TFormB", u"FormB", {}));
    TFormA* main = nullptr;
    TFormB* other = nullptr;
    Application->CreateForm(main);
    Application->CreateForm(other);
    other->Show();
    main->Show();
    // The focused window before the box, to be compared once the box closes.
    const HWND focus = GetFocus();
    ASSERT_TRUE(focus);
    std::vector<bool> enabledWhileUp;
    // WhileShown runs while the box is up, so it samples both forms' enabled state at that moment.
    Session.Backend().WhileShown = [&](const MessageBoxRecord&) {
        enabledWhileUp = {IsWindowEnabled(main->Handle()), IsWindowEnabled(other->Handle())};
    };
    Application->MessageBox(u"Saved", u"Title", MB_OK);
    EXPECT_EQ(enabledWhileUp, (std::vector<bool>{false, false}));
    EXPECT_TRUE(IsWindowEnabled(main->Handle()));
    EXPECT_TRUE(IsWindowEnabled(other->Handle()));
    // After the box both windows are enabled again, and activation and focus return to where they
    // were.
    EXPECT_EQ(GetActiveWindow(), main->Handle());
    EXPECT_EQ(GetFocus(), focus);
    // A hidden window is left alone.
    other->Hide();
    // Disabled by the test while hidden; the box must not enable it again on closing.
    EnableWindow(other->Handle(), false);
    Application->MessageBox(u"Saved", u"Title", MB_OK);
    EXPECT_FALSE(IsWindowEnabled(other->Handle()));
}

TEST_F(FormsTest, TheApplicationsShortCutsSeeAKeyBeforeTheFocusedControl)
{
    Describe(FormRecord(u"TFormA", u"FormA", {}));
    TFormA* form = nullptr;
    Application->CreateForm(form);
    form->Show();
    Application->ProcessMessages();
    std::vector<int> offered, reached;
    // OnShortCut sees each key first; marking Insert handled stops it there, so only Delete
    // reaches the form's OnKeyDown.
    Application->OnShortCut = TShortCutEvent::Bind(Application, [&](TMessage& m, bool& handled) {
        offered.push_back(static_cast<int>(m.WParam));
        handled = m.WParam == VK_INSERT;
    });
    form->OnKeyDown = TKeyEvent::Bind(form, [&](TObject*, uint16_t& key, TShiftState) { reached.push_back(key); });
    headless::PressKey(VK_INSERT);
    headless::PressKey(VK_DELETE);
    Application->ProcessMessages();
    EXPECT_EQ(offered, (std::vector<int>{VK_INSERT, VK_DELETE}));
    EXPECT_EQ(reached, (std::vector<int>{VK_DELETE}));
}
