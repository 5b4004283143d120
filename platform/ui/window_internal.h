#pragma once

// Inside the window layer: the message target of a window, the handle
// registry and the bridge between Qt's widget events and window messages.
#include "platform/os/message_window.h"
#include "platform/ui/wnd.h"

#include <functional>
#include <vector>

class QImage;
class QWidget;

namespace platform::ui::detail {

// A message number no window uses: a SendMessage from another thread,
// carried by a posted message whose payload runs the call.
inline constexpr UINT kSentCallMessage = 0x00010001;

class WindowTarget : public MessageWindow {
public:
    explicit WindowTarget(CWnd& window) : m_window(window) {}
    void OnMessage(const Message& message) override;

private:
    CWnd& m_window;
};

// The handles of live windows, for FromHandle and the walk over children.
void RegisterWindow(WindowHandle handle, CWnd* window);
void UnregisterWindow(WindowHandle handle);
CWnd* FindWindow(WindowHandle handle);
// The children of a window in the order they were made.
std::vector<CWnd*> ChildrenOf(const CWnd* parent);
// Every window, top-level windows first, each followed by its children, in
// the order they were made: one pass over the handles, not one per window.
std::vector<CWnd*> WindowsInTreeOrder();

// Pre-translation over the window and its parents, then dispatch.
bool WalkPreTranslate(MSG& msg);
void DispatchWithPreTranslate(const Message& message);

// The window of a widget (or of its nearest ancestor that is one).
CWnd* WindowOfWidget(QWidget* widget);

// The widget property that names a widget's window handle.
inline constexpr const char* kHwndProperty = "qxctocHwnd";

// Sends on the window's owner thread and waits (see CWnd::SendMessage).
LRESULT SendTo(WindowHandle handle, UINT message, WPARAM wParam, LPARAM lParam);

// Asks for one item of an owner-drawn control (the control's class first,
// then its parent): drawn into `image`, the control's client area, clipped
// to the item's rectangle. The request's hDC, hwndItem and CtlID are filled.
void DrawOwnerItem(CWnd& control, DRAWITEMSTRUCT item, QImage& image);
// The item's height the control's class or its parent gives, or `item`'s own.
UINT MeasureOwnerItem(CWnd& control, MEASUREITEMSTRUCT item);

struct WindowAccess {
    static DWORD OwnerThread(const CWnd& window) {
        return window.m_target ? window.m_target->OwnerThreadId() : 0;
    }
    static QWidget*& Widget(CWnd& window) { return window.m_widget; }
    static QWidget*& Frame(CWnd& window) { return window.m_frame; }
    static DWORD& Style(CWnd& window) { return window.m_style; }
    static std::uint64_t Order(const CWnd& window) { return window.m_order; }
    static CWnd*& Parent(CWnd& window) { return window.m_parent; }
    static LRESULT Deliver(CWnd& window, UINT message, WPARAM wParam, LPARAM lParam,
                           bool* defaultReached = nullptr) {
        return window.Deliver(message, wParam, lParam, defaultReached);
    }
};

// Hands a widget event to its window as a message on the right thread:
// directly when the window belongs to the GUI thread (its result and whether
// the default handling was reached come back), posted otherwise.
struct Delivery {
    LRESULT result = 0;
    bool defaultReached = true;
};
Delivery DeliverFromWidget(CWnd& window, UINT message, WPARAM wParam, LPARAM lParam);

// While a window's default handling re-sends an event to its own widget,
// the input bridge lets it through untouched.
class NativePassage {
public:
    NativePassage();
    ~NativePassage();
    NativePassage(const NativePassage&) = delete;
    NativePassage& operator=(const NativePassage&) = delete;
    static bool Active();
};

} // namespace platform::ui::detail
