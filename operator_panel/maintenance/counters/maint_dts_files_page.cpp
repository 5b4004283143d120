/*
 * Sends the device named requests that copy or remove the checked file categories, or remove the
 * oldest pending transfer file. A copy or removal opens its modal progress dialog only after the
 * device has accepted the request. While that dialog runs, its address stands in a static slot,
 * through which OnLifeLineUpdate passes the progress on. Once it closes, the checks are cleared
 * and the whole counters screen fetches its counts again.
 */
#include "operator_panel/maintenance/counters/maint_dts_files_page.h"

#include "operator_panel/maintenance/counters/maint_sys_counter_dlg.h"
#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/message_box.h"
#include "shared_types/protocol/payload_types.h"

namespace {

using panel_text::Text;

enum : UINT {
    kCopy = 1294,
    kRemove = 1153,
    kResetDts = 1310,
    kUpdating = 1927,
    kCopyFailed = 57822,
    kRemoveFailed = 57823,
    kConfirmRemove = 57920,
    kConfirmResetDts = 11,
    kOldestRemoved = 12,
    // The panel's own texts.
    kStillRunning = 58760,
    kNothingRemoved = 58761,
};

constexpr int kFilesActivity = 44;

void ShowFailure(UINT format, const CString& reason) {
    CString text;
    text.Format(Text(format), MaintReason(reason).GetString());
    ShowMaintError(text);
}

bool Confirmed(UINT question) {
    return AfxMessageBox(Text(question), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

} // namespace

CCopyFilesProgressDlg* CMaintDTSFilesPage::ms_pCopyDlg = nullptr;
CRemoveFilesProgressDlg* CMaintDTSFilesPage::ms_pRemoveDlg = nullptr;

BEGIN_MESSAGE_MAP(CMaintDTSFilesPage, CMaintCounterResetPage)
ON_BN_CLICKED(kCopy, OnCopy)
ON_BN_CLICKED(kRemove, OnRemove)
ON_BN_CLICKED(kResetDts, OnResetDTS)
END_MESSAGE_MAP()

template <class Progress>
void CMaintDTSFilesPage::ChangeSelectedFiles(LPCTSTR command, Progress*& slot, UINT failure) {
    CString reason;
    if (CanPerformActivity(kFilesActivity, reason) != 0) {
        ShowFailure(failure, reason);
        return;
    }
    const std::vector<int> ids = CheckedIds();
    if (ids.empty())
        return;
    // The request goes out before the dialog opens. When it fails, the checks stay set, so the
    // operator can repeat the same choice.
    const MaintAnswer answer = SendIds(command, ids);
    if (answer.Failed()) {
        // The device refuses a second copy or removal while one runs, without a reason.
        const bool running = answer.sent == 0 && answer.result == 1 && answer.error.IsEmpty();
        ShowFailure(failure, running ? Text(kStillRunning) : answer.error);
        return;
    }
    {
        Progress progress;
        // DoModal runs its own message loop, so life line updates arrive during the call and find
        // the dialog only through the slot. It must be null again before progress is destroyed, or
        // the next update would use a dead dialog.
        slot = &progress;
        progress.DoModal();
        slot = nullptr;
    }
    ClearChecks();
    RefreshSystemCounters();
}

void CMaintDTSFilesPage::OnCopy() {
    ChangeSelectedFiles(_T("CopySelectedFiles"), ms_pCopyDlg, kCopyFailed);
}

void CMaintDTSFilesPage::OnRemove() {
    if (!Confirmed(kConfirmRemove))
        return;
    ChangeSelectedFiles(_T("RemoveSelectedFiles"), ms_pRemoveDlg, kRemoveFailed);
}

void CMaintDTSFilesPage::OnResetDTS() {
    if (!Confirmed(kConfirmResetDts))
        return;
    CString reason;
    if (CanPerformActivity(kFilesActivity, reason) != 0) {
        ShowFailure(kRemoveFailed, reason);
        return;
    }
    ShowMaintBusy(Text(kUpdating));
    const MaintAnswer answer = SendMaintRequest(_T("ResetDTSFile"), {}, TOC_DT_VALUE_LIST);
    HideMaintBusy(this);
    // The result is a count here, so a positive value is a success: 1 reports a removal, 0 reports
    // that nothing was removed, and -1 shows the failure.
    if (answer.sent != 0 || answer.result < 0) {
        ShowFailure(kRemoveFailed, answer.error);
        return;
    }
    // The device answers with the number of files it removed: none while
    // data transfer is not running.
    AfxMessageBox(Text(answer.result > 0 ? kOldestRemoved : kNothingRemoved), MB_ICONINFORMATION);
    if (answer.result > 0)
        RefreshSystemCounters();
}

void CMaintDTSFilesPage::OnLifeLineUpdate() {
    // A slot is null unless its dialog is running, so an update without a dialog does nothing
    // here.
    if (ms_pCopyDlg != nullptr)
        ms_pCopyDlg->UpdateProgress();
    if (ms_pRemoveDlg != nullptr)
        ms_pRemoveDlg->UpdateProgress();
}

void CMaintDTSFilesPage::Layout(int cx, int cy) {
    if (CWnd* grid = m_grid.GetGridWindow(); grid != nullptr)
        grid->MoveWindow(5, 5, cx - 10, cy - 70);
    // The sizes leave a margin of 5. For a page of 600 by 400 the grid ends at y 335, Copy and
    // Remove stand at y 340, Remove from x 380 to 595, and the third button at y 370.
    const std::pair<UINT, CPoint> buttons[] = {
        {kCopy, CPoint(5, cy - 60)}, {kRemove, CPoint(cx - 220, cy - 60)}, {kResetDts, CPoint(115, cy - 30)}};
    for (const auto& [id, at] : buttons)
        if (CWnd* button = GetDlgItem(static_cast<int>(id)); button != nullptr)
            button->MoveWindow(at.x, at.y, 215, 25);
}
