#pragma once

// The editor of one named configuration: new (an empty name) or stored. It
// holds the record in the shown units on three pages, stores a converted
// copy with Create or Update (or under a new name), prints the stored one,
// and ends with IDOK after every store.
#include <vector>

#include "operator_panel/config_system/named/named_basic_page.h"
#include "operator_panel/config_system/named/named_ext_io_page.h"
#include "operator_panel/config_system/named/named_relays_page.h"
#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "operator_panel/widgets/tabs/page_tab_ctrl.h"

class CCnfgNamedDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 304;
    static constexpr UINT kNameId = 1051, kSaveId = 1028, kSaveAsId = 1029, kTabsId = 1001;
    static constexpr UINT kPrintId = 1185, kHelpId = 1186;

    CCnfgNamedDlg(const CString& name, CWnd* parent);
    const TOCConfigStruct& Config() const { return m_config; }
    BOOL IsNew() const { return m_bNew; }
    CPageTabCtrl& Tabs() { return m_tabPages; }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    void OnSave();
    void OnSaveAs();
    void OnPrint();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    int UpdatePages(BOOL save);
    int ValidatePages(CString& reasons);
    int LoadConfig(CString& error);
    int SaveConfig();
    void SetupNameEdit();
    // Validation and the exchange into the record; FALSE after either failed.
    BOOL CheckAndTakePages();

    TOCConfigStruct m_config;
    BOOL m_bNew = TRUE;
    CPageTabCtrl m_tabPages;
    CTextEdit m_editName;
    CCnfgNamedChamberPage m_pageBasic;
    CCnfgNamedRelaysPage m_pageBuiltInIO;
    CCnfgNamedAnalogOutPage m_pageExternalIO;
    std::vector<TabPageInfo> m_tabs;
    std::vector<TabPageInfo*> m_tabList;
};
