/*
 * Shows how far a copy or removal of files has come, using counts from the global status. The two
 * dialogs differ in their control ids and in the status getters they pass to the shared base.
 * UpdateProgress is meant to be called repeatedly; it unlocks OK once, and OnOK then resets the
 * status and closes.
 */
#include "operator_panel/maintenance/counters/files_progress_dlg.h"

#include <algorithm>

#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/controls.h"
#include "platform/ui/message_box.h"
#include "shared_types/status/status_struct.h"

CCopyFilesProgressDlg::CCopyFilesProgressDlg()
    : CFilesProgressDlg(IDD, {1157, 1158, 1154}, &CTOCStatusStruct::GetNoOfFilesToCopy,
                        &CTOCStatusStruct::GetNoOfFilesCopied) {}

CRemoveFilesProgressDlg::CRemoveFilesProgressDlg()
    : CFilesProgressDlg(IDD, {1162, 1163, 1159}, &CTOCStatusStruct::GetNoOfFilesToRemove,
                        &CTOCStatusStruct::GetNoOfFilesRemoved) {}

BOOL CFilesProgressDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    if (CWnd* ok = GetDlgItem(IDOK); ok != nullptr)
        ok->EnableWindow(FALSE);
    return TRUE;
}

void CFilesProgressDlg::UpdateProgress() {
    // Without a window there are no controls to update yet.
    if (GetSafeHwnd() == nullptr)
        return;
    const CTOCStatusStruct& status = GetGlobalStatus();
    const int total = std::max(0, (status.*m_getTotal)());
    // The total was raised to at least 0 because std::clamp needs an upper bound not below the
    // lower one. A count of 7 out of 5 shows as 5.
    const int done = std::clamp((status.*m_getDone)(), 0, total);
    const CopyRemoveCompleted state = status.GetCopyRemoveCompleted();
    auto* bar = static_cast<CProgressCtrl*>(GetDlgItem(static_cast<int>(m_controls.bar)));
    if (total != m_lastTotal) {
        m_lastTotal = total;
        if (bar != nullptr)
            bar->SetRange32(0, total);
    }
    if (bar != nullptr)
        bar->SetPos(done);
    CString text;
    text.Format(_T("%d"), total);
    SetDlgItemText(static_cast<int>(m_controls.total), text);
    text.Format(_T("%d"), done);
    SetDlgItemText(static_cast<int>(m_controls.done), text);
    // OK once the work is done or has failed.
    const bool failed = state == COPY_REMOVE_FAILED;
    // m_finished latches, so OK stays usable even if later counts or states differ.
    if (!m_finished && (failed || (state == COPY_REMOVE_IN_PROGRESS && done >= total))) {
        m_finished = true;
        if (CWnd* ok = GetDlgItem(IDOK); ok != nullptr)
            ok->EnableWindow(TRUE);
    }
    if (failed) {
        const CString error = ShownAsData(status.GetCopyRemoveErrorMessage());
        if (!error.IsEmpty() && error != m_lastError) {
            // Remembered before the box opens: a modal box keeps dispatching messages, so another
            // update could arrive meanwhile and would show the same error again.
            m_lastError = error;
            AfxMessageBox(error);
        }
    }
}

void CFilesProgressDlg::OnOK() {
    // Enter does not close it before the button is usable.
    if (!m_finished)
        return;
    // The answer is not examined, so the dialog closes whatever the request returns.
    SendMaintRequest(_T("ResetCopyRemoveProgressStatus"), {});
    EndDialog(IDOK);
}
