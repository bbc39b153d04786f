#include "controls/form.h"

#include <algorithm>

#include "core/exception.h"
#include "components/reader.h"
#include "platform/services.h"

namespace controls {

using namespace components;
using namespace platform;

TScreen* Screen = nullptr;

namespace {
const char* const kCannotFocus = "Cannot focus a disabled or invisible window";

// Runs a notification step of a focus change; answers false when a handler
// moved the focus elsewhere meanwhile (the newer change wins).
template <class F>
bool FocusStep(F&& step)
{
    const int before = Screen ? Screen->FocusCount() : 0;
    step();
    return !Screen || Screen->FocusCount() == before;
}
} // namespace

TFormHooks& FormHooks()
{
    static TFormHooks hooks;
    return hooks;
}

TCustomForm* FindMainForm()
{
    if (!Screen || !FormHooks().IsMainForm)
        return nullptr;
    for (TCustomForm* f : Screen->CustomFormList())
        if (FormHooks().IsMainForm(f))
            return f;
    return nullptr;
}

DEFINE_CLASS(TCustomForm)
END_CLASS

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner)
{
    SetBounds(0, 0, 320, 240);
    SetColor(core::clBtnFace);
    SetParentFont(false);
    TControl::SetVisible(false);
    if (FormHooks().TakeCreatingMainForm)
        FCreatingMainForm = FormHooks().TakeCreatingMainForm();
    if (Screen) {
        FPixelsPerInch = Screen->PixelsPerInch();
        Screen->AddForm(this, false); // a TForm joins Forms from its own constructor
    }
}

TCustomForm::~TCustomForm()
{
    if (!InState(TComponentState::csDestroying))
        Destroying();
    // References of this form's components still waiting for another form die with it.
    RemoveFixupReferences(this, u"");
    try {
        OnDestroy(this);
    } catch (...) {
        HandleControlException(this);
    }
    // Owned components go first, most recently created first, while this
    // object is still a form (their notifications reach it as one).
    DestroyComponents();
    if (Screen)
        Screen->RemoveForm(this);
}

void TCustomForm::SetFormState(TFormStateItem item, bool on)
{
    if (on)
        FFormState.Include(item);
    else
        FFormState.Exclude(item);
}

void TCustomForm::CreateParams(TCreateParams& p)
{
    TWinControl::CreateParams(p);
    p.Style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    p.ExStyle = 0;
    // Who owns the window follows where the program's button is: on the main
    // form, it owns none and carries the button, and the other forms are
    // owned by it (by the application window while it has none); on the
    // application window, it owns every form.
    const TFormHooks& hooks = FormHooks();
    const HWND appWindow = hooks.ApplicationWindow ? hooks.ApplicationWindow() : HWND();
    p.WndParent = appWindow;
    if (hooks.MainFormOnTaskBar && hooks.MainFormOnTaskBar()) {
        TCustomForm* main = FindMainForm();
        if (FCreatingMainForm || main == this) {
            p.WndParent = HWND();
            p.ExStyle |= WS_EX_APPWINDOW;
        } else if (main && main->HandleAllocated()) {
            p.WndParent = main->Handle();
        }
    }
    // The frame follows BorderStyle; the caption buttons follow BorderIcons
    // (minimise and maximise only on a system menu of a normal frame).
    const bool normalFrame = FBorderStyle == TFormBorderStyle::bsSingle || FBorderStyle == TFormBorderStyle::bsSizeable;
    switch (FBorderStyle) {
    case TFormBorderStyle::bsNone: p.Style |= WS_POPUP; break;
    case TFormBorderStyle::bsSingle: p.Style |= WS_CAPTION | WS_BORDER; break;
    case TFormBorderStyle::bsSizeable: p.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case TFormBorderStyle::bsDialog:
        p.Style |= WS_CAPTION | WS_DLGFRAME;
        p.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    case TFormBorderStyle::bsToolWindow:
        p.Style |= WS_CAPTION;
        p.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    case TFormBorderStyle::bsSizeToolWin:
        p.Style |= WS_CAPTION | WS_THICKFRAME;
        p.ExStyle |= WS_EX_TOOLWINDOW;
        break;
    }
    if (FBorderStyle != TFormBorderStyle::bsNone && FBorderIcons.Contains(TBorderIcon::biSystemMenu)) {
        p.Style |= WS_SYSMENU;
        if (normalFrame && FBorderIcons.Contains(TBorderIcon::biMinimize))
            p.Style |= WS_MINIMIZEBOX;
        if (normalFrame && FBorderIcons.Contains(TBorderIcon::biMaximize))
            p.Style |= WS_MAXIMIZEBOX;
    }
    if (FFormStyle == TFormStyle::fsStayOnTop)
        p.ExStyle |= WS_EX_TOPMOST;
}

int TCustomForm::PixelsPerInch() const
{
    if (!FScaled && Screen)
        return Screen->PixelsPerInch();
    return FPixelsPerInch;
}

void TCustomForm::SetPixelsPerInch(int v)
{
    if (v == PixelsPerInch() || v <= 35)
        return;
    FPixelsPerInch = v;
}

int TCustomForm::ShowCommand() const
{
    switch (FWindowState) {
    case TWindowState::wsMinimized: return SW_SHOWMINIMIZED;
    case TWindowState::wsMaximized: return SW_SHOWMAXIMIZED;
    default: return SW_SHOWNORMAL;
    }
}

void TCustomForm::SetWindowState(TWindowState v)
{
    if (v == FWindowState)
        return;
    FWindowState = v;
    if (HandleAllocated() && Visible() && !InState(TComponentState::csLoading))
        ShowWindow(Handle(), v == TWindowState::wsNormal ? SW_RESTORE : ShowCommand());
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v)
{
    if (v == FBorderStyle)
        return;
    FBorderStyle = v;
    if (HandleAllocated() && !InState(TComponentState::csLoading))
        RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons v)
{
    if (v == FBorderIcons)
        return;
    FBorderIcons = v;
    if (HandleAllocated() && !InState(TComponentState::csLoading))
        RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle v)
{
    if (v == FFormStyle)
        return;
    FFormStyle = v;
    if (HandleAllocated() && !InState(TComponentState::csLoading))
        RecreateWnd();
}

void TCustomForm::CreateWnd()
{
    TWinControl::CreateWnd();
    ApplyClientSize();
    // Once loaded, the window keeps its size when it is made again.
    if (!InState(TComponentState::csLoading))
        FClientWidth = FClientHeight = -1;
    // A window made again (a new look, a new owner) shows as the old one did.
    if (Visible() && !FFormState.Contains(TFormStateItem::fsShowing)) {
        ShowWindow(Handle(), FWindowState == TWindowState::wsNormal ? SW_SHOWNA : ShowCommand());
        if (FReactivate)
            SetActiveWindow(Handle());
    }
    FReactivate = false;
    // The forms it owned come back, owned by the new window.
    std::vector<TCustomForm*> owned;
    owned.swap(FOwnedWhileRecreating);
    for (TCustomForm* form : owned)
        if (Screen && std::ranges::find(Screen->CustomFormList(), form) != Screen->CustomFormList().end() &&
            !form->InState(TComponentState::csDestroying))
            form->HandleNeeded();
}

void TCustomForm::DestroyWnd()
{
    // The platform would take the windows this one owns down with it behind
    // their forms' backs: they go first, and come back once this window
    // exists anew.
    if (HandleAllocated()) {
        const HWND self = Handle();
        const bool destroying = InState(TComponentState::csDestroying);
        FReactivate = !destroying && GetActiveWindow() == self;
        if (Screen)
            for (TCustomForm* form : std::vector<TCustomForm*>(Screen->CustomFormList()))
                if (form != this && form->HandleAllocated() && GetParent(form->Handle()) == self) {
                    if (!destroying)
                        FOwnedWhileRecreating.push_back(form);
                    form->DestroyHandle();
                }
    }
    TWinControl::DestroyWnd();
}

void TCustomForm::ApplyClientSize()
{
    // The client size recorded while the form was read (or before its window
    // existed) wins over the default window size.
    if (HandleAllocated() && (FClientWidth > 0 || FClientHeight > 0))
        SetClientSize(FClientWidth > 0 ? FClientWidth : ClientWidth(),
                      FClientHeight > 0 ? FClientHeight : ClientHeight());
}

int TCustomForm::StoredClientWidth() const { return HandleAllocated() ? ClientWidth() : FClientWidth; }

int TCustomForm::StoredClientHeight() const { return HandleAllocated() ? ClientHeight() : FClientHeight; }

void TCustomForm::SetClientWidth(int v)
{
    if (InState(TComponentState::csLoading) || !HandleAllocated()) {
        FClientWidth = v;
        FScalingFlags.Include(TScalingFlag::sfWidth);
        ApplyClientSize();
        return;
    }
    FClientWidth = -1;
    SetClientSize(v, ClientHeight());
}

void TCustomForm::SetClientHeight(int v)
{
    if (InState(TComponentState::csLoading) || !HandleAllocated()) {
        FClientHeight = v;
        FScalingFlags.Include(TScalingFlag::sfHeight);
        ApplyClientSize();
        return;
    }
    FClientHeight = -1;
    SetClientSize(ClientWidth(), v);
}

void TCustomForm::Loaded()
{
    ScaleForCurrentDpi();
    // Without a window (a form that does not scale makes none while loading)
    // the recorded client size is what the window gets when it is made.
    if (HandleAllocated())
        FClientWidth = FClientHeight = -1;
    TWinControl::Loaded();
    if (TWinControl* active = FActiveControl) {
        FActiveControl = nullptr;
        if (active->CanFocus())
            SetActiveControl(active);
    }
    // A form that takes its parent's font takes the application's default
    // one, described for 96 dpi and sized for the density the form is laid
    // out for.
    if (ParentFont() && FormHooks().DefaultFont)
        if (const TFont* font = FormHooks().DefaultFont()) {
            TFont scaled;
            scaled.Assign(const_cast<TFont*>(font));
            if (FCurrentPPI != font->PixelsPerInch())
                scaled.SetHeight(MulDiv(font->Height(), FCurrentPPI, font->PixelsPerInch()));
            AssignParentFont(scaled);
        }
}

void TCustomForm::BoundsChanged() { TWinControl::BoundsChanged(); }

bool TCustomForm::IsShortCut(uint16_t, TShiftState) { return false; }

void TCustomForm::ControlRemoved(TWinControl* control)
{
    if (FActiveControl && control->ContainsControl(FActiveControl))
        FActiveControl = nullptr;
    if (FFocusedControl && control->ContainsControl(FFocusedControl))
        FFocusedControl = control->Parent();
    if (Screen && Screen->FActiveControl && control->ContainsControl(Screen->FActiveControl))
        Screen->FActiveControl = nullptr;
}

void TCustomForm::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation == TOperation::opRemove) {
        if (component == FActiveControl)
            FActiveControl = nullptr;
        if (component == FFocusedControl)
            FFocusedControl = nullptr;
    }
}

void TCustomForm::SetActiveControl(TWinControl* control)
{
    if (control == FActiveControl)
        return;
    if (control) {
        const bool loading = InState(TComponentState::csLoading);
        if (control == this || GetParentForm(control) != this || (!loading && !control->CanFocus()))
            throw core::EInvalidOperation(std::string_view(kCannotFocus));
    }
    FActiveControl = control;
    if (!InState(TComponentState::csLoading)) {
        if (FActive)
            SetWindowFocus();
        ActiveChanged();
    }
}

void TCustomForm::FocusControl(TWinControl* control)
{
    const bool wasActive = FActive;
    SetActiveControl(control);
    if (!wasActive)
        SetFocus();
}

void TCustomForm::SetFocus()
{
    if (FActive)
        return;
    if (!Visible() || !Enabled())
        throw core::EInvalidOperation(std::string_view(kCannotFocus));
    SetWindowFocus();
}

void TCustomForm::SetWindowFocus()
{
    TWinControl* target = FActiveControl ? FActiveControl : this;
    if (!target->HandleAllocated() && !HandleAllocated())
        return;
    const HWND h = target->Handle();
    platform::SetFocus(h);
    if (GetFocus() == h)
        target->Perform(CM_UIACTIVATE, 0, 0);
}

void TCustomForm::SelectFirst()
{
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    TWinControl* first = nullptr;
    for (TWinControl* c : list)
        if (c->CanFocus() && c->TabStop()) {
            first = c;
            break;
        }
    if (!first)
        for (TWinControl* c : list)
            if (c->CanFocus()) {
                first = c;
                break;
            }
    if (first)
        SetActiveControl(first);
}

void TCustomForm::SetActive(bool value)
{
    FActive = value;
    if (!value)
        return;
    if (!FActiveControl && !InState(TComponentState::csDesigning)) {
        std::vector<TWinControl*> list;
        GetTabOrderList(list);
        for (TWinControl* c : list)
            if (c->CanFocus() && c->TabStop()) {
                FActiveControl = c;
                break;
            }
    }
    SetWindowFocus();
}

bool TCustomForm::SetFocusedControl(TWinControl* control)
{
    if (Screen)
        ++Screen->FFocusCount;
    FActiveControl = control == this ? nullptr : control;
    if (Screen) {
        Screen->FActiveControl = control;
        Screen->FActiveCustomForm = this;
        Screen->FActiveForm = dynamic_cast<TForm*>(this);
        // The most recently focused form comes first in both lists.
        for (auto* list : {&Screen->FCustomForms, &Screen->FForms})
            if (auto it = std::find(list->begin(), list->end(), this); it != list->end())
                std::rotate(list->begin(), it, it + 1);
    }
    if (control->ControlState().Contains(TControlStateItem::csFocusing))
        return false;
    control->SetControlState(control->ControlState() + TControlState{TControlStateItem::csFocusing});
    struct ClearFocusing {
        TWinControl* C;
        ~ClearFocusing() { C->SetControlState(C->ControlState() - TControlState{TControlStateItem::csFocusing}); }
    } clear{control};

    if (Screen && Screen->FFocusedForm != this) {
        TCustomForm* previous = Screen->FFocusedForm;
        if (previous && !previous->InState(TComponentState::csDestroying))
            if (!FocusStep([&] { previous->Perform(CM_DEACTIVATE, 0, 0); }))
                return false;
        Screen->FFocusedForm = this;
        if (!FocusStep([&] { Perform(CM_ACTIVATE, 0, 0); }))
            return false;
    }
    if (!FFocusedControl)
        FFocusedControl = this;
    // Leave every control up the chain that does not contain the new one.
    while (FFocusedControl != this && !FFocusedControl->ContainsControl(control)) {
        TWinControl* left = FFocusedControl;
        FFocusedControl = left->Parent() ? left->Parent() : this;
        if (!FocusStep([&] { left->Perform(CM_EXIT, 0, 0); }))
            return false;
    }
    // Enter each control from there down to the new one, outermost first.
    while (FFocusedControl != control) {
        TWinControl* next = control;
        while (next->Parent() != FFocusedControl && next->Parent())
            next = next->Parent();
        FFocusedControl = next;
        if (!FocusStep([&] { next->Perform(CM_ENTER, 0, 0); }))
            return false;
        if (next->Parent() == nullptr)
            break;
    }
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
    if (Screen)
        Screen->FLastActiveCustomForm = this;
    return true;
}

void TCustomForm::CMDialogKey(TMessage& m)
{
    const auto key = static_cast<uint16_t>(m.WParam);
    if ((m.LParam & KF_ALTDOWN_LPARAM) == 0) {
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        if (key == VK_TAB && !ctrl) {
            SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
            m.Result = 1;
            return;
        }
        if ((key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) && FActiveControl) {
            if (TWinControl* parent = FActiveControl->Parent())
                parent->SelectNext(FActiveControl, key == VK_RIGHT || key == VK_DOWN, false);
            m.Result = 1;
            return;
        }
    }
    TWinControl::WndProc(m); // broadcast to the controls
}

void TCustomForm::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case CM_DIALOGKEY: CMDialogKey(m); return;
    case CM_ACTIVATE:
        if (FFormState.Contains(TFormStateItem::fsCreating))
            SetFormState(TFormStateItem::fsActivated, true);
        else
            Activate();
        return;
    case CM_DEACTIVATE: Deactivate(); return;
    case CM_RELEASE: delete this; return;
    case WM_ACTIVATE: {
        const bool active = LOWORD(m.WParam) != WA_INACTIVE;
        if (FormHooks().FormActivation)
            FormHooks().FormActivation(this, active, HWND::FromParam(m.LParam));
        SetActive(active);
        return;
    }
    case WM_SETFOCUS:
        // The form's own window got the focus: pass it on to the active control.
        if (FActiveControl && FActiveControl != this && FActiveControl->HandleAllocated() && FActive) {
            platform::SetFocus(FActiveControl->Handle());
            return;
        }
        TWinControl::WndProc(m);
        return;
    case WM_CLOSE: Close(); return;
    case WM_DPICHANGED: WMDpiChanged(m); return;
    case WM_SIZE:
        // The window manager minimised, maximised or restored the shown window.
        if (HandleAllocated() && IsWindowVisible(Handle())) {
            if (m.WParam == SIZE_MINIMIZED)
                FWindowState = TWindowState::wsMinimized;
            else if (m.WParam == SIZE_MAXIMIZED)
                FWindowState = TWindowState::wsMaximized;
            else if (m.WParam == SIZE_RESTORED && !IsIconic(Handle()) &&
                     (GetWindowLongPtr(Handle(), GWL_STYLE) & WS_MAXIMIZE) == 0)
                FWindowState = TWindowState::wsNormal;
        }
        TWinControl::WndProc(m);
        return;
    default: TWinControl::WndProc(m);
    }
}

void TCustomForm::AfterConstruction()
{
    if (&ClassType() != &TForm::StaticClass() && !InState(TComponentState::csDesigning)) {
        SetFormState(TFormStateItem::fsCreating, true);
        bool found = false;
        try {
            found = InitInheritedComponent(this, TForm::StaticClass());
        } catch (...) {
            SetFormState(TFormStateItem::fsCreating, false);
            throw;
        }
        SetFormState(TFormStateItem::fsCreating, false);
        if (!found)
            core::Raise<core::EResNotFound>("Resource {} not found", core::ToUtf8(ClassName()));
        if (FOldCreateOrder)
            DoCreate();
    }
    if (!FOldCreateOrder)
        DoCreate();
    // An activation that came while the description was read is run now.
    if (FFormState.Contains(TFormStateItem::fsActivated)) {
        SetFormState(TFormStateItem::fsActivated, false);
        Activate();
    }
}

void TCustomForm::ReadState(TReader& reader)
{
    if (ClassType().Parent == &TForm::StaticClass())
        FOldCreateOrder = true;
    TWinControl::ReadState(reader);
}

void TCustomForm::DoCreate()
{
    try {
        OnCreate(this);
    } catch (...) {
        if (!HandleCreateException())
            throw;
    }
    if (FFormState.Contains(TFormStateItem::fsVisible))
        SetVisible(true);
}

bool TCustomForm::HandleCreateException()
{
    HandleControlException(this); // reported; construction goes on
    return true;
}

void TCustomForm::Activate() { OnActivate(this); }
void TCustomForm::Deactivate() { OnDeactivate(this); }
void TCustomForm::DoShow() { OnShow(this); }
void TCustomForm::DoHide() { OnHide(this); }
void TCustomForm::DoClose(TCloseAction& action) { OnClose(this, action); }

void TCustomForm::SetVisible(bool v)
{
    if (FFormState.Contains(TFormStateItem::fsCreating)) {
        SetFormState(TFormStateItem::fsVisible, v);
        return;
    }
    // Any write while the form is being shown or hidden is refused, also one
    // that would not change the value.
    if (FFormState.Contains(TFormStateItem::fsShowing))
        core::Raise<core::EInvalidOperation>("Cannot change Visible in OnShow or OnHide");
    if (v == Visible())
        return;
    SetFormState(TFormStateItem::fsShowing, true);
    struct Done {
        TCustomForm* F;
        ~Done() { F->SetFormState(TFormStateItem::fsShowing, false); }
    } done{this};
    if (v) {
        try {
            DoShow();
        } catch (...) {
            HandleControlException(this);
        }
        HandleNeeded();
        PlaceByPosition(); // before anything shows the window
        TControl::SetVisible(true);
        ShowWindow(Handle(), FWindowState == TWindowState::wsNormal ? SW_SHOW : ShowCommand());
        if (FWindowState != TWindowState::wsMinimized)
            SetActiveWindow(Handle());
    } else {
        try {
            DoHide();
        } catch (...) {
            HandleControlException(this);
        }
        TControl::SetVisible(false);
        if (HandleAllocated())
            ShowWindow(Handle(), SW_HIDE);
    }
}

void TCustomForm::Show()
{
    SetVisible(true);
    if (HandleAllocated())
        BringWindowToTop(Handle());
}

bool TCustomForm::CloseQuery()
{
    bool canClose = true;
    OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close()
{
    if (!CloseQuery())
        return;
    const bool isMain = FormHooks().IsMainForm && FormHooks().IsMainForm(this);
    TCloseAction action = isMain ? TCloseAction::caHide : TCloseAction::caHide;
    DoClose(action);
    if (action == TCloseAction::caNone)
        return;
    if (isMain) {
        if (FormHooks().MainFormClosed)
            FormHooks().MainFormClosed(this);
        return;
    }
    switch (action) {
    case TCloseAction::caHide: Hide(); break;
    case TCloseAction::caMinimize: SetWindowState(TWindowState::wsMinimized); break;
    case TCloseAction::caFree: Release(); break;
    default: break;
    }
}

void TCustomForm::Release()
{
    // A second Release, or one for a form whose window is gone, is harmless:
    // messages for a destroyed window are dropped.
    if (FReleased)
        return;
    FReleased = true;
    PostMessage(Handle(), CM_RELEASE, 0, 0);
}

void TCustomForm::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root)
{
    TWinControl::GetChildren(proc, root);
    if (root == this)
        for (int i = 0; i < ComponentCount(); ++i) {
            TComponent* c = Components(i);
            if (!c->HasParent())
                proc(c);
        }
}

// ---- TForm -----------------------------------------------------------------------

TForm::TForm(TComponent* owner) : TCustomForm(owner)
{
    if (Screen && std::ranges::find(Screen->FCustomForms, this) != Screen->FCustomForms.end())
        Screen->FForms.push_back(this);
}

// ---- TScreen ------------------------------------------------------------------

DEFINE_CLASS(TScreen)
END_CLASS

TScreen::TScreen(TComponent* owner) : TComponent(owner)
{
    // Top-level components are found by name among the screen's forms, so a
    // second instance of a form gets a name of its own and references such as
    // "Form2.Button1" reach another form's components.
    FFinderId = RegisterFindGlobalComponentProc([this](std::u16string_view name) -> TComponent* {
        for (TCustomForm* form : FForms)
            if (dynamic_cast<TForm*>(form) && !form->InState(TComponentState::csInline) &&
                core::SameText(form->Name(), name))
                return form;
        return nullptr;
    });
}

TScreen::~TScreen()
{
    UnregisterFindGlobalComponentProc(FFinderId);
    if (Screen == this)
        Screen = nullptr;
}

void TScreen::AddForm(TCustomForm* form, bool isTForm)
{
    FCustomForms.push_back(form);
    if (isTForm)
        FForms.push_back(form);
}

void TScreen::RemoveForm(TCustomForm* form)
{
    std::erase(FCustomForms, form);
    std::erase(FForms, form);
    if (FActiveCustomForm == form)
        FActiveCustomForm = nullptr;
    if (FActiveForm == form)
        FActiveForm = nullptr;
    if (FLastActiveCustomForm == form)
        FLastActiveCustomForm = nullptr;
    if (FFocusedForm == form)
        FFocusedForm = nullptr;
    if (FActiveControl && GetParentForm(FActiveControl) == form)
        FActiveControl = nullptr;
}

int TScreen::PixelsPerInch() const { return GetScreenDpi(); }

} // namespace controls
