/*
 * Builds the panel's main window, shows one of five pages at a time and keeps them supplied with
 * device status. Start-up creates the pages first and the life-line poller after them, because
 * each packet the poller announces is passed straight on to pages. A packet handler takes the
 * latest shared status record, refreshes the status bar and then updates the pages; the closing
 * notice sets a flag after which packets are ignored. Leaving runs through OnExit, which asks for
 * confirmation and a login, then shuts down the device, the poller and the link in that order.
 */
#include "operator_panel/shell/main_window.h"

#include "operator_panel/config_system/config_pages.h"
#include "operator_panel/config_system/login_dialogs.h"
#include "operator_panel/editors/editor_pages.h"
#include "operator_panel/maintenance/maint_page.h"
#include "operator_panel/monitor/monitor_dlg.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/help_window.h"
#include "operator_panel/shell/life_line_poller.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/registered_messages.h"
#include "operator_panel/shell/reminders.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/widgets/edits/format_edit.h"
#include "operator_panel/widgets/keypad/keypad.h"
#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "operator_panel/widgets/splash.h"
#include "operator_panel/widgets/tabs/tab_page.h"
#include "platform/ui/draw/bitmap_files.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/message_box.h"
#include "shared_types/status/activity_controller.h"
#include "shared_types/util/is_in.h"

#include <tuple>

namespace {

using panel_text::Text;

// Picture buttons of the pages, Exit and Switch User.
constexpr UINT kPageButtons[] = {1007, 1008, 1009, 1010, 1013};
constexpr UINT kExitButton = 1011;
constexpr UINT kSwitchUserButton = 1012;
// The captions of the pages: highlighted and plain, in page order.
constexpr UINT kHighlightedLabels[] = {1024, 1026, 1029, 1030, 1031};
constexpr UINT kPlainLabels[] = {1025, 1027, 1028, 1032, 1035};
constexpr UINT kEditorTabs = 1006;
constexpr UINT kConfigTabs = 1014;
constexpr UINT kUsersIcon = 1036;
constexpr UINT kUserId = 1019;
constexpr UINT kModeIcon = 1020;
constexpr UINT kStatusLabel = 1021;
constexpr UINT kSampleIntroLabel = 1022;
constexpr UINT kErrorLed = 1108;
constexpr UINT kTransferIcon = 1038;
// The message types of the status record.
enum MessageKind { kWarning = 1, kError = 2, kNotice = 3 };

// Bitmaps of the status bar and the window's icon.
constexpr UINT kRsxNotConnected = 205;
// Running, idle, paused, unknown; one and several users; RSX connected, not
// connected, disabled.
constexpr UINT kStatusBitmaps[] = {209, 211, 210, 212, 213, 214, 203, 205, 204};
constexpr UINT kWindowIcon = 128;

constexpr COLORREF kPlain = 0xC9C9C9;
constexpr COLORREF kHighlight = 0x846300;
constexpr COLORREF kTabBackground = 0xC9C9C9, kTabSelected = 0xE6E6E6, kTabOther = 0xC5C5C5;
// A COLORREF holds blue, green and red from high to low byte: 0x4080FF is red 255, green 128, blue
// 64.
constexpr COLORREF kYellow = 0x00FFFF, kOrange = 0x4080FF;
constexpr COLORREF kBlack = 0x000000;

constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 640;
constexpr int kLedBlinkMs = 400;
// How long the window's end waits for a system-error box still open.
constexpr DWORD kErrorThreadWaitMs = 5000;

} // namespace

BEGIN_MESSAGE_MAP(COperatorPanelDlg, CDialog)
ON_WM_CTLCOLOR()
ON_CONTROL_RANGE(STN_CLICKED, 1007, 1010, OnPageButton)
ON_CONTROL_RANGE(STN_CLICKED, 1013, 1013, OnPageButton)
ON_STN_CLICKED(kExitButton, OnExit)
ON_STN_CLICKED(kSwitchUserButton, OnSwitchUser)
ON_STN_CLICKED(kStatusLabel, OnDetailedMessage)
ON_NOTIFY(TCN_SELCHANGE, kEditorTabs, OnTabChange)
ON_NOTIFY(TCN_SELCHANGE, kConfigTabs, OnTabChange)
ON_REGISTERED_MESSAGE(UWM_LIFELINEPACKETRECEIVED, OnLifeLinePacket)
ON_REGISTERED_MESSAGE(UWM_LIFELINESOCKEDCLOSED, OnLifeLineClosed)
ON_REGISTERED_MESSAGE(SHOW_HELP, OnShowHelp)
END_MESSAGE_MAP()

COperatorPanelDlg::COperatorPanelDlg(CWnd* parent)
    : CDialog(IDD, parent), m_plainBrush(kPlain), m_highlightBrush(kHighlight) {}

COperatorPanelDlg::~COperatorPanelDlg() {
    // The threads are waited for before the window is destroyed. The limit of 5000 ms applies to
    // each thread, so several open boxes can add up.
    for (platform::Thread& thread : m_errorThreads) {
        thread.Wait(kErrorThreadWaitMs);
    }
    if (m_hWnd != nullptr) {
        DestroyWindow();
    }
}

void COperatorPanelDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, kEditorTabs, m_editorTabs);
    DDX_Control(dx, kConfigTabs, m_configTabs);
    DDX_Control(dx, kStatusLabel, m_statusLabel);
    DDX_Control(dx, kSampleIntroLabel, m_sampleIntroLabel);
    DDX_Control(dx, kErrorLed, m_errorLed);
    DDX_Control(dx, kUsersIcon, m_usersIcon);
    DDX_Control(dx, kModeIcon, m_modeIcon);
    DDX_Control(dx, kTransferIcon, m_transferIcon);
}

BOOL COperatorPanelDlg::PreTranslateMessage(MSG* msg) {
    // Both keys are swallowed here; otherwise they would reach OnOK and OnCancel, which start the
    // exit procedure.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)) {
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

BOOL COperatorPanelDlg::OnInitDialog() {
    // The base call comes first: as in MFC, it runs DoDataExchange, which ties the member controls
    // used below to the template's windows.
    CDialog::OnInitDialog();
    SetPanelMainWindow(this);
    CString caption;
    caption.Format(Text(panel_text::kMainCaption).GetString(), GetAuthenticatedInstrumentId());
    SetWindowText(caption);
    m_errorLed.m_nBlinkPeriod = kLedBlinkMs;
    m_errorLed.m_bBlinking = TRUE;
    m_errorLed.SetActive(FALSE);
    for (CStatic* picture : {&m_modeIcon, &m_usersIcon, &m_transferIcon}) {
        picture->ModifyStyle(0, SS_CENTERIMAGE);
    }
    for (const UINT id : kStatusBitmaps) {
        auto bitmap = std::make_unique<CBitmap>();
        bitmap->LoadBitmap(id);
        // Kept by resource id for the life of the window, so a picture can change without loading
        // its bitmap again.
        m_bitmaps[id] = std::move(bitmap);
    }
    ShowPicture(kTransferIcon, kRsxNotConnected);
    const HICON icon = platform::ui::LoadIconResource(kWindowIcon);
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    // Has to come before SelectPage and the poller's start: both lead to code that uses the page
    // pointers without testing them.
    CreatePages();
    MoveWindow(0, 0, kScreenWidth, kScreenHeight);
    CenterWindow();
    UpdateUserLabel();
    SelectPage(kMonitor);
    CloseSplash();
    HideBusyDialog();
    SetForegroundWindow();
    // A missing connection brings up two boxes, the one Start shows itself and this one. The
    // dialog then ends before a help window is made.
    if (CTOCUILifeLineDataPoller::Start(GetSafeHwnd()) < 0) {
        AfxMessageBox(Text(panel_text::kPollerNotStarted), MB_ICONSTOP);
        EndDialog(IDOK);
        return TRUE;
    }
    // Made hidden and with no parent. The pointer registered below is the only one kept, and
    // OnExit deletes the window through it.
    auto* help = new CHelpWnd(nullptr);
    help->Create(CHelpWnd::IDD, nullptr);
    help->ShowWindow(SW_HIDE);
    SetHelpWindow(help);
    SetBusyStartupFlag(FALSE);
    return TRUE;
}

void COperatorPanelDlg::CreatePages() {
    const int mode = GetDeviceOxidationMode();
    m_method = std::make_unique<CEditorMethodDlg>();
    m_sequence = std::make_unique<CEditorSequencePage>();
    m_sampleIds = std::make_unique<CEditorSampleIDPage>();
    m_general = std::make_unique<CConfigGeneralPage>();
    // In solids mode this page is never made and its pointer stays null, which the test further
    // down relies on. The configuration then has three tabs instead of four.
    if (mode != OXIDATION_MODE_SOLIDS) {
        m_sampleIntroPage = std::make_unique<CConfigSampleIntroPage>();
    }
    m_advanced = std::make_unique<CConfigAdvancedPage>();
    m_system = std::make_unique<CConfigSystemPage>();
    m_editorPages = {{m_method.get(), Text(panel_text::kMethodTab)},
                     {m_sequence.get(), Text(panel_text::kSequenceTab)},
                     {m_sampleIds.get(), Text(panel_text::kSampleIdsTab)}};
    m_configPages = {{m_general.get(), Text(panel_text::kGeneralTab)}};
    if (m_sampleIntroPage != nullptr) {
        m_configPages.push_back({m_sampleIntroPage.get(), Text(panel_text::kSampleIntroTab)});
    }
    m_configPages.push_back({m_advanced.get(), Text(panel_text::kAdvancedTab)});
    m_configPages.push_back({m_system.get(), Text(panel_text::kSystemTab)});
    // Handles both tab controls alike. The lists store the addresses of the entries, so the
    // entries must be complete before this loop and must not move afterwards.
    for (auto [tabs, entries, list] : {std::tuple{&m_editorTabs, &m_editorPages, &m_editorList},
                                       std::tuple{&m_configTabs, &m_configPages, &m_configList}}) {
        list->clear();
        for (TabPageInfo& entry : *entries) {
            // Every entry above is a tab page.
            static_cast<CTabPage*>(entry.page)->CreatePage(tabs);
            list->push_back(&entry);
        }
        tabs->SetPages(list, kTabBackground, kTabSelected, kTabOther);
    }
    m_monitor = std::make_unique<CMonitorDlg>(this);
    m_maint = std::make_unique<CMaintPage>();
    m_security = std::make_unique<CSecurityAuditPage>();
    // These three pages are children of the main window itself, not of a tab control, so they are
    // placed by hand below.
    m_monitor->Create(CMonitorDlg::IDD, this);
    m_maint->CreatePage(this);
    m_security->CreatePage(this);
    CRect button;
    GetDlgItem(kPageButtons[0])->GetWindowRect(&button);
    // The pages start below the row of picture buttons. With buttons 40 pixels high, top is 64 and
    // a page is 469 wide and 640 - 64 - 34 = 542 high.
    const int top = button.Height() + 24;
    for (CDialog* page : std::initializer_list<CDialog*>{m_monitor.get(), m_maint.get(), m_security.get()}) {
        page->MoveWindow(2, top, kScreenWidth - 11, kScreenHeight - top - 34);
        page->ShowWindow(SW_HIDE);
    }
}

void COperatorPanelDlg::SelectPage(int index) {
    // Everything is hidden first and one page shown at the end, so the former selection need not
    // be known.
    for (const UINT id : kHighlightedLabels) {
        GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
    // The order must match kHighlightedLabels and kPageButtons, since one index serves all three.
    CWnd* containers[] = {m_monitor.get(), &m_editorTabs, &m_configTabs, m_maint.get(), m_security.get()};
    for (CWnd* container : containers) {
        container->ShowWindow(SW_HIDE);
    }
    // An index outside the pages falls back to the monitor, which keeps the array accesses below
    // in range.
    if (index < kMonitor || index > kSecurity) {
        index = kMonitor;
    }
    m_selectedPage = index;
    if (index == kMonitor) {
        // Choosing the monitor also takes it back to its own first page, even if another was open
        // there before.
        m_monitor->SelectPage(0);
    }
    GetDlgItem(kHighlightedLabels[index])->ShowWindow(SW_SHOW);
    containers[index]->ShowWindow(SW_SHOW);
    // The keypad may still be aimed at an edit on the page that was just hidden.
    ClearKeypadTarget();
}

void COperatorPanelDlg::ClearKeypadTarget() {
    // Without a ready keypad there is nothing to detach. Otherwise its text is emptied before the
    // target is cleared.
    if (CKeyPadDlg* keypad = KeypadIfReady(); keypad != nullptr) {
        SetWindowTextString(keypad, CString());
        keypad->SendMessage(SET_KEYPAD_TARGET, 0, 0);
    }
}

void COperatorPanelDlg::OnPageButton(UINT id) {
    // The position in the table is the page index, since the ids have a gap: 1013 sits at position
    // 4 and selects the security page. An id that is not found gives 5, which SelectPage turns
    // into the monitor.
    const auto* found = std::find(std::begin(kPageButtons), std::end(kPageButtons), id);
    SelectPage(static_cast<int>(found - std::begin(kPageButtons)));
}

void COperatorPanelDlg::OnTabChange(NMHDR*, LRESULT* result) {
    ClearKeypadTarget();
    *result = 0;
}

void COperatorPanelDlg::UpdateUserLabel() {
    SetDlgItemText(kUserId, GetCurrentUserId());
}

BOOL COperatorPanelDlg::IsMethodEditorModified() const {
    // Can be asked before CreatePages has run; there is no method page then, so nothing counts as
    // modified.
    return m_method != nullptr && m_method->IsModified();
}

HBRUSH COperatorPanelDlg::OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
    // The tests go from special to general: captions by id, then blink labels with a brush of
    // their own, then the rest. The brushes returned are members because the system paints with
    // them after this method has returned.
    const UINT id = static_cast<UINT>(window->GetDlgCtrlID());
    if (IsIn(id, kHighlightedLabels)) {
        dc->SetTextColor(kYellow);
        dc->SetBkMode(TRANSPARENT);
        return m_highlightBrush;
    }
    if (IsIn(id, kPlainLabels)) {
        dc->SetTextColor(kBlack);
        dc->SetBkMode(TRANSPARENT);
        return m_plainBrush;
    }
    if (const auto* label = dynamic_cast<CBlinkLabel*>(window); label != nullptr) {
        // A blink label without a current brush falls through and is painted like an ordinary
        // control.
        if (const HBRUSH own = label->GetCurrentBrush(); own != nullptr) {
            return own;
        }
    }
    if (kind == CTLCOLOR_STATIC) {
        dc->SetBkMode(TRANSPARENT);
    }
    return m_plainBrush;
}

void COperatorPanelDlg::OnOK() {
    // Closing the dialog by OK or Cancel passes the same checks as the Exit button.
    OnExit();
}

void COperatorPanelDlg::OnCancel() {
    OnExit();
}

void COperatorPanelDlg::OnExit() {
    CActivityController* activities = CActivityController::GetInstance();
    // In gas saver mode the two refusals below are skipped. Otherwise a running sequence and a
    // power-up each add a sentence, joined by a line break when both apply.
    if (!activities->IsExecutingActivity(CActivityController::GAS_SAVER_MODE)) {
        CString refusal;
        if (activities->IsExecutingActivity(CActivityController::RUNNING_SEQUENCE)) {
            refusal += _T("Unable to perform this operation while running a sequence.");
        }
        if (activities->IsExecutingActivity(CActivityController::POWER_UP)) {
            refusal += CString(refusal.IsEmpty() ? _T("") : _T("\n")) +
                       _T("Unable to perform this operation while performing PowerUp.");
        }
        if (!refusal.IsEmpty()) {
            AfxMessageBox(refusal, MB_ICONSTOP);
            return;
        }
    }
    // Two dialogs must both end with OK, the confirmation and then the login. Cancelling either
    // one returns before anything has been shut down.
    CExitDlg exit;
    if (exit.DoModal() != IDOK) {
        return;
    }
    CCnfgSysQXAdminLoginDlg access(1);
    if (access.DoModal() != IDOK) {
        return;
    }
    if (CKeyPadDlg* keypad = KeypadIfReady(); keypad != nullptr) {
        keypad->SendMessage(SHOW_KEYPAD, reinterpret_cast<WPARAM>(GetSafeHwnd()), 0);
    }
    // Called while the link is still up, as Disconnect follows only after the poller has stopped.
    ShutDownDevice();
    // The poller lets go of the life line before the link closes it.
    CTOCUILifeLineDataPoller::Stop();
    CUICommunication::Disconnect();
    // Deleting a null pointer is allowed, so this also holds when no help window was made. The
    // registered pointer is cleared right after, so a late help message finds none and returns.
    delete GetHelpWindow();
    SetHelpWindow(nullptr);
    EndDialog(IDOK);
}

void COperatorPanelDlg::OnSwitchUser() {
    CString reason;
    // Any result other than 0 is a refusal, and the text to show comes back in the reason.
    if (CanPerformActivity(CActivityController::SWITCH_USER, reason) != 0) {
        AfxMessageBox(reason, MB_ICONSTOP | MB_TOPMOST);
        return;
    }
    CSwitchUserDlg dialog(this);
    dialog.DoModal();
}

void COperatorPanelDlg::OnDetailedMessage() {
    UINT type = MB_ICONINFORMATION;
    switch (m_messageType) {
    case kWarning:
        type = MB_ICONWARNING | MB_TOPMOST;
        break;
    case kError:
        type = MB_ICONSTOP | MB_TOPMOST;
        break;
    case kNotice:
        type = MB_ICONINFORMATION | MB_TOPMOST;
        break;
    default:
        break;
    }
    CString text = m_detailedMessage;
    // Without details the box repeats the status label's own text, always as plain information,
    // whatever type the last message had.
    if (text.IsEmpty()) {
        m_statusLabel.GetWindowText(text);
        type = MB_ICONINFORMATION;
    }
    MessageBox(text, Text(panel_text::kDetailedMessageTitle), type);
}

LRESULT COperatorPanelDlg::OnShowHelp(WPARAM wParam, LPARAM) {
    CHelpWnd* help = GetHelpWindow();
    if (help == nullptr) {
        return 0;
    }
    // The object can outlive its window, so the window is made again when its handle is gone.
    if (help->GetSafeHwnd() == nullptr) {
        help->Create(CHelpWnd::IDD, nullptr);
    }
    help->ShowWindow(SW_HIDE);
    // A nonzero argument starts the viewer. The help window posts 0 when it is closed, which only
    // hides it.
    if (wParam != 0) {
        help->LaunchHelpViewer();
    }
    return 0;
}

LRESULT COperatorPanelDlg::OnLifeLinePacket(WPARAM wParam, LPARAM lParam) {
    // Once the loss has been reported, a packet must not overwrite the notice in the status label.
    if (m_connectionLost) {
        return 0;
    }
    // The latest record as a whole, whatever the poller does meanwhile.
    TakeLatestStatus(GetGlobalStatus());
    const CTOCStatusStruct& status = GetGlobalStatus();
    m_changes = RefreshStatusBar(status);
    // These pages also receive the detector values packed into the message. When several packets
    // are waiting, those can be older than the status record just taken.
    m_monitor->OnLifeLineUpdate(wParam, lParam);
    m_general->OnLifeLineUpdate(wParam, lParam);
    m_maint->OnLifeLineUpdate(wParam, lParam);
    m_method->OnLifeLineUpdate(wParam, lParam);
    return 0;
}

LRESULT COperatorPanelDlg::OnLifeLineClosed(WPARAM, LPARAM) {
    if (m_connectionLost) {
        return 0;
    }
    // Set before the message box below, which keeps dispatching messages while it is open; a
    // second notice or a packet arriving meanwhile returns at once.
    m_connectionLost = true;
    if (m_statusLabel.GetSafeHwnd() != nullptr) {
        m_statusLabel.SetWindowText(Text(panel_text::kConnectionLost));
        // Stored so that a tap on the status label can still explain the loss after the box has
        // been closed.
        m_detailedMessage = Text(panel_text::kConnectionLostDetails);
        m_statusLabel.SetSteadyBkColor(kOrange);
        m_statusLabel.SetSteadyTextColor(kYellow);
        m_statusLabel.SetMode(CBlinkLabel::kBlinking);
    }
    // Comes last because it blocks until it is answered, and the label behind it should already
    // show the loss.
    AfxMessageBox(Text(panel_text::kLifeLineLost), MB_ICONSTOP);
    return 0;
}
