#include "operator_panel/config_dialogs/config_dialog.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/monitor/print_request.h"
#include "operator_panel/shell/audit_comment.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/widgets/edits/duration_behavior.h"
#include "operator_panel/widgets/edits/format_edit.h"
#include "operator_panel/widgets/edits/number_behavior.h"
#include "platform/ui/message_box.h"

using panel_text::Text;

namespace {

constexpr UINT kHelpId = 1186, kPrintId = 1185;

} // namespace

BEGIN_MESSAGE_MAP(CConfigDialog, CGreyDialog)
ON_CONTROL_RANGE(EN_CHANGE, 1, 0xFFFF, OnEditChange)
ON_STN_CLICKED(kHelpId, OnHelp)
ON_STN_CLICKED(kPrintId, OnPrint)
END_MESSAGE_MAP()

CConfigDialog::CConfigDialog(UINT templateId, CWnd* parent, const ConfigDialogProfile& profile)
    : CGreyDialog(templateId, parent), m_profile(profile) {}

void CConfigDialog::BindEdit(CDataExchange* dx, int id, CWnd& edit) {
    DDX_Control(dx, id, edit);
    m_boundEdits.insert(static_cast<UINT>(id));
}

void CConfigDialog::OnEditChange(UINT id) {
    // Filling the controls while opening raises the same notifications; the
    // flag is settled once the opening is done.
    if (!m_opening && m_boundEdits.count(id) != 0)
        MarkChanged();
}

bool CConfigDialog::Editable(UINT id) const {
    const CWnd* field = GetDlgItem(id);
    return field != nullptr && field->IsWindowVisible() && field->IsWindowEnabled();
}

void CConfigDialog::MarkChanged() {
    m_bModified = TRUE;
    m_keepStored = false;
}

BOOL CConfigDialog::OnInitDialog() {
    m_opening = true;
    CGreyDialog::OnInitDialog();
    SetUpFields();
    const BOOL fetched = Fetch();
    // A fetch that failed because the device never stored the page may store
    // the defaults at once; after any other failure the stored settings are
    // only replaced once the operator has changed something.
    m_bModified = fetched ? FALSE : (m_profile.modifiedAfterFailedFetch ? TRUE : FALSE);
    m_keepStored = !fetched && m_nResult != kNothingStored;
    CString reason;
    m_bAllowed = GuardAllows(reason, FALSE);
    CheckFetched();
    EnableFields();
    if (CWnd* store = GetDlgItem(m_profile.storeButton))
        store->EnableWindow(m_bAllowed);
    m_opening = false;
    return TRUE;
}

BOOL CConfigDialog::Fetch() {
    const UINT busy = m_profile.loadingText;
    const int sent =
        SendWithBusy(busy, m_profile.fetchCommand, m_profile.fetchPayloadType, CString(), nullptr, &Record());
    const bool failed = m_nResult != 0 || (m_profile.senderFailsFetch && sent != 0);
    if (failed) {
        if (m_nResult == 0)
            m_nResult = sent;
        CString reason = m_strError;
        if (reason.IsEmpty() && m_profile.unexpectedWhenEmpty)
            reason = Text(panel_text::kUnexpectedError);
        if (m_profile.separateFetchError)
            reason = Text(panel_text::kSeparator) + reason;
        CString text;
        text.Format(Text(m_profile.fetchFailureFormat), Text(m_profile.displayName), reason);
        ResetRecord();
        AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
    }
    AfterFetch(!failed);
    UpdateData(FALSE);
    return failed ? FALSE : TRUE;
}

int CConfigDialog::SendWithBusy(UINT busyText, const TCHAR* command, int payloadType, const CString& comment,
                                CObject* payloadIn, CObject* payloadOut) {
    if (busyText == 0)
        ShowBusyDialogDefault();
    else
        ShowBusyDialog(busyText, FALSE);
    m_nResult = 0;
    m_strError.Empty();
    CString out1, out2, out3, out4, out5;
    const int sent = CUICommunication::SendRequest(
        m_profile.service, command, payloadType, CString(), CString(), CString(), CString(), comment,
        payloadIn, payloadOut, m_nResult, m_strError, out1, out2, out3, out4, out5);
    HideBusyDialog();
    SetForegroundWindow();
    return sent;
}

BOOL CConfigDialog::GuardAllows(CString& reason, BOOL showMessage) const {
    if (m_profile.activity == ConfigDialogProfile::kNoActivity)
        return TRUE;
    if (m_profile.activity == ConfigDialogProfile::kNotRunning)
        return CheckNotRunning(0, showMessage);
    return CanPerformActivity(m_profile.activity, reason) == 0 ? TRUE : FALSE;
}

BOOL CConfigDialog::StoreGuardAllows(UINT storeName) const {
    if (!m_profile.guardAtStore)
        return TRUE;
    if (m_profile.activity == ConfigDialogProfile::kNotRunning)
        return CheckNotRunning(0, TRUE);
    CString reason;
    if (GuardAllows(reason, TRUE))
        return TRUE;
    ShowFailure(config_text::kUpdateFailed, storeName, reason, true, m_profile.refusalType);
    return FALSE;
}

void CConfigDialog::ShowFailure(UINT formatId, UINT nameId, CString reason, bool separate, UINT type) const {
    if (separate)
        reason = Text(panel_text::kSeparator) + reason;
    CString text;
    text.Format(Text(formatId), Text(nameId), reason);
    AfxMessageBox(text, type);
}

namespace {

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

BOOL CConfigDialog::Store() {
    const UINT storeName =
        m_profile.storeFailureName != 0 ? m_profile.storeFailureName : m_profile.displayName;
    const bool nothingToStore = (m_profile.storesOnlyChanges && !m_bModified) || m_keepStored;
    if (nothingToStore && m_profile.unchangedCancelsFirst) {
        OnCancel();
        return TRUE;
    }
    if (!CheckUserRight(m_profile.right, TRUE, m_profile.verb))
        return FALSE;
    if (!StoreGuardAllows(storeName))
        return FALSE;
    if (nothingToStore) {
        CGreyDialog::OnOK();
        return TRUE;
    }
    if (const UINT notice = NoticeId(); notice != 0 && IsUserNoticeEnabled())
        AfxMessageBox(Text(notice), MB_ICONINFORMATION | MB_TOPMOST);
    const UINT checksName =
        m_profile.checksFailedName != 0 ? m_profile.checksFailedName : m_profile.displayName;
    CString reasons;
    CheckFields(reasons);
    if (!reasons.IsEmpty()) {
        ShowFailure(m_profile.checksFailedFormat, checksName, reasons, false);
        return FALSE;
    }
    CString comment;
    if (m_profile.commentFirst && PromptAuditComment(m_profile.right, comment) == 2)
        return FALSE;
    if (!UpdateData(TRUE))
        return FALSE;
    CheckRecord(reasons);
    if (!reasons.IsEmpty()) {
        ShowFailure(m_profile.checksFailedFormat, checksName, reasons, false);
        return FALSE;
    }
    if (!m_profile.commentFirst && PromptAuditComment(m_profile.right, comment) == 2)
        return FALSE;
    const int sent = SendWithBusy(m_profile.updatingText, m_profile.storeCommand, m_profile.payloadType,
                                  comment, RecordToSend(), nullptr);
    if (sent != 0 || m_nResult != 0) {
        ShowFailure(config_text::kUpdateFailed, storeName, m_strError, m_profile.separateStoreError,
                    m_profile.refusalType);
        return FALSE;
    }
    if (m_profile.closesOnStore)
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

void DDX_Word(CDataExchange* dx, int id, WORD& value) {
    UINT whole = value;
    DDX_Text(dx, id, whole);
    if (!dx->m_bSaveAndValidate)
        return;
    if (whole > 0xFFFF) {
        AfxMessageBox(platform::ui::kParseUnsignedText);
        dx->Fail();
    }
    value = static_cast<WORD>(whole);
}

void DDX_Mantissa(CDataExchange* dx, int id, double& value) {
    if (dx->m_bSaveAndValidate) {
        DDX_Text(dx, id, value);
        return;
    }
    CString text;
    text.Format(_T("%0.7f"), value);
    dx->PrepareEditCtrl(id)->SetWindowText(text);
}
