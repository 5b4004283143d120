/*
 * Loads the system information record into m_info, shows its versions and serial numbers, and
 * sends the record back on OK with the edited serials. Two flags guard the way back:
 * m_storeAllowed says whether OK may send at all, and m_opening keeps the page's own filling of
 * the edits from counting as an edit. Storing then needs the maintenance right, the device's
 * consent and a password, in that order.
 */
#include "operator_panel/maintenance/sysinfo/maint_system_info_dlg.h"

#include "operator_panel/config_system/password_prompt.h"
#include "operator_panel/maintenance/maint_common.h"
#include "operator_panel/monitor/print_request.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/data_exchange.h"
#include "shared_types/protocol/data_type.h"

namespace {

using panel_text::Text;

enum : UINT {
    kFirstSerial = 1099,
    kTnbSerial = 1108,
    kPrint = 1185,
    kHelp = 1186,
    kFirstPrompt = 1678,
    kRetrieveFailed = 1588,
    kUpdateFailed = 1614,
    kSystemInformation = 2127,
    kNotApplicable = 57514,
};

constexpr int kSystemInfoActivity = 43;
constexpr int kSystemInfoReport = 9;
// Position of the TNb serial in kSerialFields, which is also its edit id 1108 minus the first id
// 1099. That the report number above is 9 too has no connection.
constexpr int kTnbIndex = 9;
// What a version text of the device may show.
constexpr int kVersionLimit = 64;

struct Version {
    UINT id;
    CString CTOCSystemInfo::*field;
};
// Pairs a control with the record field it shows; ShowRecord walks this table, so another version
// needs only another entry.
const Version kVersions[] = {
    {1097, &CTOCSystemInfo::m_strFirmwareVer},       {1098, &CTOCSystemInfo::m_strWinCEVer},
    {1109, &CTOCSystemInfo::m_strEPCEFCFirmwareVer}, {1110, &CTOCSystemInfo::m_strCO2FirmwareVer},
    {1111, &CTOCSystemInfo::m_strTNbFirmwareVer},    {1267, &CTOCSystemInfo::m_strSyringePumpFirmwareVer},
};
// The serial numbers in the order of the edits 1099 to 1108.
CString CTOCSystemInfo::*const kSerialFields[] = {
    &CTOCSystemInfo::m_strTOCQ750Unit,   &CTOCSystemInfo::m_strADSBoard, &CTOCSystemInfo::m_strProcBoard,
    &CTOCSystemInfo::m_strTouchscreen,   &CTOCSystemInfo::m_strNDIR,     &CTOCSystemInfo::m_strSyringePump,
    &CTOCSystemInfo::m_strValveManifold, &CTOCSystemInfo::m_strFurnace,  &CTOCSystemInfo::m_strPOCModule,
    &CTOCSystemInfo::m_strTNbModule,
};

// SetupEdits, ShowRecord and ReadSerials must all decide by this one test, since the edit holds a
// placeholder instead of a serial whenever it is false.
bool TnbEdited() {
    return GetDeviceOxidationMode() == OXIDATION_MODE_COMBUSTION;
}

} // namespace

BEGIN_MESSAGE_MAP(CMaintSystemInfoDlg, CGreyDialog)
ON_CONTROL_RANGE(EN_CHANGE, kFirstSerial, kTnbSerial, OnEditChange)
ON_STN_CLICKED(kPrint, OnPrint)
ON_STN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

void CMaintSystemInfoDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    for (int i = 0; i < kSerials; ++i)
        DDX_Control(dx, static_cast<int>(kFirstSerial) + i, m_edtSerial[i]);
}

BOOL CMaintSystemInfoDlg::OnInitDialog() {
    CGreyDialog::OnInitDialog();
    SetupEdits();
    GetSystemInfo();
    ShowRecord();
    // Cleared only after ShowRecord: setting an edit's text raises EN_CHANGE, which would
    // otherwise allow storing after a failed read.
    m_opening = false;
    return TRUE;
}

void CMaintSystemInfoDlg::SetupEdits() {
    // The prompt texts are consecutive like the edits: serial 0 uses 1678 and serial 9 uses 1687.
    for (int i = 0; i < kSerials; ++i)
        m_edtSerial[i].SetKeypadPrompt(Text(kFirstPrompt + static_cast<UINT>(i)));
    if (!TnbEdited())
        m_edtSerial[kTnbIndex].EnableWindow(FALSE);
}

void CMaintSystemInfoDlg::GetSystemInfo() {
    ShowBusyDialogDefault();
    const MaintAnswer answer = SendMaintRequest(_T("GetSystemInfo"), {}, 0, nullptr, &m_info);
    HideMaintBusy(this);
    m_result = answer.result;
    m_error = answer.error;
    if (!answer.Failed()) {
        m_storeAllowed = true;
        return;
    }
    // Nothing stored yet: the empty record may be stored as it is.
    m_storeAllowed = IsRecordNotFound(answer);
    // Drops whatever a failed read may have left in the record, so the page shows empty fields and
    // not a partial answer.
    m_info = CTOCSystemInfo();
    CString text;
    text.Format(Text(kRetrieveFailed), Text(kSystemInformation).GetString(),
                MaintReason(answer.error, true).GetString());
    ShowMaintError(text);
}

void CMaintSystemInfoDlg::ShowRecord() {
    for (const Version& version : kVersions)
        SetDlgItemText(static_cast<int>(version.id), ShownAsData(m_info.*version.field, kVersionLimit));
    for (int i = 0; i < kSerials; ++i)
        m_edtSerial[i].SetWindowText(m_info.*kSerialFields[i]);
    // Replaces the serial on the screen only; m_info keeps the one the device sent.
    if (!TnbEdited())
        m_edtSerial[kTnbIndex].SetWindowText(Text(kNotApplicable));
}

void CMaintSystemInfoDlg::ReadSerials() {
    for (int i = 0; i < kSerials; ++i) {
        // Skipped so that the "not applicable" text is not stored as a serial number; the value
        // that was read goes back unchanged.
        if (i == kTnbIndex && !TnbEdited())
            continue;
        m_edtSerial[i].GetWindowText(m_info.*kSerialFields[i]);
    }
}

// One change by the operator is enough to allow storing, even after a read that failed.
void CMaintSystemInfoDlg::OnEditChange(UINT) {
    if (!m_opening)
        m_storeAllowed = true;
}

void CMaintSystemInfoDlg::OnOK() {
    // A record the device could not read is not overwritten unseen.
    if (!m_storeAllowed) {
        // Nothing is sent, and the page closes with the same result as Cancel.
        EndDialog(IDCANCEL);
        return;
    }
    if (!CheckMaintenanceRight())
        return;
    CString refusal;
    // Asked before the password, so the operator does not enter one for an update the device would
    // refuse.
    if (CanPerformActivity(kSystemInfoActivity, refusal) != 0) {
        CString text;
        text.Format(Text(kUpdateFailed), Text(kSystemInformation).GetString(), refusal.GetString());
        ShowMaintError(text);
        return;
    }
    CPasswordAuthenticationDlg prompt(this);
    if (prompt.DoModal() != IDOK)
        return;
    // Only now do the typed serials enter m_info; a cancelled password prompt leaves the record
    // untouched and the page open.
    ReadSerials();
    if (UpdateSystemInfo())
        EndDialog(IDOK);
}

bool CMaintSystemInfoDlg::UpdateSystemInfo() {
    ShowBusyDialogDefault();
    // Sends the whole record, so the versions go back as they were read, together with the
    // serials.
    const MaintAnswer answer = SendMaintRequest(_T("UpdateSystemInfo"), {}, TOC_DT_SYSTEM_INFO, &m_info);
    HideMaintBusy(this);
    // Result and error are kept after failure and success alike, as in GetSystemInfo, so the
    // members describe the latest exchange.
    m_result = answer.result;
    m_error = answer.error;
    if (!answer.Failed())
        return true;
    // What was typed stays for another try.
    CString text;
    text.Format(Text(kUpdateFailed), Text(kSystemInformation).GetString(),
                MaintReason(answer.error, true).GetString());
    ShowMaintError(text);
    return false;
}

void CMaintSystemInfoDlg::OnPrint() {
    PrintPage(this, kSystemInfoReport, CString());
}

void CMaintSystemInfoDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Maint-SystemInfo.html"), caption);
}
