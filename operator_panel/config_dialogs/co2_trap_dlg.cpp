/*
 * Edits the three temperatures and three times of the CO2 trap, leaving the fetch, the store and
 * the messages to CConfigDialog. The profile selects the local database service and turns off the
 * test for changes. SetUpFields limits the edits, CheckFields tests them on OK, and DoDataExchange
 * then moves their values into m_record.
 */
#include "operator_panel/config_dialogs/co2_trap_dlg.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/widgets/edits/ddx_time_span.h"

using panel_text::Text;

namespace {

ConfigDialogProfile CO2TrapProfile() {
    ConfigDialogProfile profile;
    profile.service = _T("LOCALDB");
    profile.fetchCommand = _T("GetCO2Trap");
    profile.storeCommand = _T("SetCO2Trap");
    profile.payloadType = 43;
    profile.displayName = config_text::kCO2TrapName;
    profile.fetchFailureFormat = config_text::kRetrieveFailed;
    profile.separateFetchError = false;
    profile.separateStoreError = false;
    // OK sends the record even when nothing was edited. The exception is a fetch that failed for
    // another reason than nothing being stored: Store then sends nothing until the operator
    // changes something, so defaults do not replace the stored settings.
    profile.storesOnlyChanges = false;
    return profile;
}

} // namespace

CCnfgAdvCO2TrapDlg::CCnfgAdvCO2TrapDlg(CWnd* parent) : CConfigDialog(IDD, parent, CO2TrapProfile()) {}

void CCnfgAdvCO2TrapDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    BindEdit(dx, kStandbyId, m_standby);
    BindEdit(dx, kDesorbId, m_desorb);
    BindEdit(dx, kBakeId, m_bake);
    BindEdit(dx, kDesorbTimeId, m_desorbTime);
    BindEdit(dx, kDelayId, m_delay);
    BindEdit(dx, kBakeTimeId, m_bakeTime);
    // The temperatures are WORD members, so they go through DDX_Word, which refuses a value that
    // does not fit into 16 bits.
    DDX_Word(dx, kDesorbId, m_record.wCO2TrapDesorbTemp);
    DDX_Word(dx, kStandbyId, m_record.wCO2TrapStandbyTemp);
    DDX_Word(dx, kBakeId, m_record.wCO2TrapBakeTemp);
    DDX_TimeSpanMS(this, dx, kDesorbTimeId, m_record.ctspDesorbTime);
    DDX_TimeSpanMS(this, dx, kDelayId, m_record.ctspDelayAfterDetect);
    DDX_TimeSpanMS(this, dx, kBakeTimeId, m_record.ctspBakeTime);
}

void CCnfgAdvCO2TrapDlg::SetUpFields() {
    // The tables hold references, so the loops set up the dialog's own edits and not copies.
    const struct {
        CIntegerEdit& edit;
        UINT prompt;
    } temperatures[] = {{m_standby, config_text::kStandbyTempPrompt},
                        {m_desorb, config_text::kDesorbTempPrompt},
                        {m_bake, config_text::kBakeTempPrompt}};
    for (const auto& field : temperatures) {
        field.edit.SetKeypadPrompt(Text(field.prompt));
        field.edit.SetRange(0, 250);
        field.edit.ModifyFlags(kFieldFlags, 0);
    }
    const struct {
        CDurationEdit& edit;
        UINT prompt;
        // Counted in seconds: 180 allows up to 3:00 and 120 up to 2:00.
        LONG maximumSeconds;
    } times[] = {{m_desorbTime, config_text::kDesorbTimePrompt, 180},
                 {m_delay, config_text::kDelayPrompt, 120},
                 {m_bakeTime, config_text::kBakeTimePrompt, 180}};
    for (const auto& field : times) {
        field.edit.SetKeypadPrompt(Text(field.prompt));
        field.edit.SetFormat(CDurationBehavior::MinutesSeconds);
        field.edit.SetRange(CTimeSpan(0), CTimeSpan(field.maximumSeconds));
        field.edit.ModifyFlags(kFieldFlags, 0);
    }
}

void CCnfgAdvCO2TrapDlg::CheckFields(CString& reasons) {
    // Each failed check adds its own indented message, so the order of these calls is the order in
    // which the operator reads them.
    const CString indent = Text(config_text::kIndent);
    CheckEdit(m_standby, reasons, indent);
    CheckEdit(m_desorb, reasons, indent);
    CheckEdit(m_bake, reasons, indent);
    CheckEdit(m_desorbTime, reasons, indent);
    CheckEdit(m_delay, reasons, indent);
    CheckEdit(m_bakeTime, reasons, indent);
}
