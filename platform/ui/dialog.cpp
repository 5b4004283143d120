/*
 * Builds dialog windows from templates and runs them. DoModal and Create both go through
 * CreateFromTemplate, which measures the font, makes the window, then its controls, and delivers
 * WM_INITDIALOG after that, so the handler finds the controls in place. EndDialog stores a result
 * and raises m_ended, which the loop in DoModal watches; DoModal then destroys the window and
 * gives the foreground back to the owner. Direct work on Qt widgets is wrapped in RunOnGui,
 * because a dialog may run on a thread other than the GUI one.
 */
#include "platform/ui/dialog.h"

#include "platform/os/message_queue.h"
#include "platform/ui/application.h"
#include "platform/ui/desktop.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/modal_windows.h"
#include "platform/ui/qt_text.h"
#include "platform/ui/window_internal.h"

#include <QFont>
#include <QFontMetrics>
#include <QWidget>

#include <cmath>

using namespace platform::ui;

namespace {

constexpr int kDpi = 96;
constexpr int kDefaultFontPoints = 8;
constexpr const char* kFontFamily = "Liberation Sans";

QFont TemplateFont(const DialogTemplate& dialog) {
    QFont font(QString::fromLatin1(kFontFamily));
    const int points = dialog.fontSize == 0 ? kDefaultFontPoints : dialog.fontSize;
    // Points become pixels at 96 dpi: the default 8 points give 8 * 96 / 72 = 10.67, rounded to
    // 11.
    font.setPixelSize(static_cast<int>(std::lround(points * kDpi / 72.0)));
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

CString FromUtf8(const char* text) {
    return CString(text == nullptr ? "" : text);
}

} // namespace

// The two commands end in virtual methods, so a derived class changes OK or Cancel by overriding
// them, without map entries of its own.
BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
ON_WM_CLOSE()
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_parentWindow(parent) {}

// A modeless dialog can still have its window here; it goes before the members do, among them the
// control objects.
CDialog::~CDialog() {
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BOOL CDialog::CreateFromTemplate(const DialogTemplate& dialog, CWnd* parent) {
    // Dialog base units come from the template font, as the original does:
    // the average width of the letters and the height of the font.
    RunOnGui([&] {
        const QFontMetrics metrics(TemplateFont(dialog));
        const int letters =
            metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        // 52 letters divided by 26 is twice the average width; adding 1 and halving rounds it. An
        // advance of 338 gives 13, then 14 / 2 = 7.
        m_baseX = (letters / 26 + 1) / 2;
        m_baseY = metrics.height();
    });
    CRect client(0, 0, dialog.cx, dialog.cy);
    // Needs m_baseX and m_baseY from the step above, like each later call of MapDialogRect.
    MapDialogRect(&client);
    const DWORD style = dialog.style;
    const bool child = (style & WS_CHILD) != 0 && parent != nullptr;
    CRect place;
    if (child) {
        // An empty rectangle carries a single point through MapDialogRect. A child's place stays
        // relative to its parent and gets no frame.
        CRect origin(dialog.x, dialog.y, dialog.x, dialog.y);
        MapDialogRect(&origin);
        place = CRect(origin.TopLeft(), client.Size());
    } else {
        // WS_CAPTION consists of several bits, so all of them are compared; a plain border alone
        // must not count as a caption.
        const bool caption = (style & WS_CAPTION) == WS_CAPTION;
        const int border = (style & (WS_DLGFRAME | DS_MODALFRAME)) != 0 ? kDialogFrameWidth
                           : (style & WS_BORDER) != 0                   ? kBorderWidth
                                                                        : 0;
        // The template's size is that of the client area, so the frame is added: 200x100 pixels
        // with a caption and dialog frame become 206x132.
        const int width = client.Width() + 2 * border;
        const int height = client.Height() + 2 * border + (caption ? kCaptionHeight : 0);
        CPoint origin(dialog.x, dialog.y);
        CRect offset(origin.x, origin.y, origin.x, origin.y);
        MapDialogRect(&offset);
        origin = offset.TopLeft();
        if (parent != nullptr)
            parent->ClientToScreen(&origin);
        // Centring on the screen replaces the template's position and the parent's offset.
        if ((style & DS_CENTER) != 0)
            origin = CPoint((kScreenWidth - width) / 2, (kScreenHeight - height) / 2);
        place = CRect(origin, CSize(width, height));
    }
    // WS_VISIBLE is held back so that the window does not appear before its controls exist; the
    // end of this method shows it.
    const DWORD windowStyle = ((style & DS_MODALFRAME) != 0 ? style | WS_DLGFRAME : style) & ~WS_VISIBLE;
    if (!CreateEx(dialog.exStyle, nullptr, FromUtf8(dialog.caption), windowStyle, place, parent, 0))
        return FALSE;
    // Set only under DoModal, which makes the modal window before there is a frame to give it.
    if (m_modalWindow != nullptr)
        RunOnGui([&] { m_modalWindow->SetFrame(detail::WindowAccess::Frame(*this)); });
    const QFont font = TemplateFont(dialog);
    RunOnGui([&] { Widget()->setFont(font); });
    for (std::size_t i = 0; i < dialog.controlCount; ++i) {
        const DialogControlTemplate& item = dialog.controls[i];
        std::unique_ptr<CWnd> control = MakeControl(FromUtf8(item.className));
        // Corners are mapped, not sizes, so neighbours that share an edge in units share it in
        // pixels. With a base of 7, x 5 and cx 5 give 8 to 17, and an item at x 10 starts at 17.
        CRect rect(item.x, item.y, item.x + item.cx, item.y + item.cy);
        MapDialogRect(&rect);
        if (control == nullptr ||
            !control->CreateEx(item.exStyle, FromUtf8(item.className), FromUtf8(item.text),
                               item.style | WS_CHILD, rect, this, static_cast<UINT>(item.id)))
            return FALSE;
        m_templateControls.push_back(std::move(control));
    }
    // Cleared before WM_INITDIALOG, so that an EndDialog called from the handler is still seen
    // afterwards.
    m_ended = false;
    // FALSE from the handler means that it has placed the focus itself.
    if (detail::WindowAccess::Deliver(*this, WM_INITDIALOG, 0, 0) != FALSE) {
        // The first control that takes the tab key gets the focus.
        for (CWnd* control : detail::ChildrenOf(this)) {
            const DWORD controlStyle = control->GetStyle();
            if ((controlStyle & WS_TABSTOP) != 0 && (controlStyle & WS_DISABLED) == 0 &&
                (controlStyle & WS_VISIBLE) != 0) {
                control->SetFocus();
                break;
            }
        }
    }
    // A dialog ended during its initialisation is never shown; a modal one is shown even if its
    // template lacks WS_VISIBLE.
    if (!m_ended && ((style & WS_VISIBLE) != 0 || m_modal))
        ShowWindow(SW_SHOW);
    return TRUE;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG)
        return OnInitDialog();
    return CWnd::DefWindowProc(message, wParam, lParam);
}

// Only the pointer is kept, so the template must live until DoModal is done with it.
BOOL CDialog::InitModalIndirect(const DialogTemplate* dialog, CWnd* parent) {
    m_indirect = dialog;
    m_parentWindow = parent;
    return dialog != nullptr;
}

INT_PTR CDialog::DoModal() {
    const DialogTemplate* dialog = m_indirect != nullptr ? m_indirect : FindDialogTemplate(m_templateId);
    if (dialog == nullptr || m_hWnd != nullptr)
        return -1;
    // The owner: the parent's window, or without one the modal window that
    // runs now (the program's main window, or a dialog over it).
    CWnd* parent = m_parentWindow == nullptr ? nullptr : m_parentWindow->GetTopLevelParent();
    // The owner is settled before the dialog has a window of its own.
    RunOnGui([&] {
        QWidget* frame = parent == nullptr ? nullptr : detail::WindowAccess::Frame(*parent);
        m_modalWindow = std::make_unique<detail::ModalWindow>(detail::ModalOwnerFor(frame));
    });
    // Must precede CreateFromTemplate: both the showing there and an early EndDialog depend on it.
    m_modal = true;
    m_ended = false;
    INT_PTR result = -1;
    if (CreateFromTemplate(*dialog, m_parentWindow)) {
        if (IsGuiThread()) {
            RunIdleLoopUntil([this] { return m_ended.load(); });
        } else {
            // A dialog of another thread runs that thread's own loop.
            while (!m_ended) {
                platform::Message message;
                // The wait is bounded, so m_ended is looked at again even when no message arrives.
                if (platform::WaitForMessage(10) && platform::PeekMessage(message))
                    detail::DispatchWithPreTranslate(message);
            }
        }
        result = m_result;
    }
    m_modal = false;
    // Also reached when creation failed, which removes a half-built window. The control objects
    // are released only after the window is gone.
    DestroyWindow();
    m_templateControls.clear();
    RunOnGui([&] {
        // Read before the reset, which destroys the object that knows the owner.
        QWidget* owner = m_modalWindow->Owner();
        m_modalWindow.reset();
        if (owner == nullptr)
            return;
        if (CWnd* window = detail::WindowOfWidget(owner); window != nullptr)
            window->SetForegroundWindow();
        else
            detail::RestackTopLevels(owner, true);
    });
    return result;
}

// Fails when the template is unknown or this object already has a window.
BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    m_templateId = templateId;
    m_parentWindow = parent;
    const DialogTemplate* dialog = FindDialogTemplate(templateId);
    return dialog != nullptr && m_hWnd == nullptr && CreateFromTemplate(*dialog, parent);
}

void CDialog::EndDialog(int result) {
    // Read before the end is told: from then on the modal loop may finish and
    // destroy the dialog while another thread is still in here.
    const bool modal = m_modal;
    // The result goes first: the modal loop reads it as soon as it sees m_ended.
    m_result = result;
    m_ended = true;
    if (modal)
        WakeGuiLoop();
    if (!modal && m_hWnd != nullptr)
        ShowWindow(SW_HIDE);
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

// When a value cannot be converted the dialog stays open for correction.
void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

// Closing takes the route of Cancel, so an override of OnCancel covers it too.
void CDialog::OnClose() {
    OnCancel();
}

// A CUserException thrown in DoDataExchange becomes FALSE; other exceptions pass through to the
// caller.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
    CDataExchange exchange(this, saveAndValidate);
    try {
        DoDataExchange(&exchange);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) {}

// A horizontal unit is a quarter of the base width, a vertical one an eighth of the base height,
// cut to whole pixels. With bases 6 and 13, 50 by 14 units give 75 by 22.
void CDialog::MapDialogRect(RECT* rect) const {
    rect->left = rect->left * m_baseX / 4;
    rect->right = rect->right * m_baseX / 4;
    rect->top = rect->top * m_baseY / 8;
    rect->bottom = rect->bottom * m_baseY / 8;
}

void CDialog::NextDlgCtrl() {
    RunOnGui([&] {
        if (QWidget* focus = Widget()->focusWidget())
            focus->nextInFocusChain()->setFocus(Qt::TabFocusReason);
    });
}

void CDialog::PrevDlgCtrl() {
    RunOnGui([&] {
        if (QWidget* focus = Widget()->focusWidget())
            focus->previousInFocusChain()->setFocus(Qt::BacktabFocusReason);
    });
}

void CDialog::GotoDlgCtrl(CWnd* control) {
    if (control != nullptr)
        control->SetFocus();
}

// Walks up the parent chain; the dialog's own handle counts as well.
bool CDialog::IsOwnDescendant(HWND hwnd) const {
    for (CWnd* window = CWnd::FromHandle(hwnd); window != nullptr; window = window->GetParent())
        if (window == this)
            return true;
    return false;
}

BOOL CDialog::PreTranslateMessage(MSG* msg) {
    if (msg->message != WM_KEYDOWN || !IsOwnDescendant(msg->hwnd))
        return FALSE;
    if (msg->wParam == VK_ESCAPE) {
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    }
    if (msg->wParam != VK_RETURN)
        return FALSE;
    // Enter presses the focused push button, else the default button.
    CWnd* target = CWnd::FromHandle(msg->hwnd);
    auto* button = dynamic_cast<CButton*>(target);
    // BS_PUSHBUTTON is itself 0, so the next line must test the pointer as well as the type.
    const DWORD type = button == nullptr ? 0 : button->GetStyle() & BS_TYPEMASK;
    const bool pushButton = button != nullptr && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
    const int id = pushButton ? button->GetDlgCtrlID() : static_cast<int>(m_defaultId);
    CWnd* control = GetDlgItem(id);
    // A disabled button swallows Enter. An id without a control still sends its command, so Enter
    // works in a dialog that has no OK button.
    if (control != nullptr && !control->IsWindowEnabled())
        return TRUE;
    SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(id), BN_CLICKED),
                reinterpret_cast<LPARAM>(control == nullptr ? nullptr : control->m_hWnd));
    return TRUE;
}
