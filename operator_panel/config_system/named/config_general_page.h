#pragma once

// The Config tab's General page: the named configurations, the active one
// marked, with Add, View / Modify, Delete and Make Active. It follows the
// active name of the life line.
#include "operator_panel/config_system/named/config_list_ctrl.h"
#include "operator_panel/config_system/pages/config_board_page.h"

// A white Config page as the boards are, without picture buttons: its own
// handlers check their rights.
class CConfigGeneralPage : public CConfigBoardPage {
public:
    static constexpr UINT IDD = 156;
    static constexpr UINT kListId = 1095, kAddId = 1070, kViewModifyId = 1071, kDeleteId = 1072;
    static constexpr UINT kMakeActiveId = 1073, kHelpId = 1186;

    CConfigGeneralPage();
    // 0; a change of the active name (any letter case) reloads the list.
    LRESULT OnLifeLineUpdate(WPARAM wParam, LPARAM lParam);
    CConfigListCtrl& List() { return m_listConfigs; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnAdd();
    void OnViewModify();
    void OnDelete();
    void OnMakeActive();
    void OnHelp();
    void OnItemChanged(NMHDR* header, LRESULT* result);
    void OnDblClk(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void UpdateButtons();
    void Refresh();
    // The selected entry's name, copied: a life-line refresh during a
    // message box or dialog rebuilds the entries.
    CString SelectedName(BOOL* active = nullptr) const;

    CConfigListCtrl m_listConfigs;
    CString m_strActiveConfigName;
};
