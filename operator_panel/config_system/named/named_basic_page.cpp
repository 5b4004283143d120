/*
 * Shows and edits the main settings of a configuration record, from sample device and syringe to
 * standby values and output options. The oxidation mode picks the dialog template at construction
 * and later decides which fields are exchanged, which syringes are offered and which ranges apply.
 * Initialisation exchanges once with empty combo boxes and then fills them, so the owner must
 * exchange again to show the selections. After that, one method keeps the dependent controls
 * enabled, disabled or cleared to match the boxes and the device.
 */
#include "operator_panel/config_system/named/named_basic_page.h"

#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/config_system/dialogs/ddx_code.h"
#include "operator_panel/config_system/named/active_sequence_guard.h"
#include "operator_panel/config_system/named/named_ext_io_page.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/widgets/keypad/keypad_instance.h"
#include "operator_panel/widgets/units/display_units.h"
#include "shared_types/records/sample_intro_settings.h"

using panel_text::Text;

namespace {

constexpr UINT kVolumeLabel = 1857;
constexpr UINT kRinsePrompt = 1858;
constexpr UINT kDelayPrompt = 1746;
constexpr UINT kHeading = 1959;
constexpr UINT kBothChambersOff = 2492;
constexpr UINT kLoadingSyringes = 1824;
constexpr UINT kSyringesName = 2333;
constexpr UINT kFetchFailed = 1618;
constexpr UINT kChamberNotice = 57785;
constexpr UINT kAutoRepeatNotice = 2390;
constexpr UINT kNoticesOn = 2392;
constexpr UINT kNoticesOff = 2391;
constexpr UINT kWetTempNotice = 57898;
constexpr UINT kTempNotice = 2393;
const TCHAR* const kDefaultConfig = _T("DefaultConfig");
const TCHAR* const kRefusedInPath = _T("\"|:?<>*\\");

// Pairs a text with the device code that goes into the combo box as the item's data. SelectedIntro
// reads the code back, so the position of an item carries no meaning.
struct IntroItem {
    UINT text;
    SampleIntro intro;
};
constexpr IntroItem kIntros[] = {{1481, SI_ROTARY_AS},
                                 {1480, SI_XYZ_AS},
                                 {1482, SI_MANUAL_SYRINGE},
                                 {1599, SI_SIPPER},
                                 {2239, SI_ATLINE_AS}};
constexpr UINT kSolidsText = 57845;

bool Wet(int mode) {
    return mode == OXIDATION_MODE_WET_CHEMISTRY;
}

// A temperature or flow field of the record as a whole number.
template <class Field> void DDX_Whole(CDataExchange* dx, int id, Field& field) {
    // The cast drops fractions: a field of 680.7 is shown as 680, and a save then writes 680 back.
    int value = static_cast<int>(field);
    DDX_Text(dx, id, value);
    if (dx->m_bSaveAndValidate)
        field = static_cast<Field>(value);
}

// The auto-repeat delay as "hh:mm"; a text of another shape reads as zero.
void DDX_HoursMinutes(CDataExchange* dx, int id, CTimeSpanExt& span) {
    CString text;
    if (!dx->m_bSaveAndValidate) {
        // Seconds are dropped and hours do not wrap at a day: 5430 seconds give 90 minutes and
        // "01:30", a full day gives "24:00".
        const LONGLONG minutes = span.GetTotalSeconds() / 60;
        text.Format(_T("%02lld:%02lld"), minutes / 60, minutes % 60);
        DDX_Text(dx, id, text);
        return;
    }
    DDX_Text(dx, id, text);
    int hours = 0, minutes = 0;
    span = CTimeSpanExt::ValidateHM(text.Trim(), &hours, &minutes) == 1 ? CTimeSpanExt(hours, minutes, 0)
                                                                        : CTimeSpanExt(0, 0, 0);
}

} // namespace

BEGIN_MESSAGE_MAP(CCnfgNamedChamberPage, CNamedConfigPage)
ON_BN_CLICKED(CCnfgNamedChamberPage::kPocId, UpdateControlStates)
ON_BN_CLICKED(CCnfgNamedChamberPage::kRinseId, UpdateControlStates)
ON_BN_CLICKED(CCnfgNamedChamberPage::kCsvId, UpdateControlStates)
ON_BN_CLICKED(CCnfgNamedChamberPage::kChamber1Id, OnUseChamber1)
ON_BN_CLICKED(CCnfgNamedChamberPage::kChamber2Id, OnUseChamber2)
ON_BN_CLICKED(CCnfgNamedChamberPage::kSimpleId, OnSimple)
ON_BN_CLICKED(CCnfgNamedChamberPage::kMultiplexingId, OnMultiplexing)
ON_BN_CLICKED(CCnfgNamedChamberPage::kAutoRepeatId, OnEnableAutoRepeat)
ON_BN_CLICKED(CCnfgNamedChamberPage::kNoticesId, OnEnableUserNotices)
ON_CBN_SELENDOK(CCnfgNamedChamberPage::kSampleIntroId, OnSampleIntroChanged)
ON_EN_KILLFOCUS(CCnfgNamedChamberPage::kTicTempId, OnStandbyTempKillFocus)
ON_EN_KILLFOCUS(CCnfgNamedChamberPage::kTcTempId, OnStandbyTempKillFocus)
END_MESSAGE_MAP()

CCnfgNamedChamberPage::CCnfgNamedChamberPage(TOCConfigStruct* config, CWnd* parent)
    : CNamedConfigPage(TemplateOfMode(GetDeviceOxidationMode()), config, parent),
      m_nMode(GetDeviceOxidationMode()), m_edtCsvPath(0, kRefusedInPath) {}

// Called for the base class constructor, before m_nMode is set, so the mode has to come as an
// argument.
UINT CCnfgNamedChamberPage::TemplateOfMode(int mode) {
    return Wet(mode) ? kWetTemplate : kCombustionTemplate;
}

BOOL CCnfgNamedChamberPage::OnInitDialog() {
    CNamedConfigPage::OnInitDialog();
    m_bSampleIntroChanged = FALSE;
    // UpdateControlStates locks the sample device of this configuration.
    m_bDefaultConfig = m_pConfig->strName.CompareNoCase(kDefaultConfig) == 0;
    m_cbSampleIntro.ResetContent();
    for (const IntroItem& item : kIntros)
        ComboAddItemById(m_cbSampleIntro, item.text, static_cast<DWORD>(item.intro));
    if (IsSolidsModuleInstalled())
        ComboAddItemById(m_cbSampleIntro, kSolidsText, SI_SOLIDS);
    m_cbSyringe.ResetContent();
    FillSyringeList();
    SetupEdits();
    // The starting point for OnStandbyTempKillFocus: leaving a field without a change then gives
    // no notice.
    m_nLastTICTemp = m_edtTicTemp.GetInt();
    m_nLastTOCTCTemp = m_edtTcTemp.GetInt();
    return TRUE;
}

void CCnfgNamedChamberPage::FillSyringeList() {
    CTOCCnfgSyringePumpHeader syringes;
    DeviceRequest request;
    request.command = _T("FindAllSyringePumps");
    request.payloadOut = &syringes;
    const DeviceAnswer answer = SendBehindBusy(kLoadingSyringes, request);
    if (named_config::Failed(answer)) {
        ShowStop(FormatText(kFetchFailed, Text(kSyringesName), ReasonLine(answer.error)));
        // The default list stands in for the device's, so there are still syringes to choose from
        // after the message.
        CTOCCnfgSyringePumpHeader::CreateDefaultSyringes(syringes);
    }
    for (POSITION at = syringes.lstSyringePumps.GetHeadPosition(); at != nullptr;) {
        const CTOCCnfgSyringePump* pump = syringes.lstSyringePumps.GetNext(at);
        const SyringeSize size = pump->syringesizePump;
        const CString name = CTOCCnfgSyringePump::GetSyringeName(size);
        if (name.IsEmpty())
            continue;
        // DoDataExchange maps a stored size that is not offered here to one that is, so the two
        // must keep the same limits.
        const bool offered =
            Wet(m_nMode) ? size != SYRINGE_500UL : size >= SYRINGE_1ML && size <= SYRINGE_10ML;
        if (offered)
            ComboAddItem(m_cbSyringe, name, static_cast<DWORD>(size));
    }
    // Has to wait for the end of the loop, as pump points into this list; the combo box was given
    // just the name and the size code.
    syringes.CleanUp();
}

void CCnfgNamedChamberPage::SetupEdits() {
    SetupVolumeEdit(&m_edtRinseVolume, 0, 30000, kRinsePrompt);
    SetDlgItemText(kVolumeLabelId, FormatWithVolumeUnit(kVolumeLabel));
    m_edtDelay.SetFormat(CDurationBehavior::HoursMinutes);
    m_edtDelay.SetRange(CTimeSpan(0, 0, 0, 0), CTimeSpan(0, 24, 0, 0));
    m_edtDelay.SetKeypadPrompt(Text(kDelayPrompt));
    m_edtTicTemp.SetRange(1, 200);
    m_edtTicTemp.SetKeypadPrompt(Text(Wet(m_nMode) ? 57899 : 1743));
    // This range depends on the mode, 1 to 200 in wet chemistry and 500 to 950 otherwise, while
    // the TIC field above keeps 1 to 200 in both.
    m_edtTcTemp.SetRange(Wet(m_nMode) ? 1 : 500, Wet(m_nMode) ? 200 : 950);
    m_edtTcTemp.SetKeypadPrompt(Text(Wet(m_nMode) ? 57900 : 1744));
    m_edtFlow.SetRange(0, 1000);
    m_edtFlow.SetKeypadPrompt(Text(2520));
    m_edtPressure.SetRange(15, 30);
    m_edtPressure.SetKeypadPrompt(Text(2486));
    m_edtPocTemp.SetRange(0, 950);
    m_edtPocTemp.SetKeypadPrompt(Text(57457));
    m_edtCsvPath.SetKeypadPrompt(Text(57394));
    for (CEditBehavior* edit :
         std::initializer_list<CEditBehavior*>{&m_edtRinseVolume, &m_edtDelay, &m_edtTicTemp, &m_edtTcTemp,
                                               &m_edtFlow, &m_edtPressure, &m_edtPocTemp})
        edit->ModifyFlags(kFieldFlags, 0);
}

void CCnfgNamedChamberPage::DoDataExchange(CDataExchange* dx) {
    CNamedConfigPage::DoDataExchange(dx);
    TOCConfigStruct& config = *m_pConfig;
    DDX_Control(dx, kSyringeId, m_cbSyringe);
    DDX_Control(dx, kSampleIntroId, m_cbSampleIntro);
    DDX_Control(dx, kRinseVolumeId, m_edtRinseVolume);
    DDX_Control(dx, kDelayId, m_edtDelay);
    DDX_Control(dx, kTicTempId, m_edtTicTemp);
    DDX_Control(dx, kTcTempId, m_edtTcTemp);
    DDX_Control(dx, kFlowId, m_edtFlow);
    DDX_Control(dx, kPressureId, m_edtPressure);
    DDX_Control(dx, kPocTempId, m_edtPocTemp);
    DDX_Control(dx, kCsvPathId, m_edtCsvPath);
    // The lists are filled after the first exchange of the base initialisation.
    if (m_cbSampleIntro.GetCount() > 0) {
        if (!dx->m_bSaveAndValidate) {
            // A copy, so showing the page does not change the record. Outside wet chemistry a size
            // above SYRINGE_10ML is shown as SYRINGE_10ML; in wet chemistry SYRINGE_500UL is shown
            // as SYRINGE_1ML. A save then stores the size on screen.
            SyringeSize shown = config.syringeSizeActive;
            if (!Wet(m_nMode))
                shown = std::clamp(shown, SYRINGE_1ML, SYRINGE_10ML);
            else if (shown == SYRINGE_500UL)
                shown = SYRINGE_1ML;
            DDX_Code(dx, m_cbSyringe, shown);
        } else {
            DDX_Code(dx, m_cbSyringe, config.syringeSizeActive);
        }
        DDX_Code(dx, m_cbSampleIntro, config.siActvIntroDevice);
    }
    DDX_Check(dx, kPrimingId, config.bEnablePriming);
    DDX_Check(dx, kRinseId, config.bEnableRinse);
    DDX_Volume(dx, kRinseVolumeId, config.dRinseVolumeAtStart);
    DDX_Check(dx, kSolidsCrdsId, config.bWithSolidsCRDS);
    if (Wet(m_nMode)) {
        DDX_Check(dx, kChamber1Id, config.m_bEnableChamber1);
        DDX_Check(dx, kChamber2Id, config.m_bEnableChamber2);
    } else {
        DDX_Check(dx, kTnbId, config.bUseTNbModule);
        if (!dx->m_bSaveAndValidate) {
            // Zero ticks the simple box, any other value the multiplexing box. A save reads the
            // simple box alone and writes 0 or 1, so a stored 2 comes back as 1.
            CheckDlgButton(kSimpleId, config.seqRunType == 0 ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(kMultiplexingId, config.seqRunType == 0 ? BST_UNCHECKED : BST_CHECKED);
        } else {
            config.seqRunType = static_cast<SequenceRuntype>(IsChecked(*this, kSimpleId) ? 0 : 1);
        }
    }
    DDX_Check(dx, kPocId, config.bUsePOCModule);
    DDX_Check(dx, kPrinterId, config.bUseAttachedPrinter);
    DDX_Check(dx, kAutoRepeatId, config.bEnableAutoRepeatOfSeq);
    DDX_HoursMinutes(dx, kDelayId, config.ctspAutoRepeatSeq);
    DDX_Check(dx, kSyringePrimeId, config.bPerformSyringePrime);
    DDX_Whole(dx, kTicTempId, config.wTICStandbyTemp);
    DDX_Whole(dx, kTcTempId, config.wTOCTCStandbyTemp);
    // Flow and POC temperature go back only while the operator can change them.
    if (!dx->m_bSaveAndValidate || Editable(kFlowId))
        DDX_Text(dx, kFlowId, config.m_fStandbyFlowrate);
    DDX_Text(dx, kPressureId, config.m_fStandBySystemPressure);
    if (!dx->m_bSaveAndValidate || Editable(kPocTempId))
        DDX_Whole(dx, kPocTempId, config.wPOCReactorTemp);
    DDX_Check(dx, kNoticesId, config.bEnableUserNotice);
    DDX_Check(dx, kCsvId, config.bUseCSVOutput);
    DDX_Text(dx, kCsvPathId, config.strCSVOutputPath);
    DDX_Check(dx, kKeyboardId, config.bUseAttachedKeyboard);
    DDX_Check(dx, kCo2TrapId, config.bUseCO2Trap);
    // Comes last because the states follow from the boxes and the device just exchanged. During a
    // save the Editable tests above thus see the states the operator had on screen.
    UpdateControlStates();
}

// A control missing from the template counts as not editable, so its field is left out wherever
// this is asked.
bool CCnfgNamedChamberPage::Editable(UINT id) const {
    const CWnd* control = GetDlgItem(static_cast<int>(id));
    return control != nullptr && control->IsWindowEnabled();
}

int CCnfgNamedChamberPage::SelectedIntro() const {
    return static_cast<int>(ComboGetSelectedData(m_cbSampleIntro));
}

// Works from what the page shows and not from the record, so it serves an exchange and a click
// alike. Boxes that no longer apply are cleared as well as disabled, since a save reads disabled
// boxes too.
void CCnfgNamedChamberPage::UpdateControlStates() {
    const int intro = SelectedIntro();
    if (intro == SI_MANUAL_SYRINGE || intro == SI_SIPPER || intro == SI_ATLINE_AS) {
        EnableControl(*this, kAutoRepeatId, true);
    } else {
        CheckDlgButton(kAutoRepeatId, BST_UNCHECKED);
        EnableControl(*this, kAutoRepeatId, false);
    }
    EnableControl(*this, kSampleIntroId, !m_bDefaultConfig);
    EnableControl(*this, kPocTempId, IsChecked(*this, kPocId));
    // Must follow the auto-repeat decision above, which may just have cleared the box that both
    // fields depend on.
    EnableAutoRepeatFields();
    EnableControl(*this, kCsvPathId, IsChecked(*this, kCsvId));
    EnableControl(*this, kRinseVolumeId, IsChecked(*this, kRinseId));
    const bool solids = intro == SI_SOLIDS;
    // In wet chemistry the test is a range of codes, so it depends on the order of the SampleIntro
    // values; otherwise only solids open the box.
    const bool crds = Wet(m_nMode) ? intro >= SI_ROTARY_AS && intro <= SI_SOLIDS : solids;
    EnableControl(*this, kSolidsCrdsId, crds);
    if (!crds)
        CheckDlgButton(kSolidsCrdsId, BST_UNCHECKED);
    if (Wet(m_nMode)) {
        // Solids rule out the second chamber. If the first is off too, ValidatePage refuses the
        // page until a chamber is ticked.
        EnableControl(*this, kChamber2Id, !solids);
        if (solids)
            CheckDlgButton(kChamber2Id, BST_UNCHECKED);
    }
}

void CCnfgNamedChamberPage::EnableAutoRepeatFields() {
    const bool repeat = IsChecked(*this, kAutoRepeatId);
    EnableControl(*this, kDelayId, repeat);
    EnableControl(*this, kSyringePrimeId, repeat);
}

void CCnfgNamedChamberPage::OnUseChamber1() {
    if (IsChecked(*this, kChamber1Id))
        AfxMessageBox(FormatText(kChamberNotice, _T("Chamber1"), _T("Chamber1")), MB_ICONINFORMATION);
}

void CCnfgNamedChamberPage::OnUseChamber2() {
    if (IsChecked(*this, kChamber2Id))
        AfxMessageBox(FormatText(kChamberNotice, _T("Chamber2"), _T("Chamber2")), MB_ICONINFORMATION);
}

void CCnfgNamedChamberPage::OnSimple() {
    // Both handlers set both boxes, so one is ticked and the other is not; a click on the ticked
    // one leaves it ticked.
    CheckDlgButton(kSimpleId, BST_CHECKED);
    CheckDlgButton(kMultiplexingId, BST_UNCHECKED);
}

void CCnfgNamedChamberPage::OnMultiplexing() {
    CheckDlgButton(kMultiplexingId, BST_CHECKED);
    CheckDlgButton(kSimpleId, BST_UNCHECKED);
}

void CCnfgNamedChamberPage::OnEnableAutoRepeat() {
    if (IsUserNoticeEnabled() && IsChecked(*this, kAutoRepeatId))
        ShowNotice(Text(kAutoRepeatNotice));
    EnableAutoRepeatFields();
}

void CCnfgNamedChamberPage::OnEnableUserNotices() {
    // Whether a notice appears depends on the setting in force and not on the box just clicked,
    // which reaches the record only with a save.
    if (IsUserNoticeEnabled())
        ShowNotice(Text(IsChecked(*this, kNoticesId) ? kNoticesOn : kNoticesOff));
}

void CCnfgNamedChamberPage::OnSampleIntroChanged() {
    if (m_pExtIOPage != nullptr)
        m_pExtIOPage->OnSampleIntroChanged(static_cast<SampleIntro>(SelectedIntro()));
    // Stays set until the page is initialised again, so picking another device and then going back
    // still counts as a change in CCnfgNamedDlg::OnSave.
    m_bSampleIntroChanged = TRUE;
    UpdateControlStates();
}

void CCnfgNamedChamberPage::OnStandbyTempKillFocus() {
    const int tic = m_edtTicTemp.GetInt();
    const int tc = m_edtTcTemp.GetInt();
    const UINT notice = Wet(m_nMode) ? kWetTempNotice : kTempNotice;
    // The last value is updated before the notice, so a change is told once even if the notice
    // moves the focus: going from 100 to 120 gives one, leaving the field at 120 again does not.
    // It is also updated when the notice is held back, so that change is not told later.
    for (auto [now, last] : {std::pair{tic, &m_nLastTICTemp}, std::pair{tc, &m_nLastTOCTCTemp}}) {
        if (now == *last)
            continue;
        *last = now;
        CWnd* focus = GetFocus();
        // Held back while the focus is in a keypad window or when there is no keypad at all; no
        // focus counts as outside the keypad.
        if (IsUserNoticeEnabled() && GetKeypadWindow() != nullptr &&
            (focus == nullptr || !IsKeypadWindow(focus->GetSafeHwnd())))
            ShowNotice(Text(notice));
    }
}

int CCnfgNamedChamberPage::ValidatePage(CString& reasons) {
    CString failures;
    CString message;
    // Fields passed with always are checked even when disabled. The others count only while
    // editable, so a bad delay does not block a save with auto-repeat off.
    const auto check = [&](const auto& edit, bool always, UINT id) {
        if ((always || Editable(id)) && !edit.CheckValue(message))
            AppendReason(failures, message);
    };
    check(m_edtRinseVolume, true, kRinseVolumeId);
    check(m_edtDelay, false, kDelayId);
    check(m_edtTicTemp, true, kTicTempId);
    check(m_edtTcTemp, true, kTcTempId);
    check(m_edtPressure, true, kPressureId);
    check(m_edtFlow, false, kFlowId);
    check(m_edtPocTemp, false, kPocTempId);
    if (Wet(m_nMode) && !IsChecked(*this, kChamber1Id) && !IsChecked(*this, kChamber2Id))
        AppendReason(failures, Text(kBothChambersOff));
    // Appended even without failures, so a caller must go by the result and not by the text.
    reasons += Text(panel_text::kSeparator) + Text(kHeading) + failures;
    return failures.IsEmpty() ? 0 : -1;
}
