/*
 * Edits the solids module's temperatures, flush times, volumes and %SOM display in one record. The
 * volumes are turned into the display unit after the fetch and back again in the copy that is
 * sent, while temperatures, counts and times go through without a unit conversion here. The %SOM
 * box differs from the other fields: its click writes the record at once, and DoDataExchange only
 * sets the box from the record. OK and Set Now use the same store command and differ in its first
 * argument.
 */
#include "operator_panel/config_dialogs/solids_dlg.h"

#include "operator_panel/config_dialogs/config_dialog_texts.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/widgets/edits/ddx_time_span.h"
#include "operator_panel/widgets/units/display_units.h"

using panel_text::Text;

namespace {

// The sample-introduction device that the solids module is.
constexpr int kSolidsInUse = 6;

ConfigDialogProfile SolidsProfile() {
    ConfigDialogProfile profile;
    profile.fetchCommand = _T("GetSolidsCnfg");
    profile.storeCommand = _T("SetSolidsCnfg");
    profile.payloadType = 62;
    profile.displayName = config_text::kSolidsName;
    profile.right = config_text::kSampleIntroRight;
    profile.verb = config_text::kVerbSampleIntro;
    profile.activity = 31;
    profile.loadingText = config_text::kLoadingSettings;
    profile.helpPage = _T("Cnfg-SI-Solids.html");
    profile.printCode = 62;
    profile.checksFailedFormat = config_text::kUpdateFailed;
    profile.refusalType = MB_ICONSTOP;
    // The ordinary store passes 0 here; OnSetNow passes 1 in its place, which makes the device
    // apply the values at once.
    profile.storeArgument1 = _T("0");
    return profile;
}

} // namespace

BEGIN_MESSAGE_MAP(CCnfgSISolidsDlg, CConfigDialog)
ON_BN_CLICKED(CCnfgSISolidsDlg::kDisplaySomId, OnDisplaySomClicked)
ON_BN_CLICKED(CCnfgSISolidsDlg::kSetNowId, OnSetNow)
END_MESSAGE_MAP()

CCnfgSISolidsDlg::CCnfgSISolidsDlg(CWnd* parent) : CConfigDialog(IDD, parent, SolidsProfile()) {}

void CCnfgSISolidsDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    BindEdits(dx, {{kStandbyId, m_standby},
                   {kOffsetId, m_offset},
                   {kCyclesId, m_cycles},
                   {kSomCarbonId, m_somCarbon},
                   {kPrimeId, m_prime},
                   {kReplicatePrimeId, m_replicatePrime},
                   {kChaseId, m_chase},
                   {kCupId, m_cup},
                   {kFillId, m_fill},
                   {kPurgeId, m_purge}});
    DDX_Text(dx, kStandbyId, m_record.nStandbyTemp);
    DDX_Text(dx, kOffsetId, m_record.nThermoCoupleOffset);
    DDX_Text(dx, kCyclesId, m_record.nFlushCycles);
    DDX_Text(dx, kSomCarbonId, m_record.dSOMCarbonContent);
    DDX_TimeSpanMS(this, dx, kFillId, m_record.ctsFlushFillTime);
    DDX_TimeSpanMS(this, dx, kPurgeId, m_record.ctsFlushSqueezeTime);
    DDX_TimeSpanMS(this, dx, kCupId, m_record.ctsCupConditioningTime);
    DDX_Volume(dx, kPrimeId, m_record.dSmplInletVol);
    DDX_Volume(dx, kReplicatePrimeId, m_record.dReplPrimeVol);
    DDX_Volume(dx, kChaseId, m_record.dSmplChaseVol);
    // The box follows the field both ways; only its click changes the field.
    CheckDlgButton(kDisplaySomId, m_record.bShowSOMEverywhere != 0 ? BST_CHECKED : BST_UNCHECKED);
    // These calls depend on the state of the box, so they must follow the CheckDlgButton above;
    // otherwise the carbon field and its label would follow the previous state.
    EnableWhileChecked(kDisplaySomId, m_somCarbon);
    EnableWhileChecked(kDisplaySomId, *GetDlgItem(kSomLabelId));
}

void CCnfgSISolidsDlg::SetUpFields() {
    SetUpNumber(m_standby, Text(config_text::kStandbyTempSolidsPrompt), 0, 1000);
    SetUpNumber(m_offset, Text(config_text::kThermocoupleOffsetPrompt), 0, 300);
    SetUpNumber(m_cycles, Text(config_text::kFlushCyclesPrompt), 0, 20);
    SetUpMinutesSeconds(m_fill, Text(config_text::kFlushFillTimePrompt), 5, 60);
    SetUpMinutesSeconds(m_purge, Text(config_text::kFlushSqueezeTimePrompt), 5, 60);
    // Time limits are in seconds: 20 * 60 is 1200, so cup conditioning runs from 0:05 to 20:00,
    // while the two flush times above stop at 1:00.
    SetUpMinutesSeconds(m_cup, Text(config_text::kCupConditioningPrompt), 5, 20 * 60);
    SetUpNumber(m_somCarbon, Text(config_text::kSomCarbonPrompt), 0, 100);
    const struct {
        CNumberEdit& edit;
        UINT label;
        UINT format;
        double maximum;
    } volumes[] = {{m_prime, kPrimeLabelId, config_text::kPrimeVolumeFormat, 20000},
                   {m_replicatePrime, kReplicatePrimeLabelId, config_text::kReplicatePrimeFormat, 20000},
                   {m_chase, kChaseLabelId, config_text::kSampleChaseFormat, 10000}};
    // Each row holds a reference to the member edit, so the set-up acts on the dialog's own
    // fields, and the label text comes from the same format as the edit.
    for (const auto& volume : volumes) {
        SetupVolumeEdit(&volume.edit, 0, volume.maximum, volume.format);
        volume.edit.ModifyFlags(kFieldFlags, 0);
        SetDlgItemText(volume.label, FormatWithVolumeUnit(volume.format));
    }
}

void CCnfgSISolidsDlg::AfterFetch(bool) {
    ConvertSolidsUnits(&m_record, FALSE);
}

// m_record keeps the display unit, so the dialog can go on showing it after Set Now, which leaves
// the dialog open.
CObject* CCnfgSISolidsDlg::RecordToSend() {
    m_sent = m_record;
    ConvertSolidsUnits(&m_sent, TRUE);
    return &m_sent;
}

// Set Now needs both the operator's permission and a suitable module. With sample introduction 6
// in use the button is enabled if m_bAllowed is set; with another device it also needs
// GetWithCRDSModule() to be 1.
void CCnfgSISolidsDlg::EnableFields() {
    // Set Now also needs the module in use, or a CRDS module; decided once.
    const CTOCStatusStruct& status = GetGlobalStatus();
    const bool module = status.GetSampleIntroInUse() == kSolidsInUse || status.GetWithCRDSModule() == 1;
    GetDlgItem(kSetNowId)->EnableWindow(m_bAllowed && module);
}

UINT CCnfgSISolidsDlg::NoticeId() const {
    return config_text::kChangedFromDefaults;
}

void CCnfgSISolidsDlg::CheckFields(CString& reasons) {
    // A disabled carbon content goes back as it is.
    const CNumberEdit* numbers[] = {&m_standby, &m_offset,         &m_somCarbon,
                                    &m_prime,   &m_replicatePrime, &m_chase};
    // The control id is read from the edit itself, so the edits must already be bound to their
    // controls when the checks run.
    for (const CNumberEdit* edit : numbers)
        if (Editable(static_cast<UINT>(edit->GetDlgCtrlID())))
            CheckEdit(*edit, reasons);
    // Nothing in this class disables the times and the cycle count, so they are checked without
    // asking Editable.
    CheckEdit(m_fill, reasons);
    CheckEdit(m_purge, reasons);
    CheckEdit(m_cup, reasons);
    CheckEdit(m_cycles, reasons);
}

// The field must be written here, because the next exchange in either direction sets the box from
// the field and would undo the click.
void CCnfgSISolidsDlg::OnDisplaySomClicked() {
    m_record.bShowSOMEverywhere = IsDlgButtonChecked(kDisplaySomId) == BST_CHECKED ? 1 : 0;
    EnableWhileChecked(kDisplaySomId, m_somCarbon);
    EnableWhileChecked(kDisplaySomId, *GetDlgItem(kSomLabelId));
    MarkChanged();
}

void CCnfgSISolidsDlg::OnSetNow() {
    // Replaces the profile's argument 0 with 1 and brings its own message for this one store; the
    // profile is left alone, so a later OK still sends 0.
    const StoreAgain now{_T("1"), config_text::kValuesUpdated};
    Store(&now);
}
