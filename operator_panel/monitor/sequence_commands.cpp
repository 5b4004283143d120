// The Sequence page's commands: load a stored sequence as the active one,
// unload it, add or insert samples, remove samples, print and help. Each
// change is one request; the page shows the sequence the device answers with.
#include "operator_panel/monitor/add_samples_choice.h"
#include "operator_panel/monitor/failure_reason.h"
#include "operator_panel/monitor/load_active_sequence_dlg.h"
#include "operator_panel/monitor/print_request.h"
#include "operator_panel/monitor/sequence_page.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/enums.h"

namespace {

using panel_text::Text;

// Loading and unloading share one right and verb, adding and removing the other.
constexpr DWORD kLoadRight = 0x10, kModifyRight = 0x20;
constexpr UINT kVerbModify = 2101, kVerbLoad = 2102;
constexpr int kLoadActivity = 2, kUnloadActivity = 3, kModifyActivity = 4;
constexpr int kActiveSequencePayload = 41, kActiveSequenceReport = 41;
// The sample is being or has been processed.
constexpr int kAlreadyProcessed = 777;

// The texts given to ShowFailure are formats, and their placeholders must fit its `named` flag:
// kLoadFailed, kUnloadFailed and kRemoveFailed take the sequence caption and a reason, while
// kAddFailed, kAddRefused and kRemoveRefused take the reason alone.
enum : UINT {
    kBusyLoading = 1641,
    kLoadFailed = 1971,
    kRemoveFailed = 1613,
    kBusyUpdating = 2144,
    kAskRemove = 2249,
    kAddFailed = 2329,
    kNothingSelected = 2330,
    kProcessed = 2359,
    kAskRemoveSet = 2488,
    kHelpTitle = 2502,
    kAskUnload = 57469,
    kUnloadFailed = 57498,
    kAddRefused = 57582,
    kRemoveRefused = 57586,
    kBusyUnloading = 57661,
};

constexpr UINT kStop = MB_ICONSTOP | MB_TOPMOST, kRefused = MB_ICONQUESTION | MB_TOPMOST,
               kNotice = MB_ICONINFORMATION | MB_TOPMOST, kQuestion = MB_YESNO | MB_ICONQUESTION | MB_TOPMOST;

bool Yes(UINT textId) {
    return AfxMessageBox(Text(textId), kQuestion) == IDYES;
}

// The vial the at-line autosampler takes a sample type from; 0 for others.
int AtLineVial(int sampleType) {
    // Relies on the QC types having consecutive values: QC1 gives 2004 and QC4 gives 2007. The
    // check standards below work the same way, from 2001 to 2003.
    if (sampleType >= SMPL_TYPE_QC1 && sampleType <= SMPL_TYPE_QC4)
        return 2004 + (sampleType - SMPL_TYPE_QC1);
    if (sampleType >= SMPL_TYPE_CHKSTD1 && sampleType <= SMPL_TYPE_CHKSTD1 + 2)
        return 2001 + (sampleType - SMPL_TYPE_CHKSTD1);
    return sampleType == SMPL_TYPE_CLEAN_UP ? 2000 : 0;
}

AddSamplesDialog& AddDialog() {
    // Built on first use, so a setter that runs during static initialisation in another source
    // file still finds it constructed.
    static AddSamplesDialog dialog;
    return dialog;
}

} // namespace

// Until a dialog is set here, or after an empty one is, OnAddInsertSamples ends without a message
// once its checks have passed.
void SetAddSamplesDialog(AddSamplesDialog dialog) {
    AddDialog() = std::move(dialog);
}

const AddSamplesDialog& GetAddSamplesDialog() {
    return AddDialog();
}

// The user's right comes first, then whether the activity is possible now, then the operator's
// choice, so nobody picks a sequence for a load that would be refused.
void CMonitorSequenceDlg::OnLoadActiveSequence() {
    if (!CheckUserRight(kLoadRight, TRUE, kVerbLoad))
        return;
    // Anything but 0 is a refusal, and its reason is shown as it stands in m_requestError.
    if (CanPerformActivity(kLoadActivity, m_requestError) != 0) {
        ShowFailure(kLoadFailed, true, m_requestError, kStop);
        return;
    }
    CString name;
    {
        // The inner block destroys the dialog before the busy box appears and the request goes
        // out; only the chosen name outlives it.
        CLoadActiveSequenceDlg dialog;
        if (dialog.DoModal() != IDOK)
            return;
        name = dialog.GetSelectedName();
    }
    ShowBusyDialog(kBusyLoading, FALSE);
    CTOCActiveSequence received;
    const int sent = SendSequenceRequest(_T("CreateActiveSequence"), 0, name, nullptr, &received);
    // Taken down before the result is looked at, so neither outcome leaves the busy box over the
    // page or over a failure message.
    HideBusyDialog();
    SetForegroundWindow();
    // The request can fail in two ways: the sending itself (`sent`) or the result that came back
    // (m_requestResult). Either one leaves the sequence shown so far in place.
    if (sent < 0 || m_requestResult < 0) {
        ShowFailure(kLoadFailed, true, FailureReason(m_requestError), kStop);
        return;
    }
    ShowSequence(received);
    UpdateButtons();
}

void CMonitorSequenceDlg::OnUnloadActiveSequence() {
    if (!CheckUserRight(kLoadRight, TRUE, kVerbLoad))
        return;
    if (CanPerformActivity(kUnloadActivity, m_requestError) != 0) {
        ShowFailure(kUnloadFailed, true, m_requestError, kStop);
        return;
    }
    if (!Yes(kAskUnload))
        return;
    ShowBusyDialogText(Text(kBusyUnloading), FALSE);
    const int sent = SendSequenceRequest(_T("UnloadActiveSequence"), 0, GetCurrentUserId(), nullptr, nullptr);
    HideBusyDialog();
    SetForegroundWindow();
    if (sent < 0 || m_requestResult < 0) {
        ShowFailure(kUnloadFailed, true, FailureReason(m_requestError), kStop);
        return;
    }
    // An empty sequence has no name, so UpdateButtons then disables unload, add and remove.
    ShowSequence(CTOCActiveSequence());
    UpdateButtons();
}

void CMonitorSequenceDlg::OnAddInsertSamples() {
    if (!CheckUserRight(kModifyRight, TRUE, kVerbModify))
        return;
    if (CanPerformActivity(kModifyActivity, m_requestError) != 0) {
        ShowFailure(kAddRefused, false, m_requestError, kRefused);
        return;
    }
    const AddSamplesDialog& dialog = GetAddSamplesDialog();
    if (!dialog)
        return;
    // The dialog template follows the device's oxidation mode, not the sample introduction that
    // AddSamples looks at.
    const UINT templateId = GetDeviceOxidationMode() == OXIDATION_MODE_SOLIDS ? 342 : 130;
    if (const std::optional<AddSamplesChoice> choice = dialog(templateId, this))
        AddSamples(*choice);
}

// Builds one row per sample, all alike but for the numbered id, and sends them in a single
// request. The page then shows the sequence that comes back rather than adding the rows itself.
void CMonitorSequenceDlg::AddSamples(const AddSamplesChoice& choice) {
    const SampleIntro intro = GetGlobalStatus().GetSampleIntroInUse();
    CTOCActiveSequence request;
    for (int i = 0; i < std::min<int>(choice.sampleCount, kMaxGridRows); ++i) {
        auto* row = new CTOCActiveSequenceRow;
        row->smplType = static_cast<SmplType>(choice.sampleType);
        if (row->smplType == SMPL_TYPE_REAGENT_BLANK)
            row->usRgntBlankSource = 2;
        // With the at-line autosampler the chosen vial is ignored: the sample type fixes the
        // position, and a type without one gets 0.
        row->nVialNum = intro == SI_ATLINE_AS ? AtLineVial(choice.sampleType) : choice.vial;
        row->nSmplPriority = static_cast<SmplPriority>(choice.priority);
        row->strPrimaryMthNm = choice.method;
        row->strAltMthNm1 = choice.alternateMethod1;
        row->strAltMthNm2 = choice.alternateMethod2;
        row->strCustID = choice.customerId;
        row->strComments = choice.comment;
        // From milligrams to grams: 250 becomes 0.25. For other introductions the mass keeps the
        // row's default.
        if (intro == SI_SOLIDS)
            row->dSampleMass = choice.sampleMassMg * 0.001;
        // AddGridRow puts a star after the number of rows that carry this mark.
        row->usOperatorInserted = 1;
        row->strSmplID = choice.sampleId;
        // An id "Blank" with start 5 and three samples gives "Blank#5", "Blank#6" and "Blank#7".
        if (choice.increment) {
            CString suffix;
            suffix.Format(_T("#%d"), choice.incrementStart + i);
            row->strSmplID += suffix;
        }
        row->usReps = static_cast<unsigned short>(choice.replicates);
        request.lstRows.AddTail(row);
    }
    // The priority travels twice, in each row and as the text argument of the request.
    CString priority;
    priority.Format(_T("%d"), choice.priority);
    ShowBusyDialog(kBusyUpdating, FALSE);
    CTOCActiveSequence received;
    const int sent = SendSequenceRequest(_T("UpdateActiveSequence"), kActiveSequencePayload, priority,
                                         &request, &received);
    HideBusyDialog();
    if (sent >= 0 && m_requestResult >= 0) {
        ShowSequence(received);
        UpdateButtons();
        return;
    }
    ShowFailure(kAddFailed, false, FailureReason(m_requestError), kStop);
}

void CMonitorSequenceDlg::OnRemoveSample() {
    if (!CheckUserRight(kModifyRight, TRUE, kVerbModify))
        return;
    if (CanPerformActivity(kModifyActivity, m_requestError) != 0) {
        ShowFailure(kRemoveRefused, false, m_requestError, kRefused);
        return;
    }
    // The rows are read before the question is asked, and the same selection is then passed on, so
    // the answer applies to what was selected at that moment.
    const std::vector<int> selected = SelectedGridRows(m_grid);
    if (selected.empty()) {
        AfxMessageBox(Text(kNothingSelected), kNotice);
        return;
    }
    if (Yes(kAskRemove))
        RemoveSelectedSamples(selected);
}

void CMonitorSequenceDlg::RemoveSelectedSamples(const std::vector<int>& selected) {
    // The removal can hold more rows than were selected, as partner rows may be added. The
    // operator is then asked a second time, since more would go than was picked.
    const sequence_rows::Removal removal = sequence_rows::RemovalRows(Rows(), selected);
    if (removal.rows.empty())
        return;
    if (removal.partnersAdded && !Yes(kAskRemoveSet))
        return;
    CTOCActiveSequence request;
    // The request gets its own heap copies, so its list shares no row objects with `removal`.
    for (const CTOCActiveSequenceRow& row : removal.rows)
        request.lstRows.AddTail(new CTOCActiveSequenceRow(row));
    ShowBusyDialog(kBusyUpdating, FALSE);
    CTOCActiveSequence received;
    const int sent = SendSequenceRequest(_T("RemoveAndUpdateActiveSequence"), kActiveSequencePayload,
                                         CString(), &request, &received);
    HideBusyDialog();
    // Has to come before the general test: 777 is not negative and would otherwise pass for
    // success, showing `received` as the new sequence.
    if (m_requestResult == kAlreadyProcessed) {
        AfxMessageBox(Text(kProcessed), kNotice);
        return;
    }
    if (sent < 0 || m_requestResult < 0) {
        ShowFailure(kRemoveFailed, true, FailureReason(m_requestError), kStop);
        return;
    }
    ShowSequence(received);
}

void CMonitorSequenceDlg::OnPrint() {
    PrintPage(this, kActiveSequenceReport, CString());
}

void CMonitorSequenceDlg::OnHelp() {
    ShowHelp(_T("Mon-Sequence.html"), Text(kHelpTitle));
}
