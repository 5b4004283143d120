/*
 * Joins each CWnd to a message target, which gives it its handle, and to Qt widgets that are
 * touched on the GUI thread. A registry under one lock turns handles into windows. SendTo picks a
 * route by the window's owner thread: a direct call, RunOnGui, or a posted ticket the sender waits
 * for. Sent and posted messages meet in Deliver, which runs WindowProc: first the control that
 * made the request, then the message maps, then DefWindowProc. Going away keeps a strict order:
 * close to sends, destroy children, WM_DESTROY, unregister, free the target, delete the widgets.
 */
#include "platform/ui/wnd.h"

#include "platform/os/event.h"
#include "platform/os/thread.h"
#include "platform/ui/application.h"
#include "platform/ui/control_site.h"
#include "platform/ui/desktop.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/menu.h"
#include "platform/ui/window_internal.h"
#include "platform/ui/window_widget.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>

namespace platform::ui::detail {
namespace {

// Guards both Registry() and Pending(). It is not recursive, so code holding it must not call
// FindWindow, ChildrenOf or another function here that takes it. Like both maps it is never freed,
// so windows destroyed during static destruction can still use it.
std::mutex& RegistryLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// Ordered by handle, which is the order windows were made in.
std::map<WindowHandle, CWnd*>& Registry() {
    static auto* windows = new std::map<WindowHandle, CWnd*>;
    return *windows;
}

// In the order the windows were made.
void SortByOrder(std::vector<CWnd*>& windows) {
    // Orders are handles shifted left by 16, or a replaced item's order plus 1. Handles 5 and 6
    // give 327680 and 393216; a window that replaces the first gets 327681 and so stays between
    // them.
    std::stable_sort(windows.begin(), windows.end(),
                     [](CWnd* a, CWnd* b) { return WindowAccess::Order(*a) < WindowAccess::Order(*b); });
}

// A SendMessage waiting on another thread's loop. The ticket travels in the
// posted message; when the message is handled, or dropped because the window
// went away, the ticket is freed and the sender released. A call not started
// yet may instead be answered (with 0) when its window starts to go.
struct SentCallState {
    // Whoever turns this true first owns the answer; the other side must leave the call alone.
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    Event finished{true, false};
    // Written before `done` is set and read after it. It stays 0 when the call was never run.
    LRESULT result = 0;

    // True for the one who may answer: the window's thread or the window's going.
    bool Claim() { return !started.exchange(true); }
    // Serves both ways of waiting: the GUI thread polls `done`, other threads block on `finished`.
    // It may run twice, from CloseToSends and then from the ticket's destructor; the second
    // changes nothing.
    void Release() {
        done = true;
        finished.Set();
    }
};

class SentCallTicket {
public:
    SentCallTicket(std::shared_ptr<SentCallState> state, UINT message, WPARAM wParam, LPARAM lParam)
        : m_state(std::move(state)), m_message(message), m_wParam(wParam), m_lParam(lParam) {}
    ~SentCallTicket() { m_state->Release(); }
    // A copy's destructor would release the sender while the call is still to run.
    SentCallTicket(const SentCallTicket&) = delete;
    SentCallTicket& operator=(const SentCallTicket&) = delete;

    // Does nothing when the window's going claimed the call first: the sender has then returned,
    // and what wParam and lParam point to may no longer exist.
    void Run(CWnd& window) const {
        if (m_state->Claim())
            m_state->result = WindowAccess::Deliver(window, m_message, m_wParam, m_lParam);
    }

private:
    std::shared_ptr<SentCallState> m_state;
    UINT m_message;
    WPARAM m_wParam;
    LPARAM m_lParam;
};

// The calls sent to windows of other threads and not answered yet, under the
// registry's lock. A window that starts to go answers them and takes no
// more: its thread no longer takes the window's messages until it is gone,
// and may take none for long after, while the sender may be the GUI thread
// in a paint, which the going window's own window work then waits for.
struct PendingSends {
    // Stays set until UnregisterWindow erases the entry.
    bool closed = false;
    // Weak, so the list keeps no state alive once the sender and the ticket have let go of it.
    std::vector<std::weak_ptr<SentCallState>> calls;
};

std::unordered_map<WindowHandle, PendingSends>& Pending() {
    static auto* pending = new std::unordered_map<WindowHandle, PendingSends>;
    return *pending;
}

// Gives 0 for an unknown handle. The target is read under the lock, which works because
// DestroyWindow unregisters the window before it frees the target.
DWORD OwnerOf(WindowHandle handle) {
    std::lock_guard lock(RegistryLock());
    const auto found = Registry().find(handle);
    return found == Registry().end() ? 0 : WindowAccess::OwnerThread(*found->second);
}

// False when the window is gone or going: there is no one to answer.
bool AwaitAnswer(WindowHandle handle, const std::shared_ptr<SentCallState>& state) {
    // Check and entry happen under one hold of the lock, so a call is either refused here or in
    // the list CloseToSends takes.
    std::lock_guard lock(RegistryLock());
    if (!Registry().contains(handle))
        return false;
    // This may create the entry, hence the registry check before it: an entry for a window already
    // gone would not be erased by its going.
    PendingSends& sends = Pending()[handle];
    if (sends.closed)
        return false;
    // Clears out calls already answered, so the list does not grow with each send.
    std::erase_if(sends.calls, [](const std::weak_ptr<SentCallState>& call) {
        const auto live = call.lock();
        return live == nullptr || live->done;
    });
    sends.calls.push_back(state);
    return true;
}

void CloseToSends(WindowHandle handle) {
    std::vector<std::weak_ptr<SentCallState>> calls;
    {
        // The lock covers only closing and taking the list; the senders are released after it is
        // let go.
        std::lock_guard lock(RegistryLock());
        PendingSends& sends = Pending()[handle];
        sends.closed = true;
        calls = std::move(sends.calls);
    }
    // One already running on the window's thread is let finish: its sender
    // lent it data (a paint's device context).
    for (const auto& call : calls)
        if (const auto live = call.lock(); live != nullptr && live->Claim())
            live->Release();
}

// One handler per thread: setting it affects the calling thread alone.
ThreadMessageHandler& TheThreadMessageHandler() {
    thread_local ThreadMessageHandler handler;
    return handler;
}

} // namespace

// A sent call carries its real message in the payload, so the numbers in `message` itself are not
// delivered. The sender is released when the last reference to the ticket goes, not at the end of
// Run.
void WindowTarget::OnMessage(const Message& message) {
    if (message.message == kSentCallMessage) {
        if (const auto* ticket = std::any_cast<std::shared_ptr<SentCallTicket>>(&message.payload))
            (*ticket)->Run(m_window);
        return;
    }
    WindowAccess::Deliver(m_window, message.message, message.wParam, message.lParam);
}

void RegisterWindow(WindowHandle handle, CWnd* window) {
    std::lock_guard lock(RegistryLock());
    Registry()[handle] = window;
}

// Both entries go under one hold of the lock, so AwaitAnswer cannot add a call for the handle in
// between.
void UnregisterWindow(WindowHandle handle) {
    std::lock_guard lock(RegistryLock());
    Registry().erase(handle);
    Pending().erase(handle);
}

// The lock is let go before the caller uses the pointer. A caller on another thread than the
// window's must make sure by other means that the window is not destroyed meanwhile.
CWnd* FindWindow(WindowHandle handle) {
    std::lock_guard lock(RegistryLock());
    const auto found = Registry().find(handle);
    return found == Registry().end() ? nullptr : found->second;
}

// Goes by m_parent alone, so owned top-level windows count as children too, and a null parent
// gives the windows without one.
std::vector<CWnd*> ChildrenOf(const CWnd* parent) {
    // Sorted under the lock: a top-level window of another thread may be
    // destroyed as soon as the lock is let go.
    std::lock_guard lock(RegistryLock());
    std::vector<CWnd*> children;
    for (const auto& [handle, window] : Registry())
        if (WindowAccess::Parent(*window) == parent)
            children.push_back(window);
    SortByOrder(children);
    return children;
}

std::vector<CWnd*> WindowsInTreeOrder() {
    std::lock_guard lock(RegistryLock());
    // Windows without a parent are collected under the null key, where the walk starts.
    std::unordered_map<const CWnd*, std::vector<CWnd*>> childrenOf;
    for (const auto& [handle, window] : Registry())
        childrenOf[WindowAccess::Parent(*window)].push_back(window);
    for (auto& [parent, children] : childrenOf)
        SortByOrder(children);
    std::vector<CWnd*> windows;
    windows.reserve(Registry().size());
    // Takes itself as a parameter because a lambda cannot name itself. A whole subtree is added
    // before the next sibling: A with children A1 and A2, then B, gives A, A1, A2, B.
    const auto addWithChildren = [&](const auto& self, const CWnd* parent) -> void {
        const auto children = childrenOf.find(parent);
        if (children == childrenOf.end())
            return;
        for (CWnd* child : children->second) {
            windows.push_back(child);
            self(self, child);
        }
    };
    addWithChildren(addWithChildren, nullptr);
    return windows;
}

// Climbs through GetParent, so it goes on from a top-level window to its owner. The first window
// to return true ends the walk and the message is not dispatched.
bool WalkPreTranslate(MSG& msg) {
    for (CWnd* window = CWnd::FromHandle(msg.hwnd); window != nullptr; window = window->GetParent())
        if (window->PreTranslateMessage(&msg))
            return true;
    return false;
}

void DispatchWithPreTranslate(const Message& message) {
    // A message without a window belongs to the thread; with no handler set it is dropped.
    if (message.window == 0) {
        if (const ThreadMessageHandler& handler = TheThreadMessageHandler())
            handler(message);
        return;
    }
    // The walk gets a copy: a change one window makes to it is seen by the parents after it, but
    // `message` is dispatched as it came.
    MSG msg{ToHwnd(message.window), message.message, message.wParam, message.lParam};
    // Sent calls skip pre-translation. If a window swallowed one, its ticket would be freed unrun
    // and the sender would get 0.
    if (message.message == kSentCallMessage || !WalkPreTranslate(msg))
        DispatchMessage(message);
}

// Returns 0 when the window is missing, is going, or cannot be posted to, which a caller cannot
// tell from a handler's own 0.
LRESULT SendTo(WindowHandle handle, UINT message, WPARAM wParam, LPARAM lParam) {
    const DWORD owner = OwnerOf(handle);
    if (owner == 0)
        return 0;
    // Looks the handle up again when it runs, since the window may have gone after its owner was
    // read.
    const auto call = [&] {
        CWnd* window = FindWindow(handle);
        return window == nullptr ? LRESULT{0} : WindowAccess::Deliver(*window, message, wParam, lParam);
    };
    if (owner == CurrentThreadId())
        return call();
    // Windows of the GUI thread need no ticket; `result` is a local captured by reference, so
    // RunOnGui must finish the call before it returns.
    if (owner == GuiThreadId()) {
        LRESULT result = 0;
        RunOnGui([&] { result = call(); });
        return result;
    }
    auto state = std::make_shared<SentCallState>();
    // The call is listed before it is posted, so a window that starts to go at any moment after
    // that can still answer it.
    if (!AwaitAnswer(handle, state) ||
        !PostMessage(handle, kSentCallMessage, 0, 0,
                     std::make_shared<SentCallTicket>(state, message, wParam, lParam)))
        return 0;
    // The GUI thread must not simply block: the window's thread may itself need RunOnGui while
    // handling the message, and each would wait for the other.
    if (IsGuiThread())
        RunNestedLoopUntil([&] { return state->done.load(); }, true);
    else
        state->finished.Wait(INFINITE);
    return state->result;
}

} // namespace platform::ui::detail

void platform::ui::SetThreadMessageHandler(ThreadMessageHandler handler) {
    detail::TheThreadMessageHandler() = std::move(handler);
}

using namespace platform::ui;
using namespace platform::ui::detail;

CWnd::CWnd() = default;

// The flag is cleared first, so a Deliver still on the stack knows not to touch the members.
// Derived parts are already gone here, so virtual calls made during this DestroyWindow reach
// CWnd's own versions; a derived class that needs its handlers must destroy the window earlier.
CWnd::~CWnd() {
    *m_alive = false;
    ReleaseControlSite(this);
    if (m_hWnd != nullptr)
        CWnd::DestroyWindow();
}

CWnd* CWnd::FromHandle(HWND hwnd) {
    return hwnd == nullptr ? nullptr : FindWindow(ToHandle(hwnd));
}

BOOL CWnd::Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                  UINT id) {
    return CreateEx(0, className, windowName, style, rect, parent, id);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                    CWnd* parent, UINT id) {
    // One CWnd holds one window at a time, and widgets cannot exist before the QApplication.
    if (m_hWnd != nullptr || QApplication::instance() == nullptr)
        return FALSE;
    m_target = std::make_unique<WindowTarget>(*this);
    m_hWnd = ToHwnd(m_target->Handle());
    m_parent = parent;
    m_id = static_cast<int>(id);
    m_style = style;
    m_exStyle = exStyle;
    m_className = className == nullptr ? CString() : CString(className);
    // Nonzero when SubclassDlgItem has already given the window its place. The shift leaves room
    // between two handles for such orders.
    if (m_order == 0)
        m_order = static_cast<std::uint64_t>(ToHandle(m_hWnd)) << 16;
    // The parent and order are set before this, because other threads can read them through the
    // registry from here on.
    RegisterWindow(m_target->Handle(), this);
    const QString caption = windowName == nullptr ? QString() : QString::fromUtf16(windowName);
    const CRect place(rect);
    RunOnGui([&] {
        // WS_CHILD without a parent still gets a frame of its own, as there is no widget to put it
        // in.
        const bool child = parent != nullptr && (style & WS_CHILD) != 0;
        if (child) {
            m_widget = MakeWidget(parent->m_widget);
            if (m_widget == nullptr)
                m_widget = new WindowWidget(m_hWnd, parent->m_widget);
            // A child has no separate frame: both pointers name one widget, so code that moves or
            // shows m_frame works for either kind.
            m_frame = m_widget;
            m_frame->setGeometry(place.left, place.top, place.Width(), ShownHeight(place.Height()));
            // Nothing in a window that never takes the focus takes it.
            if ((GetTopLevelParent()->m_exStyle & WS_EX_NOACTIVATE) != 0)
                m_widget->setFocusPolicy(Qt::NoFocus);
        } else {
            // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so all its bits must be compared;
            // a plain bit test would give a caption to a window with only a border.
            const bool hasCaption = (style & WS_CAPTION) == WS_CAPTION;
            // The dialog frame is tested first and wins when both bits are set, as in a window
            // with a caption.
            const int border = (style & WS_DLGFRAME) != 0 ? kDialogFrameWidth
                               : (style & WS_BORDER) != 0 ? kBorderWidth
                                                          : 0;
            auto* frame = new FrameWidget(hasCaption, border, TopLevelParent(),
                                          (exStyle & WS_EX_CAPTIONOKBTN) != 0 ? m_hWnd : nullptr);
            MakeScreenWindow(frame, (exStyle & WS_EX_NOACTIVATE) == 0);
            SetTopmost(frame, (exStyle & WS_EX_TOPMOST) != 0);
            frame->SetCaption(caption);
            m_frame = frame;
            m_widget = MakeWidget(frame);
            if (m_widget == nullptr)
                m_widget = new WindowWidget(m_hWnd, frame);
            frame->setGeometry(place.left, place.top, place.Width(), place.Height());
            // The client is placed relative to the frame, hence the origin 0, 0. With a border of
            // 3 and a caption of 18, say, a 200 by 100 frame has its client at 3, 21, sized 194 by
            // 76.
            m_widget->setGeometry(frame->ClientGeometry(QRect(0, 0, place.Width(), place.Height())));
            // Shown inside a frame still hidden, so from here the frame's visibility alone decides
            // whether the window is seen.
            m_widget->show();
            if ((exStyle & WS_EX_NOACTIVATE) != 0)
                frame->setFocusPolicy(Qt::NoFocus);
        }
        // Set on both widgets, so the window can be found from the client as well as from the
        // frame.
        m_widget->setProperty(kHwndProperty, QVariant::fromValue<quint32>(ToHandle(m_hWnd)));
        m_frame->setProperty(kHwndProperty, QVariant::fromValue<quint32>(ToHandle(m_hWnd)));
        ShowEnabled();
        m_frame->setVisible((style & WS_VISIBLE) != 0);
        if (!child && (style & WS_VISIBLE) != 0)
            RestackTopLevels(m_frame, (exStyle & WS_EX_NOACTIVATE) == 0);
    });
    // The window text also goes to what the widget shows.
    m_creating = true;
    // Goes straight to the default handling, past the class's handlers. While m_creating is set
    // NotifyParent stays silent, so the parent gets no notification for the first text.
    DefWindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(windowName == nullptr ? u"" : windowName));
    m_creating = false;
    PreSubclassWindow();
    // Comes when the widgets and text are in place. Both parameters are 0, so a handler has no
    // creation data to read, and its result is not used.
    Deliver(WM_CREATE, 0, 0, nullptr);
    ApplyCtlColor();
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    // Makes a second call harmless, as when the destructor follows an explicit DestroyWindow.
    if (m_hWnd == nullptr)
        return FALSE;
    CloseToSends(ToHandle(m_hWnd));
    // Walks a snapshot, since each child removes itself from the registry. Owned windows go too,
    // and a WM_DESTROY handler of this window finds them all gone.
    for (CWnd* child : ChildrenOf(this))
        child->DestroyWindow();
    // The handle, registry entry and widgets still exist here, so the handler can use the window.
    Deliver(WM_DESTROY, 0, 0, nullptr);
    // Must come before the target is reset: OwnerOf reads the target of registered windows from
    // other threads.
    UnregisterWindow(ToHandle(m_hWnd));
    // Kills this window's timers; its queued messages are dropped (and their
    // data freed) when its thread comes to them.
    m_target.reset();
    // The deletion gets its own copy of the pointer, as it may happen after the members are
    // cleared or the CWnd itself is gone.
    QWidget* frame = m_frame;
    // Later, since the window may be going away inside its own widget's event.
    RunOnGui([frame] { DeleteWidgetLater(frame); });
    m_widget = nullptr;
    m_frame = nullptr;
    m_hWnd = nullptr;
    // Last, because an override may delete the object; no member may be touched after it.
    PostNcDestroy();
    return TRUE;
}

// Does not attach to the existing control but replaces it: the item's place, text, class and
// styles are read, the item is destroyed, and this object creates a window with the same values.
BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    CWnd* item = parent == nullptr ? nullptr : parent->GetDlgItem(static_cast<int>(id));
    // True if this object already is that item; false if there is no such item or this object has
    // another window.
    if (item == nullptr || item == this || m_hWnd != nullptr)
        return item == this;
    CRect place;
    // The rectangle comes in screen coordinates, while CreateEx places a child in its parent's
    // client area.
    item->GetWindowRect(&place);
    parent->ScreenToClient(&place);
    const CString text = item->QueryText();
    const CString className = item->m_className;
    const DWORD style = item->m_style;
    const DWORD exStyle = item->m_exStyle;
    // Just after the item, before any later sibling.
    m_order = item->m_order + 1;
    item->DestroyWindow();
    if (!CreateEx(exStyle, className, text, style, place, parent, id))
        return FALSE;
    // Qt puts a new widget on top of its siblings and at the end of the tab chain, so both places
    // are set again. With A, B, C and B replaced, `at` is 1: the tab order goes from A to B, and B
    // is stacked under C.
    const std::vector<CWnd*> siblings = ChildrenOf(parent);
    const auto at = std::find(siblings.begin(), siblings.end(), this) - siblings.begin();
    RunOnGui([&] {
        if (at > 0)
            QWidget::setTabOrder(siblings[at - 1]->m_frame, m_frame);
        if (at + 1 < static_cast<std::ptrdiff_t>(siblings.size()))
            m_frame->stackUnder(siblings[at + 1]->m_frame);
    });
    return TRUE;
}

BOOL CWnd::IsWindow() const {
    return m_hWnd != nullptr;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return m_hWnd == nullptr ? 0 : SendTo(ToHandle(m_hWnd), message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Qualified, as the member of the same name hides the free function.
    return m_hWnd != nullptr && platform::PostMessage(ToHandle(m_hWnd), message, wParam, lParam);
}

// The third parameter is ignored, so no callback is run, and the id is cut to a UINT.
UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void*) {
    return m_hWnd == nullptr ? 0 : platform::SetTimer(ToHandle(m_hWnd), static_cast<UINT>(id), elapse);
}

BOOL CWnd::KillTimer(UINT_PTR id) {
    return m_hWnd != nullptr && platform::KillTimer(ToHandle(m_hWnd), static_cast<UINT>(id));
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefaultFor(message, wParam, lParam);
    return result;
}

// Notes that the default was reached only for the message being delivered; a handler that passes
// some other message on does not count.
LRESULT CWnd::DefaultFor(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_current != nullptr && m_current->message == message)
        m_current->defaultReached = true;
    return DefWindowProc(message, wParam, lParam);
}

// Repeats the message with the parameters it arrived with, whatever the handler did to its own
// copies. Outside a delivery there is nothing to repeat.
LRESULT CWnd::Default() {
    if (m_current == nullptr)
        return 0;
    return DefaultFor(m_current->message, m_current->wParam, m_current->lParam);
}

// Deliveries nest: a handler may send its own window another message, so the outer one is put back
// afterwards.
LRESULT CWnd::Deliver(UINT message, WPARAM wParam, LPARAM lParam, bool* defaultReached) {
    CurrentMessage current{message, wParam, lParam, false};
    CurrentMessage* outer = m_current;
    m_current = &current;
    // A handler may delete the window. This copy keeps the flag readable then, and m_current is
    // restored only if the object still exists.
    const std::shared_ptr<bool> alive = m_alive;
    const LRESULT result = WindowProc(message, wParam, lParam);
    if (*alive)
        m_current = outer;
    if (defaultReached != nullptr)
        *defaultReached = current.defaultReached;
    return result;
}

// The control that made a request gets it before this window's own map; it passes the request on
// by returning false.
bool CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (CWnd* control = RequestingControl(message, wParam, lParam);
        control != nullptr && control->OnChildNotify(message, wParam, lParam, result))
        return true;
    return FindInMap(message, wParam, lParam, result);
}

CWnd* CWnd::RequestingControl(UINT message, WPARAM, LPARAM lParam) const {
    // Each message names its control elsewhere. A WM_COMMAND with lParam 0, as from a menu, names
    // none. WM_MEASUREITEM carries no window handle, so its control is found by id, except for
    // menu items.
    HWND from = nullptr;
    if (message == WM_COMMAND || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC))
        from = reinterpret_cast<HWND>(lParam);
    else if (message == WM_NOTIFY && lParam != 0)
        from = reinterpret_cast<const NMHDR*>(lParam)->hwndFrom;
    else if (message == WM_DRAWITEM && lParam != 0)
        from = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
    else if (message == WM_MEASUREITEM && lParam != 0 &&
             reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlType != ODT_MENU)
        return GetDlgItem(static_cast<int>(reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlID));
    CWnd* control = FromHandle(from);
    // Only this window's direct children get their requests back.
    return control != nullptr && control->m_parent == this ? control : nullptr;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
        // The raised number lets a control's map tell its own notifications from those its
        // children send it.
        return FindInMap(WM_REFLECT_BASE + message, wParam, lParam, result);
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
        // The base DrawItem and MeasureItem set this flag, so a class that overrides neither, or
        // whose override calls the base, leaves the item to the parent.
        m_itemLeft = false;
        if (message == WM_DRAWITEM)
            DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        else
            MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
        *result = TRUE;
        return !m_itemLeft;
    // A WM_CTLCOLOREDIT request, for example, reaches the map as the reflected WM_CTLCOLOR with
    // lParam 1, its distance from WM_CTLCOLORMSGBOX.
    default:
        // The colour requests, one reflected message with the kind in lParam.
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC)
            return FindInMap(WM_REFLECT_BASE + WM_CTLCOLOR, wParam, message - WM_CTLCOLORMSGBOX, result);
        return FALSE;
    }
}

void CWnd::DrawItem(LPDRAWITEMSTRUCT) {
    m_itemLeft = true;
}

void CWnd::MeasureItem(LPMEASUREITEMSTRUCT) {
    m_itemLeft = true;
}

bool CWnd::FindInMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    const bool command = message == WM_COMMAND || message == WM_REFLECT_BASE + WM_COMMAND;
    const bool notify = message == WM_NOTIFY || message == WM_REFLECT_BASE + WM_NOTIFY;
    // For a command, a wParam of 0x03000005 means code 0x300 from id 5.
    const UINT code = HIWORD(wParam);
    const UINT id = LOWORD(wParam);
    // Stays null for other messages, and for a notification without a header, so no Notify entry
    // can match those.
    const auto* header = notify ? reinterpret_cast<const NMHDR*>(lParam) : nullptr;
    // Goes from the most derived class to its bases, so a derived entry hides a base's entry for
    // the same message.
    for (const MessageMap* map = GetMessageMap(); map != nullptr;
         map = map->base == nullptr ? nullptr : map->base()) {
        for (const MessageMapEntry* entry = map->entries; entry->kind != MapKind::End; ++entry) {
            bool matches = false;
            switch (entry->kind) {
            case MapKind::Message:
                matches = entry->message == message;
                break;
            case MapKind::Registered:
                // The number is read through a pointer at each message, as it is only assigned at
                // run time; 0 means not registered yet.
                matches = *entry->registered != 0 && *entry->registered == message;
                break;
            case MapKind::Command:
                matches = command && entry->message == message && entry->code == code &&
                          id >= entry->firstId && id <= entry->lastId;
                break;
            case MapKind::Notify:
                matches = header != nullptr && entry->message == message && entry->code == header->code &&
                          header->idFrom >= entry->firstId && header->idFrom <= entry->lastId;
                break;
            case MapKind::End:
                break;
            }
            if (matches) {
                // The first match ends the search. A handler that clears `handled` sends the
                // message to the default handling, not to later entries or base maps.
                bool handled = true;
                *result = entry->handler(*this, wParam, lParam, &handled);
                return handled;
            }
        }
    }
    return false;
}

// The root of the map chain: one End entry stops the entry loop, and the null base stops the walk
// over classes.
const MessageMap* CWnd::GetThisMessageMap() {
    static const MessageMapEntry entries[] = {MessageMapEntry{}};
    static const MessageMap map{nullptr, entries};
    return &map;
}

const MessageMap* CWnd::GetMessageMap() const {
    return GetThisMessageMap();
}

BOOL CWnd::PreTranslateMessage(MSG*) {
    return FALSE;
}

// Null makes CreateEx use a WindowWidget, painted through the window's messages; a control
// overrides this to supply its own widget.
QWidget* CWnd::MakeWidget(QWidget*) {
    return nullptr;
}

// Sent, not posted, so the parent has handled it on return. The handle in lParam lets the parent's
// OnWndMsg offer it to this control first.
void CWnd::NotifyParent(UINT code) {
    if (m_parent != nullptr && !m_creating)
        m_parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(m_id), code),
                              reinterpret_cast<LPARAM>(m_hWnd));
}

CWnd* CWnd::GetParent() const {
    return m_parent;
}

// Stops at the first window without WS_CHILD, so unlike a walk over GetParent it does not climb to
// an owner.
CWnd* CWnd::GetTopLevelParent() const {
    const CWnd* window = this;
    while (window->m_parent != nullptr && (window->m_style & WS_CHILD) != 0)
        window = window->m_parent;
    return const_cast<CWnd*>(window);
}

// Searches direct children only; if several share an id, the first in window order is returned.
CWnd* CWnd::GetDlgItem(int id) const {
    for (CWnd* child : ChildrenOf(this))
        if (child->m_id == id)
            return child;
    return nullptr;
}

int CWnd::GetDlgCtrlID() const {
    return m_id;
}

void CWnd::SetDlgCtrlID(int id) {
    m_id = id;
}
