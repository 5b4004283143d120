#pragma once

// The system counters screen: the instrument's usage counters on six tabs,
// reset by selection, and the data-transfer files on a seventh; the counts
// come from the device as one counter record.
#include <array>
#include <vector>

#include "operator_panel/maintenance/counters/counter_rows.h"
#include "operator_panel/maintenance/counters/maint_dts_files_page.h"
#include "operator_panel/maintenance/maint_page.h"
#include "operator_panel/widgets/tabs/page_tab_ctrl.h"

class CMaintSysCounterDlg : public CGreyDialog, public CMaintUpdatable {
public:
    static constexpr UINT IDD = 284;
    static constexpr int kCounterPages = 6;
    explicit CMaintSysCounterDlg(CWnd* parent = nullptr);
    ~CMaintSysCounterDlg() override;

    // Fetches and shows all counts: 0, or -1 after the error was shown.
    int RefreshCounters();
    LRESULT OnLifeLineUpdate() override;

    CMaintCounterResetPage& CounterPage(int tab) { return m_pages[static_cast<std::size_t>(tab)]; }
    CMaintDTSFilesPage& FilesPage() { return m_filesPage; }
    CPageTabCtrl& Tabs() { return m_tabs; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnPrint();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    void CreateTabPages();

    SysCounterRowTable m_rows;
    CPageTabCtrl m_tabs;
    std::array<CMaintCounterResetPage, kCounterPages> m_pages;
    CMaintDTSFilesPage m_filesPage;
    std::array<TabPageInfo, kCounterPages + 1> m_tabEntries;
    std::vector<TabPageInfo*> m_tabList;
};

// The open system counters screen fetches its counts again; -1 without one.
int RefreshSystemCounters();
