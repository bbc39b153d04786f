/*
 * Implements the process-wide application object and the helpers around it. The constructor fills
 * the form hooks with closures that reach the object through the global Application, installs the
 * exception hooks and creates a hidden window whose procedure turns activation and key messages
 * into events. Run shows the main form chosen by FormCreated and loops HandleMessage until a
 * WM_QUIT sets FTerminated; Terminate posts that quit only when every terminate procedure agrees.
 * Exceptions from the loop, window procedures and components all reach HandleException, which
 * falls back to PlainReport when the report itself fails. RunEntryPoint runs a program body
 * between InitControls and DoneControls.
 */
#include "app/application.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "components/persistent.h"
#include "controls/key_routing.h"
#include "platform/services.h"

namespace app {

using namespace components;
using namespace controls;
using namespace platform;

// Set by InitControls and cleared by DoneControls or the destructor; every hook closure below
// checks it for null before use.
TApplication* Application = nullptr;

DEFINE_CLASS(TApplication)
END_CLASS

namespace {

// The running program's path, read from the /proc/self/exe link; when that link cannot be read the
// fixed name dataentry is answered, so titles and reports still get a name.
std::u16string ModuleFileName()
{
    std::error_code ec;
    const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::u16string(u"dataentry") : core::FromUtf8(p.string());
}

// The plain report used when reporting through the application fails, and
// for exceptions outside the loop: a message box, and stderr when even that fails.
void PlainReport(const std::u16string& text, const std::u16string& caption, UINT flags)
{
    try {
        platform::MessageBox(HWND(), text, caption, flags);
    } catch (...) {
        // Caption first, then the text, both as UTF-8.
        std::fprintf(stderr, "%s: %s\n", core::ToUtf8(caption).c_str(), core::ToUtf8(text).c_str());
    }
}

// Builds the report used when an exception bypasses the application's own report: type name, the
// program's base name and the message. A missing final '.' is added, so "Disk full" becomes "Disk
// full." and an empty message becomes ".".
std::u16string ForeignReportText(const char* className, const std::u16string& message)
{
    std::u16string msg = message;
    if (msg.empty() || msg.back() != u'.')
        msg += u".";
    return core::Format("Exception {} in module {} at {:016X}.\r\n{}\r\n", className,
                        core::ToUtf8(ModuleBaseName(ModuleFileName())), 0, core::ToUtf8(msg));
}

} // namespace

// Example: u"/usr/bin/app" gives u"app"; a path without '/' comes back whole.
std::u16string ModuleBaseName(std::u16string_view path)
{
    if (const auto slash = path.find_last_of(u'/'); slash != std::u16string_view::npos)
        path = path.substr(slash + 1);
    return std::u16string(path);
}

// Example: "/opt/DataEntry.bin" gives "DataEntry", then "D" + "ataentry" = "Dataentry"; the first
// character keeps its case. A path ending in '/' or a name starting with '.' gives an empty title.
std::u16string TitleFromModuleName(std::u16string_view path)
{
    std::u16string_view name = path;
    if (const auto slash = name.find_last_of(u'/'); slash != std::u16string_view::npos)
        name = name.substr(slash + 1);
    if (const auto dot = name.find(u'.'); dot != std::u16string_view::npos)
        name = name.substr(0, dot);
    if (name.empty())
        return {};
    return std::u16string(1, name[0]) + core::LowerCase(name.substr(1));
}

namespace {

// core::Exception carries its own UTF-16 message; any other std::exception's what() is read as
// UTF-8.
std::u16string TextOf(const std::exception& e)
{
    const auto* ce = dynamic_cast<const core::Exception*>(&e);
    return ce ? ce->Message() : core::FromUtf8(e.what());
}

} // namespace

std::u16string ReportText(const std::exception& e)
{
    // Inner exceptions are carried by std::nested_exception; the chain is
    // followed to its end and the innermost non-empty text wins.
    std::u16string msg = TextOf(e);
    std::exception_ptr inner;
    if (const auto* nested = dynamic_cast<const std::nested_exception*>(&e))
        inner = nested->nested_ptr();
    while (inner) {
        std::exception_ptr next;
        // Rethrowing is the only way to reach the object inside an exception_ptr; an inner
        // exception that is not a std::exception leaves next empty and ends the walk.
        try {
            std::rethrow_exception(inner);
        } catch (const std::exception& ie) {
            if (std::u16string text = TextOf(ie); !text.empty())
                msg = std::move(text);
            if (const auto* nested = dynamic_cast<const std::nested_exception*>(&ie))
                next = nested->nested_ptr();
        } catch (...) {}
        inner = next;
    }
    // Example: "Error" ends in 'r', which sorts after '.', so it becomes "Error."; "Code 5" gains
    // a '.' too, since '5' sorts after '.'. "Failed!" and "(see log)" are left as they are,
    // because '!' and ')' sort before '.'.
    if (!msg.empty() && msg.back() > u'.')
        msg += u'.';
    return msg;
}

namespace {

std::map<int, std::function<bool()>>& TerminateProcs()
{
    // Built on first use. Its keys only grow, so iteration follows the order of addition.
    static std::map<int, std::function<bool()>> procs;
    return procs;
}

// Ids start at 1 and are not reused, so a removed id cannot name a later procedure.
int gNextTerminateProc = 0;

} // namespace

int AddTerminateProc(std::function<bool()> proc)
{
    const int id = ++gNextTerminateProc;
    TerminateProcs().emplace(id, std::move(proc));
    return id;
}

void RemoveTerminateProc(int id) { TerminateProcs().erase(id); }

bool CallTerminateProcs()
{
    // A procedure may remove itself (or another one) while it runs.
    for (int id = 0;;) {
        // The next id above the last one run is looked up afresh each time rather than holding an
        // iterator, so the walk stays valid when a procedure erases entries; one added during the
        // walk runs as well.
        auto it = TerminateProcs().upper_bound(id);
        if (it == TerminateProcs().end())
            return true;
        id = it->first;
        // A copy, so the callable stays alive while it runs even if it removes its own entry.
        const std::function<bool()> proc = it->second;
        if (proc && !proc())
            return false;
    }
}

void ChangeAppWindow(HWND window, bool setAppWindow, bool restoreVisibility)
{
    const LPARAM ex = GetWindowLongPtr(window, GWL_EXSTYLE);
    // Nothing is done, not even hiding, when the flag already has the wanted value.
    if (((ex & WS_EX_APPWINDOW) != 0) == setAppWindow)
        return;
    const bool iconic = IsIconic(window);
    const bool visible = IsWindowVisible(window);
    if (iconic || visible)
        ShowWindow(window, SW_HIDE);
    SetWindowLongPtr(window, GWL_EXSTYLE,
                     setAppWindow ? ex | WS_EX_APPWINDOW : ex & ~static_cast<LPARAM>(WS_EX_APPWINDOW));
    // An iconic window is always shown again, minimised, even when restoreVisibility is false.
    if ((restoreVisibility && visible) || iconic)
        ShowWindow(window, iconic ? SW_SHOWMINIMIZED : SW_SHOW);
}

TApplication::TApplication(TComponent* owner) : TComponent(owner), FDefaultFont(std::make_unique<TFont>())
{
    FTitle = TitleFromModuleName(ModuleFileName());
    InstallHooks();
    // While this constructor runs, Application does not yet point here (InitControls assigns it
    // after construction), so each closure answers false or does nothing until then.
    FormHooks().IsMainForm = [](const TCustomForm* f) { return Application && Application->FMainForm == f; };
    FormHooks().MainFormClosed = [](TCustomForm*) {
        if (Application)
            Application->Terminate();
    };
    // Activation that moves between a window of this program and none of
    // them is the application's own activation.
    FormHooks().AppKeyDown = [](WPARAM key, LPARAM keyData) {
        return Application && Application->FHandle &&
               SendMessage(Application->FHandle, CM_APPKEYDOWN, key, keyData) != 0;
    };
    FormHooks().FormActivation = [](TCustomForm*, bool active, HWND other) {
        if (!Application || (other && IsWindow(other)) || Application->FWindowActive == active)
            return;
        // FWindowActive filters out repeats, so WM_ACTIVATEAPP is sent only when the state
        // changes.
        Application->FWindowActive = active;
        if (Application->FHandle)
            SendMessage(Application->FHandle, WM_ACTIVATEAPP, active ? 1 : 0, 0);
    };
    // A one-shot mark. The first form constructor that asks while CreateForm has set it takes it
    // and clears it, so forms built inside that constructor cannot claim it too.
    FormHooks().TakeCreatingMainForm = [] {
        if (!Application || !Application->FCreatingMainForm)
            return false;
        Application->FCreatingMainForm = false;
        return true;
    };
    FormHooks().MainFormOnTaskBar = [] { return Application && Application->FMainFormOnTaskBar; };
    FormHooks().ApplicationWindow = [] { return Application ? Application->FHandle : HWND(); };
    FormHooks().DefaultFont = []() -> TFont* { return Application ? Application->FDefaultFont.get() : nullptr; };
    // Task-bar and session notifications have no meaning here; the names are
    // registered so that code asking for them gets stable numbers.
    RegisterWindowMessage(u"TaskbarCreated");
    RegisterWindowMessage(u"TaskbarButtonCreated");
    // Last, because CreateWindowEx uses FTitle, which was set above.
    CreateHandle();
}

TApplication::~TApplication()
{
    Destroying();
    // The forms (and everything they own) go first, most recently created first.
    DestroyComponents();
    if (FHandle)
        DestroyWindow(FHandle);
    // The window class's procedure names this object: a later application
    // object registers its own.
    UnregisterClass(u"TApplication");
    // Each process-wide hook is cleared only if this object installed it; a handler set by other
    // code stays in place.
    if (FOwnsControlHook)
        SetControlExceptionHandler({});
    if (FOwnsComponentHook)
        components::SetExceptionHandler({});
    FormHooks() = {};
    if (Application == this)
        Application = nullptr;
}

void TApplication::InstallHooks()
{
    // Exceptions raised inside window procedures, notifications and
    // destructors are reported by the application and the program goes on,
    // unless something else had installed its own report first.
    TControlExceptionHandler previous = SetControlExceptionHandler([](TObject* sender) {
        if (Application)
            Application->HandleException(sender);
    });
    // The setter answers the handler it replaced; when there was one it is put straight back, so
    // the earlier handler keeps the job.
    if (previous)
        SetControlExceptionHandler(std::move(previous));
    else
        FOwnsControlHook = true;
    // The component hook hands over an exception_ptr. Rethrowing it makes it the current
    // exception, which HandleException reads through std::current_exception.
    components::TExceptionHandler previousComponent = components::SetExceptionHandler([](std::exception_ptr e) {
        if (!Application)
            return;
        try {
            std::rethrow_exception(e);
        } catch (...) {
            Application->HandleException(Application);
        }
    });
    if (previousComponent)
        components::SetExceptionHandler(std::move(previousComponent));
    else
        FOwnsComponentHook = true;
}

void TApplication::CreateHandle()
{
    // The class is registered once per name. The destructor unregisters it, so the next
    // application object registers a procedure that captures its own this.
    if (!GetClassInfo(u"TApplication")) {
        WndClass cls;
        cls.Name = u"TApplication";
        cls.Proc = [this](HWND h, UINT m, WPARAM w, LPARAM l) { return WndProc(h, m, w, l); };
        if (!RegisterClass(cls))
            core::Raise<core::EOutOfResources>("Error creating window class");
    }
    // A zero-sized popup tool window at the screen centre. FormCreated and SetMainFormOnTaskBar
    // later decide whether it carries WS_EX_APPWINDOW.
    FHandle = CreateWindowEx(WS_EX_TOOLWINDOW, u"TApplication", FTitle,
                             WS_POPUP | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                             GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, HWND());
}

LRESULT TApplication::WndProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    try {
        switch (msg) {
        case WM_CLOSE:
            // Closing the main form ends the program through the MainFormClosed hook; this window
            // itself is not destroyed here.
            if (FMainForm)
                FMainForm->Close();
            return 0;
        case WM_ACTIVATEAPP: {
            const LRESULT r = DefWindowProc(h, msg, w, l);
            FActive = w != 0;
            // The event is posted rather than called, so OnActivate or OnDeactivate runs later
            // from the message loop.
            PostMessage(h, FActive ? CM_ACTIVATE : CM_DEACTIVATE, 0, 0);
            return r;
        }
        case CM_APPKEYDOWN: {
            TMessage m{msg, w, l, 0};
            // 1 tells the AppKeyDown hook that a short-cut took the key.
            return IsShortCut(m) ? 1 : 0;
        }
        case CM_ACTIVATE: OnActivate(this); return 0;
        case CM_DEACTIVATE: OnDeactivate(this); return 0;
        default: return DefWindowProc(h, msg, w, l);
        }
    } catch (...) {
        // No exception leaves the procedure: it is reported and 0 is answered.
        HandleException(this);
        return 0;
    }
}

void TApplication::Initialize()
{
    // The start-up hook chain is empty: there is no component-object runtime to start.
}

void TApplication::SetMainFormOnTaskBar(bool value)
{
    if (value == FMainFormOnTaskBar)
        return;
    FMainFormOnTaskBar = value;
    if (!FHandle)
        return;
    // Windows move only for a main form that has a window and is neither being designed nor read;
    // otherwise only the application window's style and text change below.
    if (FMainForm && FMainForm->HandleAllocated() && !FMainForm->InState(TComponentState::csDesigning) &&
        !FMainForm->InState(TComponentState::csReading)) {
        const HWND main = FMainForm->Handle();
        if (value) {
            ChangeAppWindow(FHandle, false, false);
            ChangeAppWindow(main, true, FMainForm->Visible());
        } else {
            // Read before ChangeAppWindow hides the main form, so the foreground can be given back
            // afterwards.
            const bool foreground = GetForegroundWindow() == main;
            ChangeAppWindow(main, false, FMainForm->Visible());
            ChangeAppWindow(FHandle, true, true);
            if (foreground)
                SetForegroundWindow(main);
        }
        // The main form's window is made again: its owner, and that of the
        // forms it owns, follow the new place of the button.
        PostMessage(main, CM_RECREATEWND, 0, 0);
    }
    // While the main form carries the button, the application window is a tool window with no
    // text; otherwise it shows the title, matching SetTitle.
    const LPARAM ex = GetWindowLongPtr(FHandle, GWL_EXSTYLE);
    if (value) {
        SetWindowLongPtr(FHandle, GWL_EXSTYLE, ex | WS_EX_TOOLWINDOW);
        SetWindowText(FHandle, u"");
    } else {
        SetWindowLongPtr(FHandle, GWL_EXSTYLE, ex & ~static_cast<LPARAM>(WS_EX_TOOLWINDOW));
        SetWindowText(FHandle, FTitle);
    }
}

void TApplication::FormCreated(TCustomForm* form)
{
    // Only the first TForm becomes the main form. Its window is made at once, so later
    // HandleAllocated checks on it succeed.
    if (!FMainForm && dynamic_cast<TForm*>(form)) {
        form->HandleNeeded();
        FMainForm = form;
        if (FHandle) {
            // The application window never takes the activation while the
            // main form carries the button.
            if (FMainFormOnTaskBar)
                SetWindowLongPtr(FHandle, GWL_EXSTYLE, GetWindowLongPtr(FHandle, GWL_EXSTYLE) | WS_EX_NOACTIVATE);
            // The application window's WS_EX_APPWINDOW becomes the opposite of FMainFormOnTaskBar;
            // it is shown again only when it carries the button.
            ChangeAppWindow(FHandle, !FMainFormOnTaskBar, !FMainFormOnTaskBar);
        }
    }
}

void TApplication::Run()
{
    FRunning = true;
    // The destructor clears FRunning on every way out, including the early return and an exception
    // from showing the form.
    struct Done {
        bool& Flag;
        ~Done() { Flag = false; }
    } done{FRunning};
    if (!FMainForm)
        return;
    if (CmdShow == SW_SHOWMAXIMIZED) {
        FMainForm->SetWindowState(TWindowState::wsMaximized);
    } else if (CmdShow == SW_SHOWMINNOACTIVE) {
        FInitialMainFormState = TWindowState::wsMinimized;
        FMainForm->SetWindowStateField(TWindowState::wsMinimized);
    }
    if (ShowMainForm) {
        if (FMainForm->WindowState() == TWindowState::wsMinimized ||
            FInitialMainFormState == TWindowState::wsMinimized) {
            Minimize();
            // The form is shown minimised in both cases (a form stored
            // minimised too, not only a program started minimised): a hidden
            // main form would leave the user nothing to restore it from.
            FMainForm->Show();
        } else {
            FMainForm->SetVisible(true);
        }
    }
    // Exceptions from a message are reported and the loop goes on. If FTerminated is already set
    // when Run starts, the loop never runs.
    while (!FTerminated) {
        try {
            HandleMessage();
        } catch (...) {
            HandleException(this);
        }
    }
}

bool TApplication::IsShortCut(TMessage& msg)
{
    bool handled = false;
    OnShortCut(msg, handled);
    if (!handled && FMainForm && FMainForm->HandleAllocated() && IsWindowEnabled(FMainForm->Handle()))
        handled = FMainForm->IsShortCut(static_cast<uint16_t>(msg.WParam), KeyDataToShiftState(msg.LParam));
    return handled;
}

void TApplication::Minimize()
{
    if (FMainForm)
        FMainForm->SetWindowState(TWindowState::wsMinimized);
}

void TApplication::HandleMessage()
{
    MSG msg;
    // Idle runs only when the queue was empty.
    if (!ProcessMessage(msg))
        Idle();
}

void TApplication::ProcessMessages()
{
    MSG msg;
    while (ProcessMessage(msg)) {}
}

bool TApplication::ProcessMessage(MSG& msg)
{
    // An empty queue answers false at the first peek; the second peek takes the message.
    if (!PeekMessage(msg, HWND(), 0, 0, PM_NOREMOVE))
        return false;
    if (!PeekMessage(msg, HWND(), 0, 0, PM_REMOVE))
        return false;
    if (msg.message == WM_QUIT) {
        // WM_QUIT is neither filtered nor dispatched. True is still answered, so ProcessMessages
        // goes on draining the queue after it.
        FTerminated = true;
        return true;
    }
    bool handled = false;
    OnMessage(msg, handled);
    // Pre-processing and hints claim nothing in this framework, nor do MDI
    // and dialog-box navigation: the key filter is the one that can.
    if (!handled && !controls::IsKeyMsg(msg)) {
        TranslateMessage(msg);
        DispatchMessage(msg);
    }
    return true;
}

void TApplication::Idle()
{
    // done starts true. Without an OnIdle handler, or when the handler leaves done set or throws,
    // the thread waits for the next message; a handler that clears done makes the loop return
    // without waiting.
    bool done = true;
    try {
        OnIdle(this, done);
    } catch (...) {
        HandleException(this);
    }
    if (done)
        WaitMessage();
}

void TApplication::Terminate()
{
    // If any procedure answers false, no quit message is posted and Run keeps looping.
    if (CallTerminateProcs())
        PostQuitMessage(0);
}

void TApplication::HandleException(TObject* sender)
{
    // Mouse capture is cancelled first, so a control in the middle of a drag lets go before the
    // report appears.
    if (HWND capture = GetCapture())
        SendMessage(capture, WM_CANCELMODE, 0, 0);
    const std::exception_ptr current = std::current_exception();
    // Called outside a catch block, there is nothing to report.
    if (!current)
        return;
    // An error while reporting falls back to the plain report: the loop, and
    // the user's edits with it, must survive a failing report.
    if (FReporting) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            PlainReport(ReportText(e), FTitle, MB_OK | MB_ICONSTOP);
        } catch (...) {}
        return;
    }
    // Marks a report in progress; Done clears it on every way out.
    FReporting = true;
    struct Done {
        bool& Flag;
        ~Done() { Flag = false; }
    } done{FReporting};
    try {
        std::rethrow_exception(current);
    } catch (const core::EAbort&) {
        // Silent.
    } catch (const core::Exception& e) {
        try {
            if (OnException)
                OnException(sender, e);
            else
                ShowException(e);
        } catch (...) {
            PlainReport(ReportText(e), FTitle, MB_OK | MB_ICONSTOP);
        }
    } catch (const std::exception& e) {
        // Exceptions outside the core hierarchy skip OnException and ShowException and get the
        // task-modal "Application Error" box, named by typeid's compiler-dependent type name.
        PlainReport(ForeignReportText(typeid(e).name(), core::FromUtf8(e.what())), u"Application Error",
                    MB_TASKMODAL | MB_ICONERROR);
    } catch (...) {
        PlainReport(ForeignReportText("unknown", u""), u"Application Error", MB_TASKMODAL | MB_ICONERROR);
    }
}

void TApplication::SetTitle(const std::u16string& v)
{
    if (v == FTitle)
        return;
    FTitle = v;
    if (FHandle && !FMainFormOnTaskBar)
        SetWindowText(FHandle, v);
}

void TApplication::ShowException(const std::exception& e)
{
    // Titled like the window that carries the program's button.
    std::u16string caption = FTitle;
    if (FHandle && !FMainFormOnTaskBar)
        if (std::u16string text = GetWindowText(FHandle).substr(0, 255); !text.empty())
            caption = std::move(text);
    MessageBox(ReportText(e), caption, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::u16string& text, const std::u16string& caption, UINT flags)
{
    TCustomForm* active = Screen ? Screen->ActiveCustomForm() : nullptr;
    // The owner is the active form's window when it has one, and the application window otherwise.
    const HWND owner = active && active->HandleAllocated() ? active->Handle() : FHandle;
    // The box is modal: every other window is disabled while it is up, and
    // the activation and the focus go back where they were afterwards.
    const HWND activeWindow = GetActiveWindow();
    const HWND focus = GetFocus();
    std::vector<HWND> disabled;
    for (HWND t : GetTopLevelWindows())
        if (IsWindowVisible(t) && IsWindowEnabled(t)) {
            EnableWindow(t, false);
            disabled.push_back(t);
        }
    // The restore work runs in a destructor, so windows are enabled again and focus returned even
    // when the box throws.
    struct Restore {
        std::vector<HWND>& Disabled;
        HWND ActiveWindow, Focus;
        ~Restore()
        {
            for (HWND t : Disabled)
                if (IsWindow(t))
                    EnableWindow(t, true);
            if (ActiveWindow && IsWindow(ActiveWindow))
                SetActiveWindow(ActiveWindow);
            if (Focus && IsWindow(Focus) && IsWindowVisible(Focus) && IsWindowEnabled(Focus))
                platform::SetFocus(Focus);
        }
    } restore{disabled, activeWindow, focus};
    return platform::MessageBox(owner, text, caption, flags);
}

void InitControls()
{
    // Screen is made first and freed last, so the application can reach it for its whole life.
    Screen = new TScreen(nullptr);
    Application = new TApplication(nullptr);
}

void DoneControls()
{
    delete Application;
    Application = nullptr;
    delete Screen;
    Screen = nullptr;
}

int RunEntryPoint(const std::function<void()>& body)
{
    int code = 0;
    InitControls();
    try {
        body();
    } catch (const core::Exception& e) {
        // The process answers 1 for any escaping exception; core exceptions are named by their
        // ClassName. DoneControls runs afterwards on every path through the try.
        PlainReport(ForeignReportText(e.ClassName(), e.Message()), u"Application Error", MB_TASKMODAL | MB_ICONERROR);
        code = 1;
    } catch (const std::exception& e) {
        PlainReport(ForeignReportText(typeid(e).name(), core::FromUtf8(e.what())), u"Application Error",
                    MB_TASKMODAL | MB_ICONERROR);
        code = 1;
    } catch (...) {
        PlainReport(ForeignReportText("unknown", u""), u"Application Error", MB_TASKMODAL | MB_ICONERROR);
        code = 1;
    }
    DoneControls();
    return code;
}

} // namespace app
