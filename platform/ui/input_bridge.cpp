#include "platform/ui/input_bridge.h"

#include "platform/ui/application.h"
#include "platform/ui/cursor.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/key_state.h"
#include "platform/ui/modal_windows.h"
#include "platform/ui/window_internal.h"
#include "platform/ui/window_widget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <utility>
#include <vector>

namespace platform::ui::detail {
namespace {

int g_passageDepth = 0; // GUI thread only

// The live key event being handled as a message, and whether a default
// handling has already typed it.
struct LiveKey {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    const QKeyEvent* event;
    bool typed;
};
LiveKey* g_liveKey = nullptr; // GUI thread only

// The window last told that it got the focus, until it is told of its loss.
HWND g_focusTold = nullptr; // GUI thread only

// The events being delivered on this thread, innermost last, each marked
// once the bridge has made messages of it.
struct Delivering {
    const QEvent* event;
    bool bridged;
};
thread_local std::vector<Delivering> t_delivering;

// True the first time the bridge meets the event in its delivery; false as
// it goes on to the parents: a key event goes on itself, a mouse event as a
// copy made for each parent, which is not delivered on its own.
bool FirstSight(const QEvent* event) {
    for (auto it = t_delivering.rbegin(); it != t_delivering.rend(); ++it) {
        if (it->event == event) {
            const bool first = !it->bridged;
            it->bridged = true;
            return first;
        }
    }
    return t_delivering.empty() || !t_delivering.back().bridged ||
           t_delivering.back().event->type() != event->type();
}

struct KeyPair {
    int qtKey;
    UINT virtualKey;
};

constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},       {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},   {Qt::Key_Shift, VK_SHIFT},   {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Escape, VK_ESCAPE},  {Qt::Key_Space, VK_SPACE},   {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},  {Qt::Key_End, VK_END},       {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},      {Qt::Key_Up, VK_UP},         {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},      {Qt::Key_Delete, VK_DELETE},
};

int QtKeyOf(UINT virtualKey) {
    for (const KeyPair& pair : kKeys)
        if (pair.virtualKey == virtualKey)
            return pair.qtKey;
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        return static_cast<int>(virtualKey);
    return Qt::Key_unknown;
}

// The character a key event types, 0 for none (control keys give theirs).
UINT CharacterOf(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Tab:
        return VK_TAB;
    default:
        break;
    }
    const QString text = event.text();
    return !text.isEmpty() && text.at(0).unicode() >= 0x20 ? text.at(0).unicode() : 0;
}

LPARAM PointParameter(const QPoint& point) {
    return static_cast<LPARAM>((point.x() & 0xFFFF) | ((point.y() & 0xFFFF) << 16));
}

// Pre-translation, then the window; true when the event is eaten (also when
// a default handling typed the key event itself). The window may be gone
// afterwards (a key that closed its dialog).
bool Route(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, const QKeyEvent* key = nullptr) {
    MSG msg{hwnd, message, wParam, lParam};
    if (WalkPreTranslate(msg))
        return true;
    CWnd* window = CWnd::FromHandle(hwnd);
    if (window == nullptr)
        return true;
    LiveKey live{hwnd, message, wParam, key, false};
    LiveKey* const outer = std::exchange(g_liveKey, key == nullptr ? nullptr : &live);
    const bool defaultReached = DeliverFromWidget(*window, message, wParam, lParam).defaultReached;
    g_liveKey = outer;
    return live.typed || !defaultReached;
}

bool OnKey(HWND hwnd, const QKeyEvent& event) {
    const UINT key = VirtualKeyOf(event.key());
    const UINT character = CharacterOf(event);
    const bool keyEaten = Route(hwnd, WM_KEYDOWN, key, 1, &event);
    if (character == 0)
        return keyEaten;
    if (CWnd::FromHandle(hwnd) == nullptr)
        return true;
    return Route(hwnd, WM_CHAR, character, 1, &event);
}

bool OnMouse(HWND hwnd, QWidget* widget, const QMouseEvent& event) {
    CWnd* window = CWnd::FromHandle(hwnd);
    if (window == nullptr || (event.type() != QEvent::MouseMove && event.button() != Qt::LeftButton))
        return false;
    UINT message = WM_MOUSEMOVE;
    if (event.type() == QEvent::MouseButtonPress)
        message = WM_LBUTTONDOWN;
    else if (event.type() == QEvent::MouseButtonRelease)
        message = WM_LBUTTONUP;
    else if (event.type() == QEvent::MouseButtonDblClick)
        message = WM_LBUTTONDBLCLK;
    const QPoint point = widget->mapTo(window->Widget(), event.position().toPoint());
    const WPARAM flags = ((event.buttons() & Qt::LeftButton) != 0 ? MK_LBUTTON : 0) | InputModifiers();
    POINT screen{point.x(), point.y()};
    window->ClientToScreen(&screen);
    SetMessagePos(screen);
    // The shape first, as the window wants it (none asked while the mouse is captured).
    SetMouseWindow(hwnd);
    if (CWnd::GetCapture() == nullptr &&
        DeliverFromWidget(*window, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                          static_cast<LPARAM>(MAKEWPARAM(HTCLIENT, message)))
            .defaultReached)
        RestoreWidgetCursor(hwnd);
    const bool eaten = Route(hwnd, message, flags, PointParameter(point));
    SetMouseWindow(nullptr);
    return eaten;
}

class InputBridge : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (g_passageDepth > 0)
            return false;
        const QEvent::Type type = event->type();
        const bool input = type == QEvent::KeyPress || type == QEvent::MouseButtonPress ||
                           type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick ||
                           type == QEvent::MouseMove;
        const bool focus = type == QEvent::FocusIn || type == QEvent::FocusOut;
        if (!input && !focus)
            return false;
        auto* widget = qobject_cast<QWidget*>(object);
        CWnd* window = widget == nullptr ? nullptr : WindowOfWidget(widget);
        if (window == nullptr || !FirstSight(event))
            return false;
        // The frame of a top-level window around its client area is not the
        // window's to handle: only held back while messages are.
        QWidget* client = window->Widget();
        if (client == nullptr || (widget != client && !client->isAncestorOf(widget)))
            return input && MessagesHeld();
        if (input && MessagesHeld())
            return true;
        if (input) {
            const Qt::KeyboardModifiers held = static_cast<const QInputEvent*>(event)->modifiers();
            SetInputModifiers(((held & Qt::ShiftModifier) != 0 ? MK_SHIFT : 0) |
                              ((held & Qt::ControlModifier) != 0 ? MK_CONTROL : 0));
        }
        const HWND hwnd = window->m_hWnd;
        switch (type) {
        case QEvent::KeyPress:
            return OnKey(hwnd, static_cast<const QKeyEvent&>(*event));
        case QEvent::FocusIn:
            if (widget == window->Widget()) {
                g_focusTold = hwnd;
                DeliverFromWidget(*window, WM_SETFOCUS, 0, 0);
            }
            return false;
        case QEvent::FocusOut:
            // Only the window told of the focus hears of its loss: one that
            // Qt gave the focus while another's loss was handled, and that
            // lost it again before being told (a message box shown, the
            // focus taken back), hears of neither, as on the original.
            if (widget == window->Widget() && g_focusTold == hwnd) {
                g_focusTold = nullptr;
                CWnd* next = WindowOfWidget(QApplication::focusWidget());
                DeliverFromWidget(*window, WM_KILLFOCUS,
                                  reinterpret_cast<WPARAM>(next == nullptr ? nullptr : next->m_hWnd), 0);
            }
            return false;
        default:
            return OnMouse(hwnd, widget, static_cast<const QMouseEvent&>(*event));
        }
    }
};

// Input for a window that a modal window holds: dropped before Qt looks at
// it (a press would move the focus there), for anything in the window, a
// message box's buttons included.
bool HeldByModal(QObject* receiver, const QEvent& event) {
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return receiver->isWidgetType() && !TakesInput(static_cast<QWidget*>(receiver));
    case QEvent::WindowActivate:
        // On a display server a tap activates the window it falls on.
        if (receiver->isWidgetType())
            PassActivationOn(static_cast<QWidget*>(receiver));
        return false;
    default:
        return false;
    }
}

} // namespace

UINT VirtualKeyOf(int qtKey) {
    for (const KeyPair& pair : kKeys)
        if (pair.qtKey == qtKey)
            return pair.virtualKey;
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return static_cast<UINT>(qtKey);
    return 0;
}

bool BridgedApplication::notify(QObject* receiver, QEvent* event) {
    if (HeldByModal(receiver, *event) || HeldForPaint(receiver, *event))
        return true;
    t_delivering.push_back({event, false});
    struct Pop {
        ~Pop() { t_delivering.pop_back(); }
    } pop;
    return QApplication::notify(receiver, event);
}

void InstallInputBridge() {
    QApplication::instance()->installEventFilter(new InputBridge(QApplication::instance()));
}

bool TypeLiveKey(HWND hwnd, UINT message, WPARAM wParam, QWidget* widget) {
    LiveKey* const live = g_liveKey;
    if (live == nullptr || live->typed || live->hwnd != hwnd || live->message != message ||
        live->wParam != wParam)
        return false;
    if (message == WM_KEYDOWN && CharacterOf(*live->event) != 0)
        return true;
    const QKeyEvent& event = *live->event;
    QKeyEvent copy(event.type(), event.key(), event.modifiers(), event.text(), event.isAutoRepeat(),
                   static_cast<quint16>(event.count()));
    live->typed = true;
    NativePassage passage;
    QCoreApplication::sendEvent(widget, &copy);
    return true;
}

NativePassage::NativePassage() {
    ++g_passageDepth;
}

NativePassage::~NativePassage() {
    --g_passageDepth;
}

bool NativePassage::Active() {
    return g_passageDepth > 0;
}

CWnd* WindowOfWidget(QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        const QVariant handle = widget->property(kHwndProperty);
        if (handle.isValid())
            return CWnd::FromHandle(ToHwnd(handle.value<quint32>()));
    }
    return nullptr;
}

Delivery DeliverFromWidget(CWnd& window, UINT message, WPARAM wParam, LPARAM lParam) {
    Delivery delivery;
    if (WindowAccess::OwnerThread(window) == GuiThreadId()) {
        delivery.result = WindowAccess::Deliver(window, message, wParam, lParam, &delivery.defaultReached);
        return delivery;
    }
    // A window of another thread hears of its input by a posted message and
    // the widget does nothing of its own with it.
    window.PostMessage(message, wParam, lParam);
    delivery.defaultReached = false;
    return delivery;
}

void TypeIntoWidget(QWidget* widget, UINT message, WPARAM wParam) {
    const UINT code = static_cast<UINT>(wParam);
    // A printable character is its own key (Qt numbers them so), never the
    // virtual key of the same number: "." is not Delete, "-" not Insert.
    const int key = message != WM_CHAR ? QtKeyOf(code)
                    : code >= 0x20     ? static_cast<int>(QChar(static_cast<char16_t>(code)).toUpper().unicode())
                                       : QtKeyOf(code);
    const QString text =
        message == WM_CHAR && code >= 0x20 ? QString(QChar(static_cast<char16_t>(code))) : QString();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    NativePassage passage;
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

} // namespace platform::ui::detail
