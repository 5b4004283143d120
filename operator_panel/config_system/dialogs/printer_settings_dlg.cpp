/*
 * Edits the serial line settings held by the local database service. SetUpFields fills three lists
 * whose item data are the stored values themselves and gives the five edits their prompts and
 * ranges; DoDataExchange then moves the record to and from the controls. CheckFields gathers the
 * refusals of the edits, and storing starts from the save button through the base class.
 */
#include "operator_panel/config_system/dialogs/printer_settings_dlg.h"

#include <initializer_list>

#include "operator_panel/config_system/dialogs/ddx_code.h"
#include "operator_panel/shell/panel_texts.h"

using panel_text::Text;

namespace {

constexpr int kPayloadType = 66;
constexpr int kActivity = 28;
constexpr UINT kDisplayName = 57691;
constexpr UINT kRetrieveFailed = 1588;
constexpr int kBaudRates[] = {110,   300,   1200,   2400,   4800,   9600,  19200,
                              38400, 57600, 115200, 230400, 460800, 921600};
// Texts and codes of the parity and flow-control lists, in their order.
constexpr std::pair<UINT, DWORD> kParities[] = {{57696, 0}, {57697, 2}, {57698, 1}, {57699, 3}, {57700, 4}};
// Codes are not row numbers: the last row, 3, carries code 4, and in the parity list row 1 carries
// code 2. Selection and storing must go by item data.
constexpr std::pair<UINT, DWORD> kFlowControls[] = {{57692, 0}, {57693, 1}, {57694, 2}, {57695, 4}};

// No right or verb is set here, so those the base profile starts with apply.
ConfigDialogProfile Profile() {
    ConfigDialogProfile profile;
    profile.service = _T("LOCALDB");
    profile.fetchCommand = _T("GetPrinterSettings");
    profile.storeCommand = _T("SetPrinterSettings");
    profile.payloadType = kPayloadType;
    profile.displayName = kDisplayName;
    profile.activity = kActivity;
    profile.fetchFailureFormat = kRetrieveFailed;
    profile.helpPage = _T("Cnfg-Sys-Printer-Settings.html");
    // Enter closes nothing: only the save button stores.
    profile.storeButton = CCnfgSysPrinterSettingsDlg::kSaveId;
    return profile;
}

} // namespace

// The buttons have ids of their own instead of IDOK and IDCANCEL, so the framework would not route
// them to the usual handlers; these entries connect them.
BEGIN_MESSAGE_MAP(CCnfgSysPrinterSettingsDlg, CConfigDialog)
ON_BN_CLICKED(CCnfgSysPrinterSettingsDlg::kSaveId, OnStoreButton)
ON_BN_CLICKED(CCnfgSysPrinterSettingsDlg::kCancelId, OnCancel)
ON_CBN_SELENDOK(CCnfgSysPrinterSettingsDlg::kBaudRateId, OnFieldChanged)
ON_CBN_SELENDOK(CCnfgSysPrinterSettingsDlg::kParityId, OnFieldChanged)
ON_CBN_SELENDOK(CCnfgSysPrinterSettingsDlg::kFlowControlId, OnFieldChanged)
END_MESSAGE_MAP()

CCnfgSysPrinterSettingsDlg::CCnfgSysPrinterSettingsDlg(CWnd* parent)
    : CConfigDialog(IDD, parent, ::Profile()) {}

// Runs in two stages: the controls are attached on every call, but values move only once the lists
// have entries. The baud list stands for all three, because SetUpFields fills them together.
void CCnfgSysPrinterSettingsDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    BindEdit(dx, kSleepId, m_edtSleep);
    BindEdit(dx, kDataBitsId, m_edtDataBits);
    BindEdit(dx, kStopBitsId, m_edtStopBits);
    BindEdit(dx, kInBufferId, m_edtInBuffer);
    BindEdit(dx, kOutBufferId, m_edtOutBuffer);
    DDX_Control(dx, kBaudRateId, m_cbBaudRate);
    DDX_Control(dx, kParityId, m_cbParity);
    DDX_Control(dx, kFlowControlId, m_cbFlowControl);
    // Before the lists are filled there is nothing to select.
    if (m_cbBaudRate.GetCount() == 0)
        return;
    DDX_Text(dx, kSleepId, m_cnfgPrinterSettings.nSleepValue);
    // The rate is its own code: 9600 in the record selects the entry whose item data is 9600,
    // whatever its row.
    DDX_Code(dx, m_cbBaudRate, m_cnfgPrinterSettings.nBaudRate);
    DDX_Text(dx, kDataBitsId, m_cnfgPrinterSettings.nDataBits);
    DDX_Code(dx, m_cbParity, m_cnfgPrinterSettings.nParity);
    DDX_Text(dx, kStopBitsId, m_cnfgPrinterSettings.nStopBits);
    DDX_Code(dx, m_cbFlowControl, m_cnfgPrinterSettings.nFlowControl);
    DDX_Text(dx, kInBufferId, m_cnfgPrinterSettings.dwInputBufferSize);
    DDX_Text(dx, kOutBufferId, m_cnfgPrinterSettings.dwOutputBufferSize);
}

// Meant to run once for each window: the lists are added to without being emptied, so a second
// call would double the entries.
void CCnfgSysPrinterSettingsDlg::SetUpFields() {
    for (const int rate : kBaudRates) {
        CString text;
        text.Format(_T("%d"), rate);
        ComboAddItem(m_cbBaudRate, text, static_cast<DWORD>(rate));
    }
    for (const auto& [text, code] : kParities)
        ComboAddItemById(m_cbParity, text, code);
    for (const auto& [text, code] : kFlowControls)
        ComboAddItemById(m_cbFlowControl, text, code);
    // Gives each list a selection before a record is shown; the baud list, for example, starts at
    // 110.
    for (CComboBox* list : {&m_cbBaudRate, &m_cbParity, &m_cbFlowControl})
        list->SetCurSel(0);
    // The table holds references, so the loop sets up the dialog's own edits. Limits belong here,
    // next to the prompt; CheckFields only asks the edits.
    const struct {
        CNumberEdit& edit;
        UINT prompt;
        double minimum, maximum;
    } fields[] = {{m_edtSleep, 57701, 1, 10000},
                  {m_edtDataBits, 57702, 1, 8},
                  {m_edtStopBits, 57703, 0, 8},
                  {m_edtInBuffer, 57704, 0, 8192},
                  {m_edtOutBuffer, 57705, 0, 8192}};
    for (const auto& field : fields) {
        field.edit.SetKeypadPrompt(Text(field.prompt));
        field.edit.SetRange(field.minimum, field.maximum);
        field.edit.ModifyFlags(kFieldFlags, 0);
    }
}

// The lists are left out because they offer only the entries that SetUpFields put in.
void CCnfgSysPrinterSettingsDlg::CheckFields(CString& reasons) {
    for (const CNumberEdit* edit : std::initializer_list<const CNumberEdit*>{
             &m_edtSleep, &m_edtDataBits, &m_edtStopBits, &m_edtInBuffer, &m_edtOutBuffer})
        CheckEdit(*edit, reasons);
}

void CCnfgSysPrinterSettingsDlg::OnFieldChanged() {
    MarkChanged();
}
