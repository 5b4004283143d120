#pragma once

// The "Files" tab of the system counters screen: the file categories of the
// flash store with their counts, copied to the storage card or removed by
// the device while a progress dialog follows the life line, and the oldest
// pending data-transfer file removed.
#include "operator_panel/maintenance/counters/counter_rows.h"
#include "operator_panel/maintenance/counters/files_progress_dlg.h"

class CMaintDTSFilesPage : public CMaintCounterResetPage {
public:
    static constexpr UINT IDD = 6005;
    CMaintDTSFilesPage() : CMaintCounterResetPage(IDD, {1, 12, 3}) {}

    void OnLifeLineUpdate();

    // The progress dialogs while they run.
    static CCopyFilesProgressDlg* ms_pCopyDlg;
    static CRemoveFilesProgressDlg* ms_pRemoveDlg;

protected:
    void Layout(int cx, int cy) override;
    void OnCopy();
    void OnRemove();
    void OnResetDTS();
    DECLARE_MESSAGE_MAP()

private:
    // Sends the checked categories with the command and follows the work in
    // the dialog; the message of `failure` tells a refusal.
    template <class Progress> void ChangeSelectedFiles(LPCTSTR command, Progress*& slot, UINT failure);
};
