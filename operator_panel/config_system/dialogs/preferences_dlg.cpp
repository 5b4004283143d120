/*
 * Edits the preferences in the units the panel shows while the device receives them in its own.
 * AfterFetch converts the record for display and keeps a copy of it, DoDataExchange moves values
 * between record and controls, and RecordToSend converts a separate copy back for the store.
 * AfterStore compares the record with the copy from the fetch to decide on the unit notice, then
 * closes the dialog itself.
 */
#include "operator_panel/config_system/dialogs/preferences_dlg.h"

#include <initializer_list>

#include "operator_panel/config_system/dialogs/ddx_code.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/widgets/units/display_units.h"

using panel_text::Text;

namespace {

constexpr int kPayloadType = 49;
constexpr DWORD kSystemRight = 0x200000;
constexpr UINT kSystemVerb = 2107;
constexpr int kActivity = 22;
constexpr UINT kDisplayName = 2027;
constexpr UINT kLoading = 2193;
constexpr UINT kRepsPrompt = 2028;
constexpr UINT kVolumePrompt = 1840;
constexpr UINT kFreeSpacePrompt = 57667;
constexpr UINT kUnitsNextSession = 57616;
constexpr int kMaxWholeDigits = 9;

ConfigDialogProfile Profile() {
    ConfigDialogProfile profile;
    profile.fetchCommand = _T("GetPreferencesCnfg");
    profile.storeCommand = _T("SetPreferencesCnfg");
    profile.payloadType = kPayloadType;
    profile.displayName = kDisplayName;
    profile.right = kSystemRight;
    profile.verb = kSystemVerb;
    profile.activity = kActivity;
    profile.loadingText = kLoading;
    profile.helpPage = _T("Cnfg-Sys-pref.html");
    // The unit notice follows a store that succeeded.
    profile.closesOnStore = false;
    // Unchanged, OK closes before the right and the activity are asked, as Cancel does.
    profile.unchangedCancelsFirst = true;
    return profile;
}

} // namespace

BEGIN_MESSAGE_MAP(CCnfgSysPreferencesDlg, CConfigDialog)
ON_BN_CLICKED(CCnfgSysPreferencesDlg::kClearLogId, OnFieldChanged)
ON_CBN_SELENDOK(CCnfgSysPreferencesDlg::kVolumeUnitId, OnFieldChanged)
ON_CBN_SELENDOK(CCnfgSysPreferencesDlg::kConcUnitId, OnFieldChanged)
END_MESSAGE_MAP()

CCnfgSysPreferencesDlg::CCnfgSysPreferencesDlg(CWnd* parent)
    : CConfigDialog(IDD, parent, ::Profile()), m_edtSeqReps(kMaxWholeDigits), m_edtCalibReps(kMaxWholeDigits),
      m_edtMinSampleVolume(kMaxWholeDigits), m_edtFreeSpace(kMaxWholeDigits) {}

void CCnfgSysPreferencesDlg::DoDataExchange(CDataExchange* dx) {
    CConfigDialog::DoDataExchange(dx);
    DDX_Control(dx, kVolumeUnitId, m_cbVolumeUnit);
    DDX_Control(dx, kConcUnitId, m_cbConcUnit);
    BindEdit(dx, kSeqRepsId, m_edtSeqReps);
    BindEdit(dx, kCalibRepsId, m_edtCalibReps);
    BindEdit(dx, kMinVolumeId, m_edtMinSampleVolume);
    BindEdit(dx, kFreeSpaceId, m_edtFreeSpace);
    // The lists are filled once the controls exist.
    if (m_cbVolumeUnit.GetCount() > 0) {
        DDX_Code(dx, m_cbVolumeUnit, m_cnfgPreferences.volUnit);
        DDX_Code(dx, m_cbConcUnit, m_cnfgPreferences.concUnit);
    }
    DDX_Volume(dx, kMinVolumeId, m_cnfgPreferences.dMinSmplVolWithReagents);
    DDX_Word(dx, kSeqRepsId, m_cnfgPreferences.wNumberOfReps);
    DDX_Word(dx, kCalibRepsId, m_cnfgPreferences.wNumberOfCalibReps);
    DDX_Check(dx, kClearLogId, m_cnfgPreferences.bClearLogAtStartOfSequence);
    // The number passes through a UINT for DDX_Text. On loading the field gets its own value back;
    // on saving it gets what the edit holds.
    UINT freeSpace = static_cast<UINT>(m_cnfgPreferences.ThresholdFreeSpaceInKB);
    DDX_Text(dx, kFreeSpaceId, freeSpace);
    m_cnfgPreferences.ThresholdFreeSpaceInKB = freeSpace;
}

void CCnfgSysPreferencesDlg::SetUpFields() {
    // Emptying the lists first keeps a second call from doubling the entries. The item data are
    // the unit codes that DDX_Code exchanges with the record.
    m_cbVolumeUnit.ResetContent();
    ComboAddItemById(m_cbVolumeUnit, 1597, VOL_UNIT_ML);
    ComboAddItemById(m_cbVolumeUnit, 1598, VOL_UNIT_UL);
    m_cbConcUnit.ResetContent();
    ComboAddItemById(m_cbConcUnit, 1595, CONC_UNIT_PPM);
    ComboAddItemById(m_cbConcUnit, 1596, CONC_UNIT_PPB);
    for (CIntegerEdit* reps : {&m_edtSeqReps, &m_edtCalibReps}) {
        reps->SetKeypadPrompt(Text(kRepsPrompt));
        reps->SetRange(0, 15);
    }
    SetupVolumeEdit(&m_edtMinSampleVolume, 10.0, 10000.0, kVolumePrompt);
    // The name beside the volume is set only here. Picking another unit in the list merely marks a
    // change, so the label keeps naming the unit in use and the number typed is still meant in it.
    SetDlgItemText(kVolumeUnitNameId, GetVolumeUnitName());
    m_edtFreeSpace.SetKeypadPrompt(Text(kFreeSpacePrompt));
    m_edtFreeSpace.SetRange(1, 8192);
    // A braced list in a range-for needs a single element type, hence the casts of the integer
    // edits to their base.
    for (CNumberEdit* edit :
         {static_cast<CNumberEdit*>(&m_edtSeqReps), static_cast<CNumberEdit*>(&m_edtCalibReps),
          &m_edtMinSampleVolume, static_cast<CNumberEdit*>(&m_edtFreeSpace)})
        edit->ModifyFlags(kFieldFlags, 0);
}

void CCnfgSysPreferencesDlg::ResetRecord() {
    CTOCCnfgPreferences::Initialize(m_cnfgPreferences);
}

// The conversion comes before the copy, so both records hold the same units and AfterStore
// compares like with like.
void CCnfgSysPreferencesDlg::AfterFetch(bool) {
    ConvertAtLineASUnits(&m_cnfgPreferences, FALSE);
    m_cnfgPreferencesLoaded = m_cnfgPreferences;
}

// Converting m_cnfgPreferences itself would change the values behind the edits, and a repeated
// store after a failure would convert them twice. The copy is a member because the caller uses the
// returned pointer after this method has ended.
CObject* CCnfgSysPreferencesDlg::RecordToSend() {
    m_sent = m_cnfgPreferences;
    ConvertAtLineASUnits(&m_sent, TRUE);
    return &m_sent;
}

// No early return: each of the four edits adds to the same text, so the operator can see all
// refusals at once.
void CCnfgSysPreferencesDlg::CheckFields(CString& reasons) {
    for (const CNumberEdit* edit : std::initializer_list<const CNumberEdit*>{
             &m_edtSeqReps, &m_edtCalibReps, &m_edtFreeSpace, &m_edtMinSampleVolume})
        CheckEdit(*edit, reasons);
}

void CCnfgSysPreferencesDlg::OnFieldChanged() {
    MarkChanged();
}

// Only a net change of unit counts: from ppm to ppb gives the notice, to ppb and back to ppm
// before OK does not.
void CCnfgSysPreferencesDlg::AfterStore() {
    if (m_cnfgPreferences.volUnit != m_cnfgPreferencesLoaded.volUnit ||
        m_cnfgPreferences.concUnit != m_cnfgPreferencesLoaded.concUnit)
        AfxMessageBox(Text(kUnitsNextSession), MB_ICONINFORMATION | MB_TOPMOST);
    // With closesOnStore false, the dialog would stay open after a successful store without this
    // call.
    EndDialog(IDOK);
}
