#pragma once

// The self test: started and aborted here, followed device by device on the
// life line, with the results of the running test beside those of the last
// stored one, their detail texts on request, and the stored results printed.
#include <array>

#include "operator_panel/maintenance/maint_page.h"
#include "operator_panel/widgets/blink_label.h"
#include "shared_types/records/maintenance.h"

class CMaintSelfTestDlg : public CGreyDialog, public CMaintUpdatable {
public:
    static constexpr UINT IDD = 348;
    explicit CMaintSelfTestDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}

    // The page's slot passes no force flag.
    LRESULT OnLifeLineUpdate() override { return Update(false); }
    LRESULT Update(bool force);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Escape does not close the page.
    void OnCancel() override {}
    void OnStartAbort();
    void OnPrint();
    void OnHelp();
    void OnLastResultClicked(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    enum class Results { current, last };
    int FetchResults(CTOCSelfTest& record, Results kind);
    void LoadLastResults();
    void ShowLastTest();
    void UpdateButtons();
    static void ShowStatus(CBlinkLabel& label, int status);
    static void ShowNeutral(CBlinkLabel& label, const CString& text);

    std::array<CBlinkLabel, CTOCSelfTest::kItemCount> m_current;
    std::array<CBlinkLabel, CTOCSelfTest::kItemCount> m_last;
    CTOCSelfTest m_currentRecord;
    CTOCSelfTest m_lastRecord;
    BYTE m_displayed = 255;
    bool m_progress = false;
    bool m_running = false;
};
