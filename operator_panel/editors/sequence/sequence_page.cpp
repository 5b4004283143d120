// The sequence editor page's commands: new, open, save, save as, delete,
// print and help, the checks before a save, and the header fields.
#include "operator_panel/editors/sequence/sequence_page.h"

#include "operator_panel/editors/sequence/sequence_cells.h"
#include "operator_panel/editors/sequence/sequence_ids.h"
#include "operator_panel/editors/sequence/sequence_open_dlg.h"
#include "operator_panel/editors/sequence/sequence_texts.h"
#include "operator_panel/shell/audit_comment.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/widgets/pickers/save_as_dlg.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/core/number_parse.h"
#include "platform/ui/data_exchange.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/util/toc_gen_util.h"

using namespace sequence_editor;
using namespace sequence_ids;

namespace {

enum : UINT {
    kNamePrompt = 1691,
    kOpening = 1928,
    kSaving = 1941,
    kSaveFailed = 1940,
    kCreateVerb = 1969,
    kModifyVerb = 57513,
    kSaved = 2383,
    kSaveAsCaption = 1932,
    kSaveAsPrompt = 1931,
    kSaveChanges = 2441,
    kDeleteQuestion = 2384,
    kDeleting = 1930,
    kDeleted = 1946,
    kDeleteFailed = 1944,
    kUnableToPrint = 2465,
    kNothingToPrint = 2495,
    kSaveBeforePrint = 2496,
    kPrinting = 2477,
    kHelpTitle = 2505,
    kModifyVerbRight = 2093,
    kDeleteVerbRight = 2092,
};

constexpr DWORD RIGHT_SEQUENCE_EDIT = 0x1000;
constexpr DWORD RIGHT_SEQUENCE_DELETE = 0x2000;
constexpr int ACTIVITY_CONTEXT_PRINTING = 6;
constexpr int kNameCharacters = 32;
constexpr LPCTSTR kRefusedNameCharacters = _T("\"|:?<>*\\");
constexpr int kSequenceReport = 39;

CString Decimal(int value) {
    CString text;
    text.Format(_T("%d"), value);
    return text;
}

} // namespace

// Print and help are static controls, which send STN_CLICKED only if the dialog template gives
// them the SS_NOTIFY style.
BEGIN_MESSAGE_MAP(CEditorSequencePage, CEditorPage)
ON_BN_CLICKED(kNew, OnNew)
ON_BN_CLICKED(kOpen, OnOpen)
ON_BN_CLICKED(kSave, OnSave)
ON_BN_CLICKED(kSaveAs, OnSaveAs)
ON_BN_CLICKED(kDelete, OnDelete)
ON_BN_CLICKED(kAddInsert, OnAddInsert)
ON_BN_CLICKED(kRemove, OnRemove)
ON_BN_CLICKED(kImport, OnImport)
ON_STN_CLICKED(kPrint, OnPrint)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CEditorSequencePage, CEditorPage)
ON_EVENT(CEditorSequencePage, CEditorSequencePage::kGridId, kGridLeftButtonDown, OnGridLeftButtonDown,
         VTS_I2 VTS_I2)
ON_EVENT(CEditorSequencePage, CEditorSequencePage::kGridId, kGridDoubleClick, OnGridDoubleClick,
         VTS_I2 VTS_I2)
ON_EVENT(CEditorSequencePage, CEditorSequencePage::kGridId, kGridComboValueChanged, OnGridComboValueChanged,
         VTS_I2 VTS_I2 VTS_BSTR)
ON_EVENT(CEditorSequencePage, CEditorSequencePage::kGridId, kGridRangeSelected, OnGridRangeSelected,
         VTS_I2 VTS_I2 VTS_I2 VTS_I2)
ON_EVENT(CEditorSequencePage, CEditorSequencePage::kGridId, kGridButtonClicked, OnGridButtonClicked,
         VTS_I2 VTS_I2)
END_EVENTSINK_MAP()

CEditorSequencePage::CEditorSequencePage()
    : CEditorPage(IDD), m_edtName(kNameCharacters, kRefusedNameCharacters) {}

CEditorSequencePage::~CEditorSequencePage() = default;

// Sequence and state are reset before the base class call, because MFC's OnInitDialog runs
// DoDataExchange, which reads both. That exchange also attaches m_edtName, so the keypad prompt
// and UpdateButtons have to come after it.
BOOL CEditorSequencePage::OnInitDialog() {
    m_sequence.CleanUp();
    m_nState = SEQ_STATE_NONE;
    CEditorPage::OnInitDialog();
    CRect place;
    if (CWnd* placeholder = GetDlgItem(kGridPlace)) {
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    // The grid takes the place of a placeholder control in the template. If it cannot be made,
    // m_gridMade stays false, and the grid code in this class tests it before touching the grid.
    m_gridMade = m_grid.Create(_T(""), WS_CHILD | WS_VISIBLE, place, this, kGridId) != FALSE;
    if (!m_gridMade) {
        AfxMessageBox(Text(kGridFailed));
    }
    SetupGridColumns(FALSE);
    m_edtName.SetKeypadPrompt(Text(kNamePrompt));
    UpdateButtons();
    CString name;
    // The sequence used last is opened again without error messages; if it can no longer be
    // loaded, the page just starts empty.
    if (SendRequest(_T("LOCALDB"), _T("GetLastLoadedSequenceName"), 0, CString(), CString(), CString(),
                    nullptr, nullptr, &name) == 0 &&
        !name.IsEmpty()) {
        LoadSequence(name, FALSE);
    }
    // FALSE keeps the dialog manager from setting the focus itself.
    return FALSE;
}

// Moves rows and name both ways, but the creator and the modified time only to the screen, as they
// are display fields. UpdateData(TRUE) replaces the rows in m_sequence with those of the grid.
void CEditorSequencePage::DoDataExchange(CDataExchange* dx) {
    CEditorPage::DoDataExchange(dx);
    if (m_gridMade) {
        ExchangeGridRows(dx->m_bSaveAndValidate);
    }
    DDX_Control(dx, kSaveAs, m_btnSaveAs);
    DDX_Control(dx, kSave, m_btnSave);
    DDX_Control(dx, kDelete, m_btnDelete);
    DDX_Control(dx, kName, m_edtName);
    DDX_Text(dx, kName, m_sequence.strSeqNm);
    if (dx->m_bSaveAndValidate) {
        return;
    }
    CString createdBy, modified;
    if (m_nState != SEQ_STATE_NONE) {
        createdBy = m_sequence.strCreatedBy;
        const COleDateTime& time = m_sequence.oleDtsLastModifiedDts;
        const bool valid = time.GetStatus() == COleDateTime::valid;
        // An invalid time is passed on as -1 in all five parts, so that no part is read from an
        // unusable date.
        modified = TOCGenUtil::FormatDateTime(valid ? time.GetYear() : -1, valid ? time.GetMonth() : -1,
                                              valid ? time.GetDay() : -1, valid ? time.GetHour() : -1,
                                              valid ? time.GetMinute() : -1);
    }
    SetDlgItemText(kCreatedBy, createdBy);
    SetDlgItemText(kModified, modified);
}

// Brings the controls in line with m_nState, so it has to follow a change of state. Save As needs
// a stored sequence. The name can be edited only while the sequence is new, because an update is
// sent under that name and must find the stored one.
void CEditorSequencePage::UpdateButtons() {
    const bool shown = m_nState != SEQ_STATE_NONE;
    for (const UINT id : {kSave, kAddInsert, kRemove, kImport}) {
        if (CWnd* control = GetDlgItem(id)) {
            control->EnableWindow(shown);
        }
    }
    if (CWnd* saveAs = GetDlgItem(kSaveAs)) {
        saveAs->EnableWindow(m_nState == SEQ_STATE_STORED);
    }
    m_edtName.SetReadOnly(m_nState != SEQ_STATE_NEW);
}

// Rests on the grid's own flag, so typing a name into a new sequence does not count as a change.
BOOL CEditorSequencePage::IsModified() const {
    return m_nState != SEQ_STATE_NONE && m_gridMade && m_grid.GetModifiedFlagEx();
}

void CEditorSequencePage::ClearModified() {
    if (m_gridMade) {
        m_grid.SetModifiedFlagEx(FALSE);
    }
}

// Row 0 is the heading, so data begins at a count of 2.
bool CEditorSequencePage::HasDataRows() const {
    return m_gridMade && m_grid.GetRowCount() > 1;
}

// The outcome is not checked, as it matters only for what opens next time. OnDelete passes an
// empty name, which OnInitDialog takes as nothing to load.
void CEditorSequencePage::RememberLastLoaded(const CString& name) {
    SendRequest(_T("LOCALDB"), _T("SetSequenceAsLastLoadedSequence"), 0, name, CString(), CString(), nullptr,
                nullptr);
}

// Fetches a stored sequence and shows it, returning 0, or -1 if it could not. It is received into
// a local object first, so a failure or too many rows leaves the data of the sequence on the page
// as it was.
int CEditorSequencePage::LoadSequence(const CString& name, BOOL showErrors) {
    CTOCSequence received;
    ShowBusyDialog(kOpening, FALSE);
    const int loaded = SendRequest(_T("LOCALDB"), _T("FindSequenceByName"), 0, name, CString(), CString(),
                                   nullptr, &received);
    HideBusyDialog();
    if (loaded != 0) {
        if (showErrors) {
            AfxMessageBox(Format2(kUnableToRetrieve, Text(kSequenceName), LastReason()), kStop);
            m_nState = SEQ_STATE_NONE;
            UpdateButtons();
        }
        return -1;
    }
    if (const int rows = static_cast<int>(received.lstRows.GetCount()); rows > kMaxRows) {
        // Shown here, it would be saved without the rows the grid cannot hold.
        if (showErrors) {
            AfxMessageBox(
                Format2(kUnableToRetrieve, Text(kSequenceName),
                        Text(panel_text::kSeparator) + FormatCounts(kTooManyToOpen, rows, kMaxRows)),
                kStop);
        }
        return -1;
    }
    m_sequence = received;
    m_nState = SEQ_STATE_STORED;
    RememberLastLoaded(name);
    const CTOCSequenceRow* first = m_sequence.lstRows.IsEmpty() ? nullptr : m_sequence.lstRows.GetHead();
    // Set before SetupGridColumns, which uses it for the mass column. That call in turn comes
    // before UpdateData(FALSE), since it empties the grid which the exchange then fills.
    m_bHasMass = first != nullptr && sequence_cells::HasMass(first->dSampleMass);
    SetupGridColumns(FALSE);
    UpdateData(FALSE);
    UpdateButtons();
    // Comes after the refill, so that writing the cells does not pass for an edit by the user.
    ClearModified();
    return 0;
}

// Stores m_sequence as it stands, so callers have to read the page first. The state picks the
// command: a new sequence is created, any other is updated under its name. Returns 0 when stored,
// or -1 after a failure or a cancelled audit comment; moving on to SEQ_STATE_STORED is left to the
// caller.
int CEditorSequencePage::SendSequence() {
    const bool create = m_nState == SEQ_STATE_NEW;
    const CString command = create ? _T("CreateSequence") : _T("UpdateSequence");
    const CString argument = create ? CString() : m_sequence.strSeqNm;
    const CString verb = Text(create ? kCreateVerb : kModifyVerb);
    if (create) {
        m_sequence.strCreatedBy = GetCurrentUserId();
    }
    CString comment;
    // A result of 2 drops the save before anything is sent, and without a message.
    if (PromptAuditComment(RIGHT_SEQUENCE_EDIT, comment) == 2) {
        return -1;
    }
    m_sequence.strLastModifiedBy = GetCurrentUserId();
    m_sequence.strInstrumentID = GetAuthenticatedInstrumentId();
    ShowBusyDialog(kSaving, FALSE);
    const int sent = SendRequest(_T("LOCALDB"), command, TOC_DT_SEQUENCE, argument, CString(), comment,
                                 &m_sequence, nullptr);
    HideBusyDialog();
    if (sent == 0) {
        ClearModified();
        return 0;
    }
    AfxMessageBox(Format2(kSaveFailed, verb, Text(panel_text::kSeparator) + m_strLastError), kStop);
    return -1;
}

// Checks the name and the rows as they stand on the screen, not in m_sequence, and collects all
// the reasons in one text for a single message.
int CEditorSequencePage::ValidateSequence(CString& reasons) {
    bool valid = sequence_cells::CheckName(GetWindowTextString(&m_edtName), reasons);
    const int rows = m_gridMade ? m_grid.GetRowCount() : 0;
    for (int row = 1; row < rows; ++row) {
        const auto r = static_cast<short>(row);
        // The same columns as in sequence_grid.cpp: ID, reps, method, type and comment.
        const sequence_cells::RowTexts texts{m_grid.GetItemTextEx(r, 1), m_grid.GetItemTextEx(r, 4),
                                             m_grid.GetItemTextEx(r, 5), m_grid.GetItemTextEx(r, 6),
                                             m_grid.GetItemTextEx(r, 8)};
        const int number = _wtoi(m_grid.GetItemTextEx(r, 0).GetString());
        // CheckRow stands before `&& valid` so that it still runs after an earlier failure: with
        // rows 2 and 5 wrong, both get checked. The other way round, checking would stop at row 2.
        valid = sequence_cells::CheckRow(number, texts, reasons) && valid;
    }
    return valid ? 0 : -1;
}

// Checks first and reads after, so rows that fail the checks do not replace those in m_sequence.
bool CEditorSequencePage::ValidateAndRead() {
    CString reasons;
    if (ValidateSequence(reasons) != 0) {
        AfxMessageBox(Format2(kUnableToSave, Text(kSequenceName), reasons), kStop);
        return false;
    }
    return UpdateData(TRUE) != FALSE;
}

void CEditorSequencePage::OnSave() {
    if (!CheckUserRight(RIGHT_SEQUENCE_EDIT, TRUE, kModifyVerbRight)) {
        return;
    }
    if (!ValidateAndRead()) {
        return;
    }
    m_sequence.oleDtsLastModifiedDts = COleDateTime::GetCurrentTime();
    m_sequence.strLastModifiedBy = GetCurrentUserId();
    if (SendSequence() == 0) {
        AfxMessageBox(Text(kSaved), kNotice);
        // From here on a save is an update, and UpdateButtons locks the name. After a failed save
        // the state is kept and the grid still counts as modified, which OnNew and OnOpen rely on.
        m_nState = SEQ_STATE_STORED;
        UpdateButtons();
        UpdateData(FALSE);
        RememberLastLoaded(m_sequence.strSeqNm);
        ClearModified();
    }
}

void CEditorSequencePage::OnSaveAs() {
    if (!CheckUserRight(RIGHT_SEQUENCE_EDIT, TRUE, kModifyVerbRight)) {
        return;
    }
    // Kept so that a failed save can put the header back; the fields are overwritten before the
    // request is sent.
    const CString oldName = m_sequence.strSeqNm;
    const CString oldCreator = m_sequence.strCreatedBy;
    const COleDateTime oldCreated = m_sequence.oleDtsCreatedDts;
    const COleDateTime oldModified = m_sequence.oleDtsLastModifiedDts;
    const COleDateTime now = COleDateTime::GetCurrentTime();
    CSaveAsDlg dialog(this);
    dialog.SetTitleAndName(Text(kSaveAsCaption), Format1(kSaveAsPrompt, oldName));
    if (dialog.DoModal() != IDOK) {
        return;
    }
    if (!ValidateAndRead()) {
        return;
    }
    // Has to follow ValidateAndRead, whose exchange would put the old name from the edit box back
    // into m_sequence. The edit box gets the new name for the same reason: the next exchange reads
    // it from there.
    m_sequence.strSeqNm = dialog.GetNewName();
    m_edtName.SetWindowText(m_sequence.strSeqNm);
    m_sequence.strCreatedBy = GetCurrentUserId();
    m_sequence.oleDtsCreatedDts = now;
    m_sequence.oleDtsLastModifiedDts = now;
    // Makes SendSequence create a second sequence instead of updating the one opened.
    m_nState = SEQ_STATE_NEW;
    if (SendSequence() == 0) {
        AfxMessageBox(Text(kSaved), kNotice);
        m_nState = SEQ_STATE_STORED;
        UpdateData(FALSE);
        RememberLastLoaded(m_sequence.strSeqNm);
        ClearModified();
    } else {
        // The stored sequence comes back under its name; the edited rows
        // stay unsaved.
        m_sequence.strSeqNm = oldName;
        m_edtName.SetWindowText(oldName);
        m_sequence.strCreatedBy = oldCreator;
        m_sequence.oleDtsCreatedDts = oldCreated;
        m_sequence.oleDtsLastModifiedDts = oldModified;
        // Save As is enabled only for a stored sequence, so this is the state it started from.
        m_nState = SEQ_STATE_STORED;
    }
    UpdateButtons();
}

void CEditorSequencePage::OnNew() {
    if (!CheckUserRight(RIGHT_SEQUENCE_EDIT, TRUE, kModifyVerbRight)) {
        return;
    }
    if (IsModified() && AfxMessageBox(Text(kSaveChanges), kQuestion) == IDYES) {
        OnSave();
        // Still modified means the save did not go through, for example because a check failed or
        // the audit comment was cancelled; the page then keeps the edits. Answering No to the
        // question discards them.
        if (IsModified()) {
            return;
        }
    }
    m_nState = SEQ_STATE_NEW;
    // Rows from earlier additions would otherwise count in the solids rule and in the choice of
    // the mass column for the new sequence.
    m_newRows.clear();
    m_lastAddedRow.Initialize();
    m_sequence.CleanUp();
    m_sequence.strCreatedBy = GetCurrentUserId();
    m_sequence.oleDtsCreatedDts = COleDateTime::GetCurrentTime();
    // The sequence has no rows now, so this exchange also empties the grid.
    UpdateData(FALSE);
    UpdateButtons();
    ClearModified();
}

void CEditorSequencePage::OnOpen() {
    // Cleared before loading because SetupGridColumns also looks at m_newRows: a leftover row with
    // a mass could influence the mass column of the sequence opened.
    m_newRows.clear();
    m_lastAddedRow.Initialize();
    if (!CheckUserRight(RIGHT_SEQUENCE_EDIT, TRUE, kModifyVerbRight)) {
        return;
    }
    if (IsModified() && AfxMessageBox(Text(kSaveChanges), kQuestion) == IDYES) {
        OnSave();
        if (IsModified()) {
            return;
        }
    }
    CEditorSequenceOpenDlg dialog(FALSE, this);
    if (dialog.DoModal() == IDOK) {
        LoadSequence(dialog.GetSelectedName(), TRUE);
    }
}

// Deletes the stored sequence on the page or, when that one is new or there is none, one picked
// from the list. Confirmation and audit comment both come before the request, so backing out at
// either leaves everything as it was.
void CEditorSequencePage::OnDelete() {
    if (!CheckUserRight(RIGHT_SEQUENCE_DELETE, TRUE, kDeleteVerbRight)) {
        return;
    }
    CString name = m_sequence.strSeqNm;
    if (m_nState != SEQ_STATE_STORED) {
        CEditorSequenceOpenDlg dialog(TRUE, this);
        if (dialog.DoModal() != IDOK) {
            return;
        }
        name = dialog.GetSelectedName();
    }
    if (AfxMessageBox(Text(kDeleteQuestion), kQuestion) != IDYES) {
        return;
    }
    CString comment;
    if (PromptAuditComment(RIGHT_SEQUENCE_DELETE, comment) == 2) {
        return;
    }
    ShowBusyDialog(kDeleting, FALSE);
    const int deleted =
        SendRequest(_T("LOCALDB"), _T("DeleteSequence"), 0, name, CString(), comment, nullptr, nullptr);
    HideBusyDialog();
    if (deleted != 0) {
        AfxMessageBox(Format1(kDeleteFailed, LastReason()), kStop);
        return;
    }
    AfxMessageBox(Text(kDeleted), kNotice);
    // A sequence picked from the list that is not the one shown leaves the
    // page as it is.
    if (m_nState != SEQ_STATE_STORED && m_nState != SEQ_STATE_NONE && name != m_sequence.strSeqNm) {
        return;
    }
    m_nState = SEQ_STATE_NONE;
    UpdateButtons();
    m_sequence.CleanUp();
    UpdateData(FALSE);
    ClearModified();
    // Otherwise the next start of the page would ask for a sequence that is gone.
    RememberLastLoaded(CString());
}

// Asks the core to print the report by name. The request carries no rows, so edits not yet saved
// are not sent, and a sequence that was never saved is refused.
void CEditorSequencePage::OnPrint() {
    CString reason;
    if (CanPerformActivity(ACTIVITY_CONTEXT_PRINTING, reason) != 0) {
        AfxMessageBox(
            Format1(kUnableToPrint, Text(panel_text::kSeparator) +
                                        (reason.IsEmpty() ? Text(panel_text::kUnexpectedError) : reason)),
            kStop);
        return;
    }
    const CString name = GetWindowTextString(&m_edtName);
    if (name.IsEmpty() && m_nState == SEQ_STATE_NONE) {
        AfxMessageBox(Format1(kNothingToPrint, Text(kSequenceName)), kStop);
        return;
    }
    if (m_nState == SEQ_STATE_NEW) {
        AfxMessageBox(Format1(kSaveBeforePrint, Text(kSequenceName)), kStop);
        return;
    }
    CString error, out1, out2, out3, out4, out5;
    int result = 0;
    ShowBusyDialog(kPrinting, FALSE);
    const int sent = CUICommunication::SendRequest(
        _T("CORE"), _T("PerformContextPrinting"), 0, Decimal(kSequenceReport), name,
        Decimal(GetVolumeUnitMode()), Decimal(GetConcUnitMode()), CString(), nullptr, nullptr, result, error,
        out1, out2, out3, out4, out5);
    HideBusyDialog();
    // Two things can fail: the call itself, or the printing, reported through `result`. Both end
    // in the same message, with a general text when no reason came back.
    if (sent != 0 || result != 0) {
        AfxMessageBox(
            Format1(kUnableToPrint, Text(panel_text::kSeparator) +
                                        (error.IsEmpty() ? Text(panel_text::kUnexpectedError) : error)),
            kStop);
    }
}

void CEditorSequencePage::OnHelp() {
    ShowHelp(_T("Rd-Sequence.html"), Text(kHelpTitle));
}
