// The application object: reports, forms, the loop and shutdown.
#include <gtest/gtest.h>

#include "app/application.h"
#include "platform/headless.h"

using namespace app;
using namespace controls;
using namespace platform;

namespace {

// A form class of its own with no stored description.
class TPlainForm : public TForm {
    DECLARE_CLASS(TPlainForm, TForm)
public:
    explicit TPlainForm(components::TComponent* owner) : TForm(owner) {}
};

// A form whose own message handler throws what it is told to.
class TThrowingForm : public TForm {
    DECLARE_CLASS(TThrowingForm, TForm)
public:
    explicit TThrowingForm(components::TComponent* owner) : TForm(owner) {}
    // Calling DoCreate here in place of the inherited reading step lets CreateForm succeed with no
    // stored description, unlike TPlainForm.
    void AfterConstruction() override { DoCreate(); } // nothing stored to read
    void WndProc(TMessage& m) override
    {
        if (m.Msg == WM_USER + 1)
            throw core::Exception(std::string_view("Disk full"));
        // Abort raises the silent exception, which the loop drops without a message box.
        if (m.Msg == WM_USER + 2)
            core::Abort();
        // Every other message, WM_CLOSE included, gets TForm's normal handling.
        TForm::WndProc(m);
    }
};

DEFINE_CLASS(TPlainForm)
END_CLASS
DEFINE_CLASS(TThrowingForm)
END_CLASS

class AppTest : public ::testing::Test {
protected:
    // Each test gets fresh controls. Session is a member, so it is built before SetUp and outlives
    // TearDown.
    void SetUp() override { InitControls(); }
    void TearDown() override { DoneControls(); }
    headless::Session Session;
};

} // namespace

TEST(ApplicationReports, MessageTextEndsWithAFullStopAsDocumented)
{
    // These cases pin the rule: a full stop is added unless the text is empty or already ends in
    // '.', '!' or ')'. So "Why?" becomes "Why?.", while "Stop!" and "a)" stay as they are.
    const std::pair<const char*, const char16_t*> cases[] = {{"Disk full", u"Disk full."},
                                                             {"Done.", u"Done."},
                                                             {"Stop!", u"Stop!"},
                                                             {"", u""},
                                                             {"a)", u"a)"},
                                                             {"Why?", u"Why?."}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ReportText(core::Exception(std::string_view(in))), out) << in;
}

TEST(ApplicationReports, TheWholeInnerExceptionChainIsFollowed)
{
    // Outer "Outer" -> middle "Middle" -> inner "" -> innermost "Deepest":
    // the innermost non-empty text is shown; an empty innermost one is skipped.
    auto chain = [](const char* deepest) -> std::exception_ptr {
        try {
            try {
                try {
                    try {
                        throw core::Exception(std::string_view(deepest));
                    } catch (...) {
                        std::throw_with_nested(core::Exception(std::string_view("")));
                    }
                } catch (...) {
                    std::throw_with_nested(core::Exception(std::string_view("Middle")));
                }
            } catch (...) {
                std::throw_with_nested(core::Exception(std::string_view("Outer")));
            }
        } catch (...) {
            return std::current_exception();
        }
        return {};
    };
    // With an empty innermost text, the chain's texts run "Outer", "Middle", "", "". The last
    // non-empty one, "Middle", is shown with its full stop.
    const std::pair<const char*, const char16_t*> cases[] = {{"Deepest", u"Deepest."}, {"", u"Middle."}};
    for (const auto& [deepest, shown] : cases) {
        try {
            std::rethrow_exception(chain(deepest));
        } catch (const std::exception& e) {
            EXPECT_EQ(ReportText(e), shown) << deepest;
        }
    }
}

TEST(ApplicationReports, TitleComesFromTheWholeProgramPath)
{
    // The extension goes and "MYTOOL" is shown as "Mytool", while the extensionless "dataentry" is
    // kept unchanged.
    EXPECT_EQ(TitleFromModuleName(u"/opt/apps/MYTOOL.EXE"), u"Mytool");
    EXPECT_EQ(TitleFromModuleName(u"/usr/bin/dataentry"), u"dataentry");
    const std::u16string deep = u"/" + std::u16string(600, u'd') + u"/PROGRAM.bin";
    EXPECT_EQ(TitleFromModuleName(deep), u"Program"); // no fixed-size buffer
}

TEST_F(AppTest, AnExceptionInAMessageHandlerIsShownAndTheLoopGoesOn)
{
    TThrowingForm* form = nullptr;
    Application->SetTitle(u"Dataentry");
    Application->CreateForm(form);
    ASSERT_EQ(Application->MainForm(), form);
    PostMessage(form->Handle(), WM_USER + 1);
    // The abort sits between two failures to check that handling goes on after each one. The abort
    // adds no box, so exactly two appear.
    PostMessage(form->Handle(), WM_USER + 2); // EAbort: silent
    PostMessage(form->Handle(), WM_USER + 1);
    Application->ProcessMessages();
    const auto& boxes = headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, u"Disk full.");
    // The caption is the application's title set above.
    EXPECT_EQ(boxes[0].Caption, u"Dataentry");
}

TEST_F(AppTest, AFailingReportFallsBackToThePlainOne)
{
    TThrowingForm* form = nullptr;
    Application->CreateForm(form);
    // The handler itself throws. The application falls back to its plain report of the original
    // error and keeps running.
    Application->OnException = TExceptionEvent::Bind(
        Application, [](components::TObject*, const core::Exception&) { throw std::runtime_error("report failed"); });
    PostMessage(form->Handle(), WM_USER + 1);
    Application->ProcessMessages();
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].Text, u"Disk full.");
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(AppTest, OnlyTheFirstFormIsMainAndClosingItEndsTheLoop)
{
    TThrowingForm *first = nullptr, *second = nullptr;
    Application->CreateForm(first);
    Application->CreateForm(second);
    EXPECT_EQ(Application->MainForm(), first);
    EXPECT_EQ(Screen->FormCount(), 2);
    second->Show();
    // Closing a form that is not the main one only hides it.
    second->Close();
    EXPECT_FALSE(second->Visible());
    // caFree on the main form's close, arriving as a posted WM_CLOSE, ends the loop, so Run
    // returns with Terminated set.
    first->OnClose = TCloseEvent::Bind(first, [](components::TObject*, TCloseAction& a) { a = TCloseAction::caFree; });
    PostMessage(first->Handle(), WM_CLOSE);
    Application->Run();
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(AppTest, CaNoneKeepsTheProgramRunning)
{
    TThrowingForm* form = nullptr;
    Application->CreateForm(form);
    // caNone cancels the close, so processing the queued messages leaves the application running.
    form->OnClose = TCloseEvent::Bind(form, [](components::TObject*, TCloseAction& a) { a = TCloseAction::caNone; });
    form->Close();
    Application->ProcessMessages();
    EXPECT_FALSE(Application->Terminated());
}

TEST_F(AppTest, AFormWithoutDescriptionIsDestroyedCompletely)
{
    TPlainForm* form = nullptr;
    try {
        // TPlainForm has no stored description, so reading it makes CreateForm throw EResNotFound.
        Application->CreateForm(form);
        ADD_FAILURE();
    } catch (const core::EResNotFound& e) {
        EXPECT_EQ(e.Message(), u"Resource TPlainForm not found");
    }
    // The partly built form is taken out of everything. The out variable stays null, and neither
    // the application, the screen nor the main-form slot keeps it.
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(Application->ComponentCount(), 0);
    EXPECT_EQ(Screen->CustomFormCount(), 0);
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(AppTest, ReleasingTwiceAndPostingToADeadFormIsHarmless)
{
    TThrowingForm *main = nullptr, *other = nullptr;
    Application->CreateForm(main);
    Application->CreateForm(other);
    const HWND h = other->Handle();
    // A second Release on the same form must not free it twice. The form goes only once the queued
    // messages are processed.
    other->Release();
    other->Release();
    Application->ProcessMessages();
    EXPECT_FALSE(IsWindow(h));
    // Only the main form remains among the application's components.
    EXPECT_EQ(Application->ComponentCount(), 1);
    // Posting to the dead handle fails and reports nothing.
    EXPECT_FALSE(PostMessage(h, WM_USER + 1));
    Application->ProcessMessages();
    EXPECT_TRUE(headless::MessageBoxes().empty());
}

TEST(ApplicationEntry, AnEscapingExceptionEndsWithExitCodeOne)
{
    headless::Session session;
    // CreateForm of TPlainForm throws out of the body. RunEntryPoint catches it, shows one
    // "Application Error" box and returns 1.
    const int code = RunEntryPoint([] {
        TPlainForm* form = nullptr;
        Application->CreateForm(form);
    });
    EXPECT_EQ(code, 1);
    ASSERT_EQ(headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(headless::MessageBoxes()[0].Caption, u"Application Error");
    const std::u16string& text = headless::MessageBoxes()[0].Text;
    EXPECT_NE(text.find(u"Resource TPlainForm not found."), std::u16string::npos);
    // The module is named by its file name, as it lies on disk.
    EXPECT_NE(text.find(u"Exception EResNotFound in module test_app at "), std::u16string::npos) << core::ToUtf8(text);
    // ModuleBaseName keeps the file name as it is, with case and extension, unlike
    // TitleFromModuleName.
    EXPECT_EQ(ModuleBaseName(u"/opt/apps/MYTOOL.EXE"), u"MYTOOL.EXE");
    // A body that returns normally gives exit code 0.
    EXPECT_EQ(RunEntryPoint([] {}), 0);
}
