/*
 * Runs the common life of a settings dialog: fetch a record from a service, show it, check the
 * edits and send it back. Derived dialogs supply the record and override hooks such as
 * SetUpFields, AfterFetch, CheckFields and CheckRecord, while a ConfigDialogProfile selects
 * commands, texts, rights and variations of the order. OnInitDialog drives the opening and Store
 * the saving; both send through SendWithBusy, which leaves the outcome in m_nResult and
 * m_strError. m_opening, m_bModified and m_keepStored together decide whether OK has anything to
 * send.
 */
#include "operator_panel/config_dialogs/config_dialog.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/monitor/print_request.h"
#include "operator_panel/shell/audit_comment.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/edits/duration_behavior.h"
#include "operator_panel/widgets/edits/edits.h"
#include "operator_panel/widgets/edits/format_edit.h"
#include "operator_panel/widgets/edits/number_behavior.h"
#include "platform/ui/message_box.h"

using panel_text::Text;

namespace {

constexpr UINT kHelpId = 1186, kPrintId = 1185;

} // namespace

// The range takes in the change notices of all control ids; OnEditChange narrows them to the edits
// registered by BindEdit.
BEGIN_MESSAGE_MAP(CConfigDialog, CGreyDialog)
ON_CONTROL_RANGE(EN_CHANGE, 1, 0xFFFF, OnEditChange)
ON_STN_CLICKED(kHelpId, OnHelp)
ON_STN_CLICKED(kPrintId, OnPrint)
END_MESSAGE_MAP()

CConfigDialog::CConfigDialog(UINT templateId, CWnd* parent, const ConfigDialogProfile& profile)
    : CGreyDialog(templateId, parent), m_profile(profile) {}

// Runs again with every UpdateData, since it is called from DoDataExchange. The ids are kept in a
// set, so repeated binding adds no duplicates.
void CConfigDialog::BindEdit(CDataExchange* dx, int id, CWnd& edit) {
    DDX_Control(dx, id, edit);
    m_boundEdits.insert(static_cast<UINT>(id));
}

void CConfigDialog::BindEdits(CDataExchange* dx, std::initializer_list<BoundEdit> edits) {
    for (const BoundEdit& bound : edits)
        BindEdit(dx, static_cast<int>(bound.id), bound.edit);
}

void CConfigDialog::OnEditChange(UINT id) {
    // Filling the controls while opening raises the same notifications; the
    // flag is settled once the opening is done.
    if (!m_opening && m_boundEdits.count(id) != 0)
        MarkChanged();
}

// IsWindowVisible also looks at the parent windows, so no field counts as editable while the
// dialog itself is hidden.
bool CConfigDialog::Editable(UINT id) const {
    const CWnd* field = GetDlgItem(id);
    return field != nullptr && field->IsWindowVisible() && field->IsWindowEnabled();
}

void CConfigDialog::ShowRecord() {
    // The earlier value is restored instead of FALSE being set, so a call made during the opening
    // does not end the opening early.
    const bool opening = m_opening;
    m_opening = true;
    UpdateData(FALSE);
    m_opening = opening;
}

void CConfigDialog::ClearField(UINT id) {
    const bool opening = m_opening;
    m_opening = true;
    SetDlgItemText(static_cast<int>(id), CString());
    m_opening = opening;
}

// A change by the operator also permits storing a record that was filled with defaults after a
// failed fetch.
void CConfigDialog::MarkChanged() {
    m_bModified = TRUE;
    m_keepStored = false;
}

// Check boxes raise no EN_CHANGE, so their clicks have to mark the change here. The notice appears
// only when the box becomes checked, and a noticeId of 0 means there is none.
void CConfigDialog::OnFlagClicked(UINT boxId, UINT noticeId) {
    MarkChanged();
    if (noticeId != 0 && IsDlgButtonChecked(static_cast<int>(boxId)) == BST_CHECKED && IsUserNoticeEnabled())
        AfxMessageBox(Text(noticeId), MB_ICONINFORMATION | MB_TOPMOST);
}

void CConfigDialog::EnableWhileChecked(UINT boxId, CWnd& field) {
    field.EnableWindow(IsDlgButtonChecked(static_cast<int>(boxId)) == BST_CHECKED);
}

BOOL CConfigDialog::OnInitDialog() {
    m_opening = true;
    CGreyDialog::OnInitDialog();
    // The edits are bound by the data exchange of the base initialisation, so their limits can be
    // set only after it. Fetch follows, so the values arrive in edits that are already configured.
    SetUpFields();
    const BOOL fetched = Fetch();
    // A fetch that failed because the device never stored the page may store
    // the defaults at once; after any other failure the stored settings are
    // only replaced once the operator has changed something.
    m_bModified = fetched ? FALSE : (m_profile.modifiedAfterFailedFetch ? TRUE : FALSE);
    // Set for any failure except the device having nothing stored. Store then sends nothing until
    // MarkChanged clears the flag.
    m_keepStored = !fetched && m_nResult != kNothingStored;
    CString reason;
    m_bAllowed = GuardAllows(reason, FALSE);
    // CheckFetched comes after m_bModified is settled, so that it may set the flag, and before
    // EnableFields, so that it still sees the record as fetched.
    CheckFetched();
    EnableFields();
    if (CWnd* store = GetDlgItem(m_profile.storeButton))
        store->EnableWindow(m_bAllowed);
    m_opening = false;
    return TRUE;
}

// Fills the record, or resets it to defaults and reports the reason, and shows the result in
// either case. Returns FALSE after a failure, with a nonzero m_nResult that tells OnInitDialog
// which kind it was.
BOOL CConfigDialog::Fetch() {
    const UINT busy = m_profile.loadingText;
    const int sent =
        SendWithBusy(busy, m_profile.fetchCommand, m_profile.fetchPayloadType, CString(), nullptr, &Record());
    // A nonzero return from the sender alone counts as a failure only if the profile asks for it.
    const bool failed = m_nResult != 0 || (m_profile.senderFailsFetch && sent != 0);
    if (failed) {
        // The sender's code stands in when the service gave no result of its own, so the failure
        // is not mistaken for success later.
        if (m_nResult == 0)
            m_nResult = sent;
        CString reason = m_strError;
        if (reason.IsEmpty() && m_profile.unexpectedWhenEmpty)
            reason = Text(panel_text::kUnexpectedError);
        if (m_profile.separateFetchError)
            reason = Text(panel_text::kSeparator) + reason;
        CString text;
        const CString name =
            m_profile.fixedName != nullptr ? CString(m_profile.fixedName) : Text(m_profile.displayName);
        text.Format(Text(m_profile.fetchFailureFormat), name, reason);
        ResetRecord();
        AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
    }
    // Placed between filling the record and UpdateData, so that conversions made by the hook reach
    // the fields.
    AfterFetch(!failed);
    UpdateData(FALSE);
    return failed ? FALSE : TRUE;
}

int CConfigDialog::SendWithBusy(UINT busyText, const TCHAR* command, int payloadType, const CString& comment,
                                CObject* payloadIn, CObject* payloadOut, const CString& argument1) {
    if (busyText == 0)
        ShowBusyDialogDefault();
    else
        ShowBusyDialog(busyText, FALSE);
    // Cleared before each request, so that an earlier failure cannot be taken for the outcome of
    // this one. The sender's own code is returned separately, and callers have to look at both.
    m_nResult = 0;
    m_strError.Empty();
    CString out1, out2, out3, out4, out5;
    const int sent = CUICommunication::SendRequest(
        m_profile.service, command, payloadType, argument1, CString(), CString(), CString(), comment,
        payloadIn, payloadOut, m_nResult, m_strError, out1, out2, out3, out4, out5);
    HideBusyDialog();
    SetForegroundWindow();
    return sent;
}

// For kNotRunning the reason stays empty, because CheckNotRunning shows its own message when asked
// to. For other activities CanPerformActivity returns 0 when the activity is allowed.
BOOL CConfigDialog::GuardAllows(CString& reason, BOOL showMessage) const {
    if (m_profile.activity == ConfigDialogProfile::kNoActivity)
        return TRUE;
    if (m_profile.activity == ConfigDialogProfile::kNotRunning)
        return CheckNotRunning(0, showMessage);
    return CanPerformActivity(m_profile.activity, reason) == 0 ? TRUE : FALSE;
}

// Asks again at the store because the state may have changed since the dialog opened and its
// button was enabled.
BOOL CConfigDialog::StoreGuardAllows(const CString& storeName) const {
    if (!m_profile.guardAtStore)
        return TRUE;
    if (m_profile.activity == ConfigDialogProfile::kNotRunning)
        return CheckNotRunning(0, TRUE);
    CString reason;
    if (GuardAllows(reason, TRUE))
        return TRUE;
    ShowFailure(m_profile.refusalFormat, storeName, reason, m_profile.separateRefusal, m_profile.refusalType);
    return FALSE;
}

void CConfigDialog::ShowFailure(UINT formatId, const CString& name, CString reason, bool separate,
                                UINT type) const {
    if (separate)
        reason = Text(panel_text::kSeparator) + reason;
    CString text;
    text.Format(Text(formatId), name, reason);
    AfxMessageBox(text, type);
}

namespace {

// Puts a separator before each message, which is why Store shows the collected reasons with
// separate set to false.
template <class Behavior> void AppendCheck(const Behavior& edit, CString& reasons, const CString& indent) {
    CString message;
    if (!edit.CheckValue(message))
        reasons += Text(panel_text::kSeparator) + indent + message;
}

} // namespace

void CConfigDialog::CheckEdit(const CNumberBehavior& edit, CString& reasons, const CString& indent) {
    AppendCheck(edit, reasons, indent);
}

void CConfigDialog::CheckEdit(const CDurationBehavior& edit, CString& reasons, const CString& indent) {
    AppendCheck(edit, reasons, indent);
}

void CConfigDialog::OnOK() {
    // Enter in a dialog that stores from a button of its own does nothing.
    if (m_profile.storeButton == IDOK)
        Store();
}

void CConfigDialog::OnStoreButton() {
    Store();
}

// Without `again` this is the normal OK, which closes the dialog or calls AfterStore. With it, the
// dialog stays open and a notice confirms the store. TRUE also covers the case where there was
// nothing to send; FALSE leaves the dialog open with the entries in place.
BOOL CConfigDialog::Store(const StoreAgain* again) {
    const CString storeName =
        m_profile.fixedName != nullptr
            ? CString(m_profile.fixedName)
            : Text(m_profile.storeFailureName != 0 ? m_profile.storeFailureName : m_profile.displayName);
    // A store of the dialog's own sends also without a change, but never
    // defaults shown after a transient failure.
    const bool nothingToStore =
        m_keepStored || (again == nullptr && m_profile.storesOnlyChanges && !m_bModified);
    if (nothingToStore && again == nullptr && m_profile.unchangedCancelsFirst) {
        OnCancel();
        return TRUE;
    }
    if (m_profile.right != 0 && !CheckUserRight(m_profile.right, TRUE, m_profile.verb))
        return FALSE;
    if (!StoreGuardAllows(storeName))
        return FALSE;
    // Reached only after the right and the guard have passed, so a dialog without
    // unchangedCancelsFirst can be refused even when nothing was changed.
    if (nothingToStore) {
        if (again == nullptr)
            CGreyDialog::OnOK();
        return TRUE;
    }
    if (const UINT notice = NoticeId();
        notice != 0 && IsUserNoticeEnabled() && (again == nullptr || m_bModified))
        AfxMessageBox(Text(notice), MB_ICONINFORMATION | MB_TOPMOST);
    const UINT checksName =
        m_profile.checksFailedName != 0 ? m_profile.checksFailedName : m_profile.displayName;
    CString reasons;
    // Tests the edits before UpdateData, so a rejected entry leaves the record as it was.
    CheckFields(reasons);
    if (!reasons.IsEmpty()) {
        ShowFailure(m_profile.checksFailedFormat, Text(checksName), reasons, false);
        return FALSE;
    }
    CString comment;
    const bool asksComment = m_profile.right != 0 && m_profile.asksComment;
    // The profile decides whether the comment is asked before or after the fields are read into
    // the record. A return of 2 ends the store with nothing sent.
    if (asksComment && m_profile.commentFirst && PromptAuditComment(m_profile.right, comment) == 2)
        return FALSE;
    if (!UpdateData(TRUE))
        return FALSE;
    // Compares values with each other, so it needs the record that UpdateData has just filled. The
    // reasons are still empty here because any failed field check has already returned.
    CheckRecord(reasons);
    if (!reasons.IsEmpty()) {
        ShowFailure(m_profile.checksFailedFormat, Text(checksName), reasons, false);
        return FALSE;
    }
    if (asksComment && !m_profile.commentFirst && PromptAuditComment(m_profile.right, comment) == 2)
        return FALSE;
    const int sent =
        SendWithBusy(m_profile.updatingText, m_profile.storeCommand, m_profile.payloadType, comment,
                     RecordToSend(), nullptr, again != nullptr ? again->argument1 : m_profile.storeArgument1);
    // Both the sender's code and the service's result must be 0. After a failure m_bModified is
    // left alone, so a changed record is sent again on the next OK.
    if (sent != 0 || m_nResult != 0) {
        ShowFailure(config_text::kUpdateFailed, storeName, m_strError, m_profile.separateStoreError,
                    m_profile.refusalType);
        return FALSE;
    }
    if (again != nullptr)
        AfxMessageBox(Text(again->doneNotice), MB_ICONINFORMATION | MB_TOPMOST);
    else if (m_profile.closesOnStore)
        CGreyDialog::OnOK();
    else
        AfterStore();
    return TRUE;
}

void CConfigDialog::OnHelp() {
    if (m_profile.helpPage != nullptr)
        ShowHelp(m_profile.helpPage, GetWindowTextString(this));
}

void CConfigDialog::OnPrint() {
    if (m_profile.printCode != 0)
        PrintPage(this, m_profile.printCode, CString());
}

void SetUpNumber(CNumberEdit& edit, const CString& prompt, double minimum, double maximum) {
    edit.SetKeypadPrompt(prompt);
    edit.SetRange(minimum, maximum);
    edit.ModifyFlags(kFieldFlags, 0);
}

// The limits are in seconds: a maximum of 300 allows entries up to 5:00.
void SetUpMinutesSeconds(CDurationEdit& edit, const CString& prompt, int minimumSeconds, int maximumSeconds) {
    edit.SetKeypadPrompt(prompt);
    edit.SetFormat(CDurationBehavior::MinutesSeconds);
    edit.SetRange(CTimeSpan(minimumSeconds), CTimeSpan(maximumSeconds));
    edit.ModifyFlags(kFieldFlags, 0);
}

void DDX_Word(CDataExchange* dx, int id, WORD& value) {
    UINT whole = value;
    DDX_Text(dx, id, whole);
    if (!dx->m_bSaveAndValidate)
        return;
    // The text is read into a wider type first, because a direct cast would wrap: 65536 would
    // become 0. Fail abandons the exchange, so the record keeps its old value.
    if (whole > 0xFFFF) {
        AfxMessageBox(platform::ui::kParseUnsignedText);
        dx->Fail();
    }
    value = static_cast<WORD>(whole);
}

void DDX_Flag(CDataExchange* dx, int id, BOOL& value) {
    int checked = value != 0 ? BST_CHECKED : BST_UNCHECKED;
    DDX_Check(dx, id, checked);
    // Only a checked box gives 1; the indeterminate state saves 0. Any nonzero value is shown as
    // checked and comes back as 1.
    if (dx->m_bSaveAndValidate)
        value = checked == BST_CHECKED ? 1 : 0;
}

void FillNumberList(CComboBox& combo, std::initializer_list<int> values) {
    // Also removes the entry that DDX_NumberList adds when it runs on a list not yet filled.
    combo.ResetContent();
    for (const int value : values) {
        CString text;
        text.Format(_T("%d"), value);
        ComboAddItem(combo, text, static_cast<DWORD>(value));
    }
}

void DDX_NumberList(CDataExchange* dx, int id, CComboBox& combo, int& value) {
    DDX_Control(dx, id, combo);
    if (dx->m_bSaveAndValidate) {
        // With no selection the value stays as it was.
        if (combo.GetCurSel() >= 0)
            value = static_cast<int>(ComboGetSelectedData(combo));
        return;
    }
    // A value outside the list is added and selected, so it is not lost: with 1, 2 and 5 listed, a
    // stored 3 becomes a fourth entry.
    if (ComboSelectByData(combo, static_cast<DWORD>(value)) < 0) {
        CString text;
        text.Format(_T("%d"), value);
        combo.SetCurSel(ComboAddItem(combo, text, static_cast<DWORD>(value)));
    }
}

// Only showing needs a format of its own, with seven fixed decimals; saving reads the number like
// any other.
void DDX_Mantissa(CDataExchange* dx, int id, double& value) {
    if (dx->m_bSaveAndValidate) {
        DDX_Text(dx, id, value);
        return;
    }
    CString text;
    text.Format(_T("%0.7f"), value);
    dx->PrepareEditCtrl(id)->SetWindowText(text);
}
