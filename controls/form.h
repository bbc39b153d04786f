#pragma once
// TCustomForm: a top-level windowed control that keeps the focus bookkeeping
// of the controls on it (active control, focused control chain, dialog keys,
// key preview), its life cycle (show, close, release) and its scaling data.
// TScreen lists the forms and knows which control and form are active.
#include <functional>
#include <string>
#include <vector>

#include "controls/control.h"

namespace controls {

enum class TFormStateItem { fsCreating, fsVisible, fsShowing, fsModal, fsCreatedMDIChild, fsActivated };
using TFormState = components::TSet<TFormStateItem>;
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = components::TSet<TBorderIcon>;
enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

using TCloseEvent = core::Closure<void(components::TObject* sender, TCloseAction& action)>;
using TCloseQueryEvent = core::Closure<void(components::TObject* sender, bool& canClose)>;
// A form moves to a monitor of another density: the old and the new one.
using TMonitorDpiChangedEvent = core::Closure<void(components::TObject* sender, int oldDPI, int newDPI)>;

class TCustomForm : public TWinControl {
    DECLARE_CLASS(TCustomForm, TWinControl)
public:
    explicit TCustomForm(components::TComponent* owner);
    ~TCustomForm() override;

    const std::u16string& Caption() const { return Text(); }
    void SetCaption(const std::u16string& v) { SetText(v); }
    TFormState FormState() const { return FFormState; }
    void SetFormState(TFormStateItem item, bool on);

    // Focus.
    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* control);
    TWinControl* FocusedControl() const { return FFocusedControl; }
    void FocusControl(TWinControl* control);
    bool SetFocusedControl(TWinControl* control);
    void SetFocus() override;
    void SetWindowFocus();
    bool Active() const { return FActive; }
    void SetActive(bool value);
    void SelectFirst();
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool v) { FKeyPreview = v; }
    // Menus and actions do not exist in this framework: no key is a short-cut.
    virtual bool IsShortCut(uint16_t key, TShiftState shift);
    // A windowed control left the form: forget it as active or focused control.
    void ControlRemoved(TWinControl* control);

    // Life cycle. AfterConstruction completes a form made by CreateForm: it
    // reads the form's stored description (every class between TForm and
    // the form's own class) and runs OnCreate.
    virtual void AfterConstruction();
    void Show();
    void Close();
    // Whether this form was created as the application's main form (the
    // first TForm of CreateForm): it owns no window and carries the button.
    bool CreatingMainForm() const { return FCreatingMainForm; }
    virtual bool CloseQuery();
    // Frees the form once the messages already queued for it are processed.
    void Release();
    void SetVisible(bool v) override;

    // Client size: stored in form descriptions instead of Width/Height.
    int StoredClientWidth() const;
    int StoredClientHeight() const;
    void SetClientWidth(int v);
    void SetClientHeight(int v);
    bool OldCreateOrder() const { return FOldCreateOrder; }
    void SetOldCreateOrder(bool v) { FOldCreateOrder = v; }
    // The density the form's description was made for; a form that does not
    // scale answers the screen's. Writes of 35 or less are ignored.
    int PixelsPerInch() const;
    void SetPixelsPerInch(int v);
    int TextHeight() const { return FTextHeight; }
    void SetTextHeight(int v) { FTextHeight = v; }
    bool Scaled() const { return FScaled; }
    void SetScaled(bool v) { FScaled = v; }
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition v) { FPosition = v; }
    // The window's look and show state: honoured when the window is made
    // and when the form is shown.
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState v);
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle v);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons v);
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle v);
    // Sets the window-state field alone, without showing anything.
    void SetWindowStateField(TWindowState v) { FWindowState = v; }
    // The show command that shows the window in its WindowState.
    int ShowCommand() const;

    void WndProc(TMessage& message) override;
    void GetChildren(const std::function<void(components::TComponent*)>& proc, components::TComponent* root) override;
    // A form class deriving directly from TForm reads its description in the
    // old creation order unless the description says otherwise.
    void ReadState(components::TReader& reader) override;

    TNotifyEvent OnCreate, OnDestroy, OnShow, OnHide, OnActivate, OnDeactivate;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;
    TMonitorDpiChangedEvent OnBeforeMonitorDpiChanged, OnAfterMonitorDpiChanged;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Notification(components::TComponent* component, components::TOperation operation) override;
    bool IsSizeStored() const override { return false; }
    void BoundsChanged() override;
    virtual void DoCreate();
    // An exception from OnCreate: reported, and construction goes on (true);
    // a form that answers false lets it propagate out of its construction.
    virtual bool HandleCreateException();
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& action);
    virtual void Activate();
    virtual void Deactivate();
    // The active control changed (not while loading).
    virtual void ActiveChanged() {}
    void CMDialogKey(TMessage& m);
    void WMDpiChanged(TMessage& m);

public:
    // Scaling to the monitor's density after loading and on density changes.
    void ScaleForCurrentDpi();
    void ScaleForPPIRect(int newPPI, const platform::TRect* suggested);
    void Loaded() override;

private:
    void ApplyClientSize();
    void ApplyRecordedClientSize();
    // Before the window is first shown (form_position.cpp).
    void PlaceByPosition();

    TFormState FFormState;
    TWinControl* FActiveControl = nullptr;
    TWinControl* FFocusedControl = nullptr;
    bool FActive = false;
    bool FKeyPreview = false;
    bool FOldCreateOrder = false;
    int FPixelsPerInch = 96;
    int FTextHeight = 13;
    bool FScaled = true;
    TPosition FPosition = TPosition::poDefaultPosOnly;
    TWindowState FWindowState = TWindowState::wsNormal;
    TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
    TBorderIcons FBorderIcons{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize};
    TFormStyle FFormStyle = TFormStyle::fsNormal;
    int FClientWidth = -1, FClientHeight = -1; // wanted until the window exists
    bool FReleased = false;
    bool FPlaced = false; // placed by Position already
    bool FCreatingMainForm = false;
    // Forms owned by this form's window while it is made again, and whether
    // it was the active window then.
    std::vector<TCustomForm*> FOwnedWhileRecreating;
    bool FReactivate = false;
};

// TForm publishes what a form description stores of a form.
class TForm : public TCustomForm {
    DECLARE_CLASS(TForm, TCustomForm)
public:
    explicit TForm(components::TComponent* owner);

protected:
    void DefineProperties(components::TFiler& filer) override;

private:
    bool IsActiveControlStored() const { return ActiveControl() != nullptr; }
    int ClientWidthValue() const { return StoredClientWidth(); }
    int ClientHeightValue() const { return StoredClientHeight(); }
};

// What the application object provides to forms.
struct TFormHooks {
    // The main form closed with an action other than caNone: end the program.
    std::function<void(TCustomForm*)> MainFormClosed;
    std::function<bool(const TCustomForm*)> IsMainForm;
    // A form's window was activated or deactivated; `other` is the window
    // losing or taking the activation (none when it is no window of ours).
    std::function<void(TCustomForm*, bool active, platform::HWND other)> FormActivation;
    // A key no control or form took as a short-cut, offered to the
    // application (key, key data); true when it took it.
    std::function<bool(WPARAM key, LPARAM keyData)> AppKeyDown;
    // Answers whether the form being constructed is the main form's creation
    // and clears that mark.
    std::function<bool()> TakeCreatingMainForm;
    // Whether the main form carries the program's task-bar button.
    std::function<bool()> MainFormOnTaskBar;
    // The application's hidden window (owner of forms when no main form owns them).
    std::function<platform::HWND()> ApplicationWindow;
    // The font forms with ParentFont take when loaded.
    std::function<TFont*()> DefaultFont;
};
TFormHooks& FormHooks();
// The application's main form, or nullptr.
TCustomForm* FindMainForm();

class TScreen : public components::TComponent {
    DECLARE_CLASS(TScreen, components::TComponent)
public:
    explicit TScreen(components::TComponent* owner);
    ~TScreen() override;

    int CustomFormCount() const { return static_cast<int>(FCustomForms.size()); }
    TCustomForm* CustomForms(int i) const { return FCustomForms.at(static_cast<size_t>(i)); }
    const std::vector<TCustomForm*>& CustomFormList() const { return FCustomForms; }
    int FormCount() const { return static_cast<int>(FForms.size()); }
    TCustomForm* Forms(int i) const { return FForms.at(static_cast<size_t>(i)); }
    // Every form joins CustomForms when it is constructed; a TForm joins Forms too.
    void AddForm(TCustomForm* form, bool isTForm);
    void RemoveForm(TCustomForm* form);

    TWinControl* ActiveControl() const { return FActiveControl; }
    TCustomForm* ActiveCustomForm() const { return FActiveCustomForm; }
    // The active form when it is a TForm.
    TForm* ActiveForm() const { return FActiveForm; }
    // The form that last completed a focus change.
    TCustomForm* LastActiveCustomForm() const { return FLastActiveCustomForm; }
    TCustomForm* FocusedForm() const { return FFocusedForm; }
    int FocusCount() const { return FFocusCount; }
    int PixelsPerInch() const;

private:
    friend class TCustomForm;
    friend class TForm;
    std::vector<TCustomForm*> FCustomForms, FForms;
    TWinControl* FActiveControl = nullptr;
    TCustomForm* FActiveCustomForm = nullptr;
    TForm* FActiveForm = nullptr;
    TCustomForm* FLastActiveCustomForm = nullptr;
    TCustomForm* FFocusedForm = nullptr;
    int FFocusCount = 0;
    int FFinderId = 0;
};

// The process-wide screen object (created and freed by the application layer).
extern TScreen* Screen;

} // namespace controls

DECLARE_ENUM_NAMES(controls::TWindowState, u"wsNormal", u"wsMinimized", u"wsMaximized");
DECLARE_ENUM_NAMES(controls::TFormBorderStyle, u"bsNone", u"bsSingle", u"bsSizeable", u"bsDialog", u"bsToolWindow",
                   u"bsSizeToolWin");
DECLARE_ENUM_NAMES(controls::TBorderIcon, u"biSystemMenu", u"biMinimize", u"biMaximize", u"biHelp");
DECLARE_ENUM_NAMES(controls::TFormStyle, u"fsNormal", u"fsMDIChild", u"fsMDIForm", u"fsStayOnTop");
DECLARE_ENUM_NAMES(controls::TPosition, u"poDesigned", u"poDefault", u"poDefaultPosOnly", u"poDefaultSizeOnly",
                   u"poScreenCenter", u"poDesktopCenter", u"poMainFormCenter", u"poOwnerFormCenter");
