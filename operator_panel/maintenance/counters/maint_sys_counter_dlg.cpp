/*
 * Shows one counter record from the device on six counter tabs and a files tab. Opening builds the
 * row table first, then the pages that receive its address, and fetches the counts last. Each
 * successful fetch hands the same record to all seven pages. The constructor enters the dialog in
 * g_openDialog, so a page can have everything fetched again through RefreshSystemCounters without
 * knowing the dialog.
 */
#include "operator_panel/maintenance/counters/maint_sys_counter_dlg.h"

#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/monitor/print_request.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/data_exchange.h"
#include "shared_types/records/maintenance.h"

namespace {

using panel_text::Text;

enum : UINT {
    kTabControl = 1001,
    kPrint = 1185,
    kHelp = 1186,
    kLoading = 1832,
    kRetrieveFailed = 1588,
    kSystemCounters = 2323,
    kFilesTitle = 57808,
};

// Indexed by tab number, so it needs one title for each of the kCounterPages tabs, in tab order.
constexpr UINT kTabTitles[] = {2318, 2044, 2319, 2320, 2321, 2322};
constexpr COLORREF kGrey = RGB(230, 230, 230), kOtherTab = RGB(197, 197, 197);
constexpr int kSystemCountersReport = 52;
// Comes right after counter tabs 0 to 5, so it must equal kCounterPages; m_tabEntries has one
// extra place for it.
constexpr int kFilesTab = 6;

CMaintSysCounterDlg* g_openDialog = nullptr;

} // namespace

int RefreshSystemCounters() {
    return g_openDialog != nullptr ? g_openDialog->RefreshCounters() : -1;
}

BEGIN_MESSAGE_MAP(CMaintSysCounterDlg, CGreyDialog)
ON_STN_CLICKED(kPrint, OnPrint)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

CMaintSysCounterDlg::CMaintSysCounterDlg(CWnd* parent) : CGreyDialog(IDD, parent) {
    g_openDialog = this;
}

CMaintSysCounterDlg::~CMaintSysCounterDlg() {
    // Only the dialog that is entered clears the pointer; if another one was constructed later,
    // its entry stays.
    if (g_openDialog == this)
        g_openDialog = nullptr;
}

void CMaintSysCounterDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kTabControl, m_tabs);
}

BOOL CMaintSysCounterDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    BuildCounterTable(m_rows);
    CreateTabPages();
    RefreshCounters();
    return TRUE;
}

void CMaintSysCounterDlg::CreateTabPages() {
    // The list holds pointers into m_tabEntries, a member array whose elements do not move.
    // Entries are added in tab order, so list position and tab number agree.
    m_tabList.clear();
    for (int tab = 0; tab < kCounterPages; ++tab) {
        auto& page = m_pages[static_cast<std::size_t>(tab)];
        page.CreatePage(tab, &m_rows, &m_tabs);
        m_tabEntries[static_cast<std::size_t>(tab)] = {&page, Text(kTabTitles[tab]), 0};
        m_tabList.push_back(&m_tabEntries[static_cast<std::size_t>(tab)]);
    }
    m_filesPage.CreatePage(kFilesTab, &m_rows, &m_tabs);
    m_tabEntries[kFilesTab] = {&m_filesPage, Text(kFilesTitle), 0};
    m_tabList.push_back(&m_tabEntries[kFilesTab]);
    m_tabs.SetPages(&m_tabList, kGrey, kGrey, kOtherTab);
}

int CMaintSysCounterDlg::RefreshCounters() {
    CTOCCounterData counts;
    ShowMaintBusy(Text(kLoading));
    const MaintAnswer answer = SendMaintRequest(_T("GetCounterDataInfo"), {}, 0, nullptr, &counts);
    HideMaintBusy(this);
    // After a failure the pages are not touched and keep the counts they showed before.
    if (answer.sent < 0 || answer.result < 0) {
        CString text;
        text.Format(Text(kRetrieveFailed), Text(kSystemCounters).GetString(),
                    MaintReason(answer.error, true).GetString());
        ShowMaintError(text);
        return -1;
    }
    for (CMaintCounterResetPage& page : m_pages)
        page.ShowCounts(counts);
    m_filesPage.ShowCounts(counts);
    return 0;
}

LRESULT CMaintSysCounterDlg::OnLifeLineUpdate() {
    // The life line can call before the files page has a window.
    if (m_filesPage.GetSafeHwnd() != nullptr)
        m_filesPage.OnLifeLineUpdate();
    return 0;
}

void CMaintSysCounterDlg::OnPrint() {
    PrintPage(this, kSystemCountersReport, CString());
}

void CMaintSysCounterDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Maint-SysCounter.html"), caption);
}
