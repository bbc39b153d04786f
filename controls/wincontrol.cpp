/*
 * TWinControl is a control backed by a platform window. It keeps every child control in FControls,
 * in the order used for streaming, and only its windowed children in FTabList, in tab order. It
 * creates its window lazily on first Handle(), then creates its children's windows after its own,
 * and destroys windows children first. HandleMap links each window back to its control: CreateWnd
 * fills it, or ControlWndProc fills it earlier on WM_NCCREATE. ControlWndProc is the procedure of
 * every class registered here and passes each message to the virtual WndProc. Font and colour are
 * copied down to children that have FParentFont or FParentColor set.
 */
#include "controls/control.h"

#include <algorithm>
#include <unordered_map>

#include "core/exception.h"
#include "components/filer.h"
#include "components/reader.h"
#include "components/writer.h"
#include "controls/form.h"
#include "controls/handle_map.h"
#include "platform/syscolors.h"

namespace controls {

using namespace components;
using namespace platform;

namespace {
// The class is registered only once per name. Later controls with the same class name reuse it, so
// the style and procedure of the first registration stay in force.
void RegisterControlClass(const std::u16string& name, uint32_t style, WndProc proc)
{
    if (GetClassInfo(name))
        return;
    WndClass cls;
    cls.Name = name;
    cls.Style = style;
    cls.Proc = std::move(proc);
    RegisterClass(cls);
}
} // namespace

// ---- TWinControl ------------------------------------------------------------------

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

// The child is removed before it is deleted, and RemoveControl clears its FParent. Its own
// destructor then finds no parent and does not try to remove itself again. Children are taken from
// the back until the list is empty. The own window is destroyed last, after every child window is
// gone.
TWinControl::~TWinControl()
{
    // Leave the parent while this is still a windowed control, so the parent's
    // tab list and the form's focus bookkeeping forget it.
    if (Parent())
        Parent()->RemoveControl(this);
    // Child controls go with their parent.
    while (!FControls.empty()) {
        TControl* c = FControls.back();
        RemoveControl(c);
        delete c;
    }
    DestroyHandle();
}

// A windowed child is first appended to the tab list and then moved to the order asked for while
// it had no parent. For example, with two children present and FTabOrderWanted 0, the new child
// goes to the front. If this control already has a window, the child gets its window at once.
void TWinControl::InsertControl(TControl* control)
{
    FControls.push_back(control);
    control->FParent = this;
    if (auto* w = dynamic_cast<TWinControl*>(control)) {
        const int wanted = w->FTabOrderWanted;
        FTabList.push_back(w);
        if (wanted >= 0)
            w->SetTabOrder(wanted);
        if (HandleAllocated())
            w->HandleNeeded();
    }
    // The child's font is replaced by this control's font. FChangingFont is held true only while
    // Assign runs.
    if (control->FParentFont) {
        control->FChangingFont = true;
        control->FFont->Assign(Font());
        control->FChangingFont = false;
    }
    if (control->FParentColor)
        control->FColor = Color();
    control->Invalidate();
}

// The child is invalidated while it is still parented. Its wanted order is reset to -1, so
// TabOrder reports -1 once it has no parent. The parent form is told, so it can drop the control
// from its focus bookkeeping. The child's window is destroyed, because it was created as a child
// of this control's window.
void TWinControl::RemoveControl(TControl* control)
{
    control->Invalidate();
    std::erase(FControls, control);
    if (auto* w = dynamic_cast<TWinControl*>(control)) {
        w->FTabOrderWanted = -1;
        std::erase(FTabList, w);
        if (auto* form = GetParentForm(this))
            form->ControlRemoved(w);
        w->DestroyHandle();
    }
    control->FParent = nullptr;
}

// The walk goes up the parent chain from `control`, so a control counts as containing itself.
bool TWinControl::ContainsControl(const TControl* control) const
{
    for (const TControl* c = control; c; c = c->Parent())
        if (c == this)
            return true;
    return false;
}

// Without a parent this returns the order saved by SetTabOrder, which is -1 when none was set.
// Otherwise it returns the position in the parent's tab list.
int TWinControl::TabOrder() const
{
    if (!Parent())
        return FTabOrderWanted;
    const auto& list = Parent()->FTabList;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Example: with list [A,B,C], calling SetTabOrder(0) on C erases C to give [A,B]. Count is 2, so
// pos is 0 and the list becomes [C,A,B]. A negative value or one above count puts the control
// last.
void TWinControl::SetTabOrder(int v)
{
    if (!Parent()) {
        FTabOrderWanted = v;
        return;
    }
    auto& list = Parent()->FTabList;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end())
        return;
    list.erase(it);
    const int count = static_cast<int>(list.size());
    const int pos = v < 0 || v > count ? count : v;
    list.insert(list.begin() + pos, this);
}

// The list is filled depth first, with each control followed by all its descendants. It is
// appended to and never cleared.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const
{
    for (TWinControl* c : FTabList) {
        list.push_back(c);
        c->GetTabOrderList(list);
    }
}

// The search walks the flattened tab list in a circle, taking at most n steps, so `cur` itself is
// checked last. If `cur` is not in the list, the start is set so the first step lands on the first
// entry going forward or the last going backward. Example: with [A,B,C] and cur=C going forward, i
// becomes (2+1)%3=0, so A is tried first.
TWinControl* TWinControl::FindNextControl(TWinControl* cur, bool goForward, bool checkTabStop, bool checkParent) const
{
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty())
        return nullptr;
    const int n = static_cast<int>(list.size());
    int start;
    auto it = std::find(list.begin(), list.end(), cur);
    if (it == list.end())
        start = goForward ? n - 1 : 0;
    else
        start = static_cast<int>(it - list.begin());
    int i = start;
    for (int step = 0; step < n; ++step) {
        i = goForward ? (i + 1) % n : (i + n - 1) % n;
        TWinControl* c = list[static_cast<size_t>(i)];
        if (c->CanFocus() && (!checkTabStop || c->TabStop()) && (!checkParent || c->Parent() == this))
            return c;
    }
    return nullptr;
}

// Parent checking is the opposite of tab-stop checking. When tab stops are ignored, only direct
// children of this control are chosen.
void TWinControl::SelectNext(TWinControl* cur, bool goForward, bool checkTabStop)
{
    // With nowhere to go the key still counts as handled by the caller.
    if (TWinControl* next = FindNextControl(cur, goForward, checkTabStop, !checkTabStop))
        next->SetFocus();
}

// Every control from this one up to, but not including, its form must be visible and enabled. A
// control with no parent form can never take focus.
bool TWinControl::CanFocus() const
{
    TCustomForm* form = GetParentForm(this);
    if (!form)
        return false;
    // The form's own visibility is not asked: a form is hidden while it loads
    // and while OnCreate runs, and may name its active control then.
    for (const TControl* c = this; c; c = c->Parent()) {
        if (c == form)
            return true;
        if (!c->Visible() || !c->Enabled())
            return false;
    }
    return false;
}

// A control without a window reports false, and no window is created to answer.
bool TWinControl::Focused() const { return HandleAllocated() && GetFocus() == FHandle; }

// Focus goes through the form when there is one, so the form's active-control bookkeeping stays
// right. A parented control without a form focuses its window directly, creating the window if
// needed. A control with neither does nothing.
void TWinControl::SetFocus()
{
    if (TCustomForm* form = GetParentForm(this))
        form->FocusControl(this);
    else if (Parent())
        platform::SetFocus(Handle());
}

HWND TWinControl::Handle()
{
    if (!FHandle)
        CreateHandle();
    return FHandle;
}

// Child windows are created after this one because each child uses this window as its parent. The
// loop runs over a copy, so controls added or removed while windows are created cannot break it.
void TWinControl::CreateHandle()
{
    if (FHandle)
        return;
    CreateWnd();
    for (TControl* c : std::vector<TControl*>(FControls))
        if (auto* w = dynamic_cast<TWinControl*>(c))
            w->HandleNeeded();
}

// WS_CHILD is always set, so a parent window is required. Parent()->Handle() creates the parent's
// window first if it has none yet.
void TWinControl::CreateParams(TCreateParams& p)
{
    p.Caption = Text();
    p.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (Visible())
        p.Style |= WS_VISIBLE;
    if (!Enabled())
        p.Style |= WS_DISABLED;
    if (TabStop())
        p.Style |= WS_TABSTOP;
    p.X = FLeft;
    p.Y = FTop;
    p.Width = FWidth;
    p.Height = FHeight;
    if (Parent())
        p.WndParent = Parent()->Handle();
    p.WinClassName = ClassName();
    p.WindowClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
}

// The control itself is passed as the creation parameter. That lets ControlWndProc attach it on
// WM_NCCREATE, before CreateWindowEx returns. If creation fails, any mapping made then is removed
// and FHandle is cleared before raising.
void TWinControl::CreateWnd()
{
    TCreateParams p;
    CreateParams(p);
    if ((p.Style & WS_CHILD) && !p.WndParent)
        core::Raise<core::EInvalidOperation>("Control '{}' has no parent window", core::ToUtf8(Name()));
    RegisterControlClass(p.WinClassName, p.WindowClassStyle, &TWinControl::ControlWndProc);
    const HWND h = CreateWindowEx(p.ExStyle, p.WinClassName, p.Caption, p.Style, p.X, p.Y, p.Width, p.Height,
                                  p.WndParent, 0, this);
    if (!h) {
        if (FHandle)
            HandleMap().erase(FHandle.Id());
        FHandle = HWND();
        core::Raise<core::EInvalidOperation>("Error creating window");
    }
    FHandle = h;
    HandleMap()[h.Id()] = this;
}

// The mapping and FHandle are cleared before DestroyWindow. Messages sent during destruction then
// reach DefWindowProc, and the WM_NCDESTROY cleanup in ControlWndProc does not apply.
void TWinControl::DestroyWnd()
{
    const HWND h = FHandle;
    HandleMap().erase(h.Id());
    FHandle = HWND();
    platform::DestroyWindow(h);
}

// FDestroyingHandle prevents the method from running again within itself. Child windows are
// destroyed before this one.
void TWinControl::DestroyHandle()
{
    if (!FHandle || FDestroyingHandle)
        return;
    FDestroyingHandle = true;
    for (TControl* c : std::vector<TControl*>(FControls))
        if (auto* w = dynamic_cast<TWinControl*>(c))
            w->DestroyHandle();
    DestroyWnd();
    FDestroyingHandle = false;
}

// Only a control that already has a window gets a new one. The new window is built from fresh
// CreateParams.
void TWinControl::RecreateWnd()
{
    if (!FHandle)
        return;
    DestroyHandle();
    HandleNeeded();
}

void TWinControl::UpdateShowing()
{
    if (FHandle)
        ShowWindow(FHandle, Visible() ? SW_SHOW : SW_HIDE);
}

// The window is moved to the stored fields, not to the raw arguments.
void TWinControl::SetBounds(int left, int top, int width, int height)
{
    TControl::SetBounds(left, top, width, height);
    if (FHandle)
        MoveWindow(FHandle, FLeft, FTop, FWidth, FHeight, true);
}

// Without a window, the size is taken from the stored fields: width 100 and height 50 give
// {0,0,100,50}.
TRect TWinControl::ClientRect() const
{
    if (FHandle)
        return GetClientRect(FHandle);
    return {0, 0, FWidth, FHeight};
}

TPoint TWinControl::ClientOrigin() const
{
    if (FHandle)
        return platform::ClientToScreen(FHandle, {0, 0});
    return TControl::ClientOrigin();
}

void TWinControl::Invalidate()
{
    if (FHandle)
        InvalidateRect(FHandle, nullptr, true);
}

void TWinControl::Update()
{
    if (FHandle)
        UpdateWindow(FHandle);
}

// Only children that follow the parent font are updated. The flag is held true only while the font
// is assigned.
void TWinControl::FontChanged()
{
    TControl::FontChanged();
    for (TControl* c : FControls)
        if (c->FParentFont) {
            c->FChangingFont = true;
            c->FFont->Assign(Font());
            c->FChangingFont = false;
        }
}

// Each following child's ColorChanged is called explicitly, so the colour passes further down to
// its own children.
void TWinControl::ColorChanged()
{
    TControl::ColorChanged();
    for (TControl* c : FControls)
        if (c->FParentColor) {
            c->FColor = Color();
            c->ColorChanged();
        }
}

void TWinControl::TextChanged()
{
    if (FHandle)
        SetWindowText(FHandle, Text());
}

void TWinControl::EnabledChanged()
{
    if (FHandle)
        EnableWindow(FHandle, Enabled());
    TControl::EnabledChanged();
}

// Only children owned by `root` are reported. Controls owned by another component are left out.
void TWinControl::GetChildren(const std::function<void(TComponent*)>& proc, TComponent* root)
{
    for (TControl* c : FControls)
        if (c->Owner() == root)
            proc(c);
}

// The position is clamped after the child is removed. For example, 5 controls with order 10 leave
// 4, and the child goes last at index 4.
void TWinControl::SetChildOrder(TComponent* child, int order)
{
    auto* c = dynamic_cast<TControl*>(child);
    auto it = std::find(FControls.begin(), FControls.end(), c);
    if (it == FControls.end())
        return;
    FControls.erase(it);
    order = std::clamp(order, 0, static_cast<int>(FControls.size()));
    FControls.insert(FControls.begin() + order, c);
}

void TWinControl::PaintWindow(DeviceContext& dc) { dc.FillSolidRect(ClientRect(), ColorToRGB(Color())); }

// EndPaint runs on both paths, so the paint is always ended before an exception passes on.
void TWinControl::WMPaint(TMessage&)
{
    PAINTSTRUCT ps;
    BeginPaint(FHandle, ps);
    // BeginPaint validated the update region: a painter that throws is
    // reported once, not on every following paint message.
    try {
        if (ps.Context)
            PaintWindow(*ps.Context);
    } catch (...) {
        EndPaint(FHandle, ps);
        throw;
    }
    EndPaint(FHandle, ps);
}

// The form may refuse the focus change. In that case the default handling is skipped.
void TWinControl::WMSetFocus(TMessage& m)
{
    if (TCustomForm* form = GetParentForm(this))
        if (!form->SetFocusedControl(this))
            return;
    DefaultHandler(m);
}

void TWinControl::WndProc(TMessage& m)
{
    switch (m.Msg) {
    case WM_PAINT: WMPaint(m); return;
    // Erasing is reported as done. WMPaint fills the whole client area itself.
    case WM_ERASEBKGND: m.Result = 1; return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: CNKeyDown(m); return;
    case CN_CHAR: CNChar(m); return;
    case CN_KEYUP:
    case CN_BASE + WM_SYSKEYUP:
    case CN_SYSCHAR: m.Result = 0; return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (!DoKeyDown(m))
            DefaultHandler(m);
        UpdateUIState(static_cast<uint16_t>(m.WParam));
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (!DoKeyUp(m))
            DefaultHandler(m);
        return;
    case WM_CHAR:
        if (!DoKeyPress(m))
            DefaultHandler(m);
        return;
    case WM_SETFOCUS: WMSetFocus(m); return;
    case WM_KILLFOCUS:
        if (FControlState.Contains(TControlStateItem::csFocusing))
            return;
        DefaultHandler(m);
        return;
    case CM_ENTER: DoEnter(); return;
    case CM_EXIT: DoExit(); return;
    // The key is passed on up the parent chain, one parent at a time.
    case CM_CHILDKEY:
        if (Parent())
            m.Result = Parent()->Perform(CM_CHILDKEY, m.WParam, m.LParam);
        return;
    case CM_WANTSPECIALKEY: m.Result = 0; return;
    case CM_RECREATEWND: RecreateWnd(); return;
    case CM_DIALOGKEY:
    // Each child is offered the key in turn, and the first nonzero answer ends the search. The
    // loop runs over a copy in case a handler changes the children.
    case CM_DIALOGCHAR:
        for (TControl* c : std::vector<TControl*>(FControls)) {
            m.Result = c->Perform(m.Msg, m.WParam, m.LParam);
            if (m.Result != 0)
                return;
        }
        return;
    case WM_SIZE:
    case WM_MOVE:
        // The screen rectangle of the window is mapped into the parent's client coordinates.
        // TControl::SetBounds is called so the stored bounds follow the window without moving it
        // again.
        if (FHandle) {
            const TRect r = MapWindowRect(HWND(), Parent() && Parent()->HandleAllocated() ? Parent()->Handle() : HWND(),
                                          GetWindowRect(FHandle));
            TControl::SetBounds(r.Left, r.Top, r.Width(), r.Height());
        }
        DefaultHandler(m);
        return;
    default: TControl::WndProc(m);
    }
}

// Without a window, m.Result is left as it was.
void TWinControl::DefaultHandler(TMessage& m)
{
    if (FHandle)
        m.Result = DefWindowProc(FHandle, m.Msg, m.WParam, m.LParam);
}

// Every control window's procedure: finds the control (attaching it while the
// window is being created) and guards its WndProc: an exception is reported
// and never crosses into the platform.
LRESULT TWinControl::ControlWndProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    TWinControl* c = FindControl(h);
    // Messages can arrive before CreateWindowEx returns. On WM_NCCREATE the control comes from the
    // creation parameters and is mapped at once.
    if (!c && msg == WM_NCCREATE) {
        const auto* cs = reinterpret_cast<const CREATESTRUCT*>(l);
        c = static_cast<TWinControl*>(cs->CreateParams);
        if (c) {
            HandleMap()[h.Id()] = c;
            c->FHandle = h;
        }
    }
    if (!c)
        return DefWindowProc(h, msg, w, l);
    TMessage m{msg, w, l, 0};
    try {
        c->WndProc(m);
    } catch (...) {
        HandleControlException(c);
    }
    // A window destroyed by the platform (with its owner or parent), not by
    // the control: the control forgets it and makes a new one when needed.
    if (msg == WM_NCDESTROY && c->FHandle == h) {
        HandleMap().erase(h.Id());
        c->FHandle = HWND();
    }
    return m.Result;
}

// DesignSize is written only when one was read. Reading it also sets sfDesignSize in the scaling
// flags.
void TWinControl::DefineProperties(TFiler& filer)
{
    TControl::DefineProperties(filer);
    // Two integers, width and height; written back only when one was read.
    filer.DefineProperty(
        u"DesignSize",
        [this](TReader& r) {
            r.ReadListBegin();
            const int x = r.ReadInteger();
            const int y = r.ReadInteger();
            r.ReadListEnd();
            FDesignSize = {x, y};
            FHasDesignSize = true;
            FScalingFlags.Include(TScalingFlag::sfDesignSize);
        },
        [this](TWriter& w) {
            w.WriteListBegin();
            w.WriteInteger(FDesignSize.X);
            w.WriteInteger(FDesignSize.Y);
            w.WriteListEnd();
        },
        FHasDesignSize);
}

} // namespace controls
