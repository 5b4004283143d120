/*
 * Shows modal message boxes as Qt windows and hands the chosen button back to the calling thread.
 * The public entry points lead to ShowBox, which logs the request, calls the echo on the calling
 * thread and then has RunBox run on the GUI thread. RunBox waits until a click or the script
 * supplies one of the box's buttons. Script, echo and log share one mutex, while the two counters
 * are atomics outside it.
 */
#include "platform/ui/message_box.h"

#include "platform/os/thread.h"
#include "platform/ui/desktop.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/messages.h"
#include "platform/ui/modal_windows.h"
#include "platform/ui/window_internal.h"
#include "platform/ui/window_widget.h"
#include "platform/ui/wnd.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <QApplication>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace platform::ui {
namespace {

constexpr int kBoxMargin = 10;
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 26;
// With the two margins added, a box sized by its text has a client area 40 pixels narrower than
// the screen, before the frame.
constexpr int kMaxTextWidth = kScreenWidth - 60;

std::atomic<int> g_beeps{0};
std::atomic<int> g_unanswered{0};

// The caption of a box asked for without one: the system's own title, which
// the panel's main window also bears.
constexpr const char16_t* kProgramTitle = u"QXCTOC";

// The lock covers all three members. Callers copy a callback out and release the lock before
// invoking it, because the mutex is not recursive and a callback may itself read the log or set a
// new script.
struct BoxState {
    std::mutex lock;
    MessageBoxScript script;
    MessageBoxEcho echo;
    std::vector<MessageBoxRecord> log;
};

BoxState& State() {
    // Allocated once and not deleted, so the state stays usable for code that runs during static
    // destruction.
    static auto* state = new BoxState;
    return *state;
}

const char* ButtonText(int result) {
    switch (result) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDABORT:
        return "Abort";
    case IDRETRY:
        return "Retry";
    case IDIGNORE:
        return "Ignore";
    case IDYES:
        return "Yes";
    default:
        return "No";
    }
}

// Runs on the GUI thread: builds the box on the desktop, above its owner
// (null: none), and waits for a button, from the user or the script.
int RunBox(QWidget* owner, const MessageBoxRecord& record) {
    const std::vector<int> buttons = MessageBoxButtons(record.type);
    detail::ModalWindow modal(owner);
    auto* frame = new detail::FrameWidget(true, kDialogFrameWidth, detail::TopLevelParent());
    detail::MakeScreenWindow(frame, true);
    frame->SetCaption(QString::fromStdU16String(record.caption.Utf16()));
    auto* label = new QLabel(QString::fromStdU16String(record.text.Utf16()), frame);
    label->setWordWrap(true);
    label->setMaximumWidth(kMaxTextWidth);
    label->adjustSize();
    // There is one gap fewer than there are buttons: three buttons take 3 * (70 + 10) - 10 = 230
    // pixels.
    const int buttonsWidth = static_cast<int>(buttons.size()) * (kButtonWidth + kBoxMargin) - kBoxMargin;
    const int clientWidth = std::max(label->width(), buttonsWidth) + 2 * kBoxMargin;
    // Three margins: above the text, between text and buttons, and below the buttons.
    const int clientHeight = label->height() + kButtonHeight + 3 * kBoxMargin;
    const QRect outer = frame->OuterGeometry(QRect(0, 0, clientWidth, clientHeight));
    frame->setGeometry((kScreenWidth - outer.width()) / 2, (kScreenHeight - outer.height()) / 2,
                       outer.width(), outer.height());
    // The children are placed in the frame's own coordinates, so the client area is worked out
    // again from the outer size at origin 0,0.
    const QRect client = frame->ClientGeometry(QRect(QPoint(0, 0), outer.size()));
    label->move(client.left() + kBoxMargin, client.top() + kBoxMargin);

    std::optional<int> answer;
    int x = client.left() + (clientWidth - buttonsWidth) / 2;
    // MB_DEFBUTTON2 (0x100) gives index 1, the second button. An index past the last button
    // matches none, and no button is given the focus here.
    const UINT defaultIndex = (record.type & MB_DEFMASK) >> 8;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        auto* button = new QPushButton(QString::fromLatin1(ButtonText(buttons[i])), frame);
        button->setGeometry(x, client.top() + clientHeight - kBoxMargin - kButtonHeight, kButtonWidth,
                            kButtonHeight);
        // The result is copied into each lambda, but the answer is a reference to this function's
        // local, so the box must not take clicks after RunBox returns.
        QObject::connect(button, &QPushButton::clicked, [&answer, result = buttons[i]] { answer = result; });
        if (i == defaultIndex)
            button->setFocus();
        x += kButtonWidth + kBoxMargin;
    }
    detail::SetTopmost(frame, (record.type & MB_TOPMOST) != 0);
    modal.SetFrame(frame);
    frame->show();
    detail::RestackTopLevels(frame, true);

    // The condition is tested repeatedly. A click already received wins over the script, and the
    // script is fetched afresh each time so that one set while the box is up takes effect.
    RunIdleLoopUntil([&] {
        if (answer)
            return true;
        MessageBoxScript script;
        {
            std::lock_guard lock(State().lock);
            script = State().script;
        }
        if (script) {
            const auto scripted = script(record);
            // An answer that is not among the buttons, such as IDYES for an MB_OK box, is dropped
            // and the wait goes on.
            if (scripted && std::find(buttons.begin(), buttons.end(), *scripted) != buttons.end())
                answer = scripted;
        }
        return answer.has_value();
    });
    frame->hide();
    frame->deleteLater();
    // Relies on the loop ending only after the condition held, which means an answer is set.
    return *answer;
}

// Who owns a box: a window, none, or the program (the modal window that runs).
enum class BoxOwner { window, none, program };

int ShowBox(BoxOwner kind, CWnd* owner, LPCTSTR text, LPCTSTR caption, UINT type) {
    // Only a null caption gets the program title; an empty string stays an empty caption.
    MessageBoxRecord record{CString(text), CString(caption == nullptr ? kProgramTitle : caption), type,
                            CurrentThreadId()};
    MessageBoxEcho echo;
    {
        std::lock_guard lock(State().lock);
        State().log.push_back(record);
        echo = State().echo;
    }
    // Raised after the record is logged, so a box that is counted has already been through the
    // log.
    ++g_unanswered;
    if (echo)
        echo(record);
    int answer = IDCANCEL;
    // The owner is taken once, on the GUI thread, where the windows change.
    RunOnGui([&] {
        QWidget* frame = nullptr;
        if (kind == BoxOwner::program)
            frame = detail::ModalOwnerFor(nullptr);
        else if (CWnd* top = owner == nullptr ? nullptr : owner->GetTopLevelParent(); top != nullptr)
            frame =
                top->m_hWnd == nullptr ? nullptr : detail::ModalOwnerFor(detail::WindowAccess::Frame(*top));
        // The box runs a nested event loop in which the owner can be destroyed; QPointer then
        // turns null and the restacking is skipped.
        const QPointer<QWidget> shownOver = frame;
        answer = RunBox(frame, record);
        // The owner takes the foreground again, as after a dialog.
        if (shownOver != nullptr)
            detail::RestackTopLevels(shownOver, true);
    });
    --g_unanswered;
    return answer;
}

} // namespace

std::vector<int> MessageBoxButtons(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    // MB_OK and any unlisted type value get a single OK button, so the list is never empty.
    default:
        return {IDOK};
    }
}

void SetMessageBoxScript(MessageBoxScript script) {
    std::lock_guard lock(State().lock);
    State().script = std::move(script);
    // A box already up asks its new script.
    WakeGuiLoop();
}

void SetMessageBoxEcho(MessageBoxEcho echo) {
    std::lock_guard lock(State().lock);
    State().echo = std::move(echo);
}

std::vector<MessageBoxRecord> MessageBoxLog() {
    std::lock_guard lock(State().lock);
    return State().log;
}

int UnansweredMessageBoxes() {
    return g_unanswered.load();
}

void ClearMessageBoxLog() {
    std::lock_guard lock(State().lock);
    State().log.clear();
}

// A null owner here means no owner at all, unlike AfxMessageBox, which takes the running modal
// window.
int ShowMessageBox(CWnd* owner, LPCTSTR text, LPCTSTR caption, UINT type) {
    return ShowBox(owner == nullptr ? BoxOwner::none : BoxOwner::window, owner, text, caption, type);
}

int MessageBeepCount() {
    return g_beeps;
}

} // namespace platform::ui

BOOL MessageBeep(UINT) {
    ++platform::ui::g_beeps;
    platform::ui::RunOnGui([] { QApplication::beep(); });
    return TRUE;
}

int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) {
    return platform::ui::ShowMessageBox(CWnd::FromHandle(owner), text, caption, type);
}

int AfxMessageBox(LPCTSTR text, UINT type, UINT) {
    // A box without an icon of its own gets the one its question calls for.
    if ((type & MB_ICONMASK) == 0) {
        // MB_YESNO (0x04) becomes 0x24. Abort/retry/ignore and retry/cancel boxes stay without an
        // icon flag. RunBox does not read these bits; they reach the log, echo and script through
        // the record.
        const UINT buttons = type & MB_TYPEMASK;
        if (buttons == MB_OK || buttons == MB_OKCANCEL)
            type |= MB_ICONEXCLAMATION;
        else if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL)
            type |= MB_ICONQUESTION;
    }
    return platform::ui::ShowBox(platform::ui::BoxOwner::program, nullptr, text, nullptr, type);
}
