/*
 * Binds rows of check boxes, lists and paired edits to fields of the configuration record, with
 * one row index serving the control ids, the member arrays and the record's numbered fields. The
 * chosen sample-introduction device and the oxidation mode decide which codes the lists offer, so
 * the lists must be filled before a record value can be selected in them. DoDataExchange moves
 * values both ways, and a click on a row's box only re-enables or disables that page's fields.
 * When the device changes, the lists are rebuilt, the record gets new assignments and these are
 * selected again. ValidatePage reports bad ranges of ticked rows, while the exchange itself simply
 * declines to store them.
 */
#include "operator_panel/config_system/named/named_ext_io_page.h"

#include <algorithm>

#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/config_system/dialogs/ddx_code.h"
#include "operator_panel/config_system/security_requests.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/widgets/units/display_units.h"

using panel_text::Text;

namespace {

// Upper limit of the edits for line and relay bounds alike; SetupEdits pairs it with a lower limit
// of 0.
constexpr double kMaxConcentrationPpb = 90000000;
constexpr UINT kMinPrompt = 1953, kMaxPrompt = 1954, kLowPrompt = 1957, kHighPrompt = 1958;
constexpr UINT kGreaterThan = 1952;
constexpr UINT kHeading = 2433;
constexpr UINT kLineNotice = 2397, kRelayNotice = 2396;

// The four QC concentrations of the at-line autosampler, and the results of any other device.
constexpr NamedListItem kAtLineFormats[] = {{2341, 6}, {2342, 7}, {2343, 8}, {2344, 9}};
// The purposes reuse the texts of the formats but have their own codes: at-line ones lie ten above
// the format code (6 becomes 16), those of other devices six above (1 becomes 7, and TNb's 4
// becomes 10). A code from one device's list therefore has no entry in the other's.
constexpr NamedListItem kAtLinePurposes[] = {{2341, 16}, {2342, 17}, {2343, 18}, {2344, 19}};
constexpr NamedListItem kFormats[] = {{1499, 1}, {1500, 2}, {1501, 3}};
constexpr NamedListItem kPurposes[] = {{1499, 7}, {1500, 8}, {1501, 9}};
// Kept out of kFormats because FillCombos adds it only in combustion mode, and not for the at-line
// autosampler.
constexpr NamedListItem kTnbFormat = {1502, 4};
constexpr NamedListItem kTnbPurpose = {1502, 10};
constexpr NamedListItem kActions[] = {{1488, 2}, {1489, 3}, {1490, 1}};
constexpr NamedListItem kFrequencies[] = {{1485, 1}, {1487, 2}};
constexpr NamedListItem kResets[] = {{1518, 1}, {57786, 2}, {57787, 3}, {1496, 4}};

// The text resource must take an integer first and a string second, because both pass through
// Format's unchecked variable arguments.
CString Prompt(UINT format, int number) {
    CString prompt;
    prompt.Format(Text(format).GetString(), number, GetConcUnitName().GetString());
    return prompt;
}

// Lets the record's different enum types share the integer-based SelectCode.
template <class Field> void SelectField(CComboBox& combo, Field value) {
    SelectCode(combo, static_cast<int>(value));
}

} // namespace

// Each range spans the check boxes of its rows and the ids lying between them, so OnBoxChecked has
// to filter. A box given an id outside its range would no longer reach its handler.
BEGIN_MESSAGE_MAP(CCnfgNamedAnalogOutPage, CNamedConfigPage)
ON_CONTROL_RANGE(BN_CLICKED, 1029, 1039, OnLineChecked)
ON_CONTROL_RANGE(BN_CLICKED, 1041, 1065, OnRelayChecked)
END_MESSAGE_MAP()

CCnfgNamedAnalogOutPage::CCnfgNamedAnalogOutPage(TOCConfigStruct* config, CWnd* parent)
    : CNamedConfigPage(IDD, config, parent) {}

// Gathers what belongs to one line, so that exchange and validation need not know the record's
// numbered fields. The index is zero-based and must be below 4: index 2 gives the third pair of
// edits with dMinRenge3 and dMaxRenge3. The pointers reach straight into the page and the record,
// so writing through them changes the record at once.
CCnfgNamedAnalogOutPage::Range CCnfgNamedAnalogOutPage::LineRange(std::size_t line) {
    TOCConfigStruct& c = *m_pConfig;
    double* mins[] = {&c.dMinRenge1, &c.dMinRenge2, &c.dMinRenge3, &c.dMinRenge4};
    double* maxs[] = {&c.dMaxRenge1, &c.dMaxRenge2, &c.dMaxRenge3, &c.dMaxRenge4};
    return Range{&m_edtMins[line], &m_edtMaxs[line], mins[line], maxs[line]};
}

// Row 0 stands for external relay 3 and row 3 for relay 6, so the relay number is the index plus
// 3.
CCnfgNamedAnalogOutPage::Range CCnfgNamedAnalogOutPage::RelayRange(std::size_t relay) {
    TOCConfigStruct& c = *m_pConfig;
    double* lows[] = {&c.dExpansionOutputExternalRelay3Low, &c.dExpansionOutputExternalRelay4Low,
                      &c.dExpansionOutputExternalRelay5Low, &c.dExpansionOutputExternalRelay6Low};
    double* highs[] = {&c.dExpansionOutputExternalRelay3High, &c.dExpansionOutputExternalRelay4High,
                       &c.dExpansionOutputExternalRelay5High, &c.dExpansionOutputExternalRelay6High};
    return Range{&m_edtLows[relay], &m_edtHighs[relay], lows[relay], highs[relay]};
}

// The order matters: the base call attaches the controls, the device must be known before
// FillCombos picks the lists, and the lists must be filled before UpdateData can select the
// record's codes. The enabled states come last because they are read from the check boxes that
// UpdateData has just set.
BOOL CCnfgNamedAnalogOutPage::OnInitDialog() {
    CNamedConfigPage::OnInitDialog();
    m_nSampleIntro = m_pConfig->siActvIntroDevice;
    FillCombos();
    m_cbFrequency.ResetContent();
    AddItems(m_cbFrequency, kFrequencies);
    m_cbReset.ResetContent();
    AddItems(m_cbReset, kResets);
    SetupEdits();
    UpdateData(FALSE);
    UpdateExtIOStates();
    return TRUE;
}

// Resetting a list also drops its selection, so a caller has to select the record's codes again
// afterwards: OnInitDialog does it through UpdateData, OnSampleIntroChanged through
// SelectAssignments.
void CCnfgNamedAnalogOutPage::FillCombos() {
    const bool atLine = m_nSampleIntro == SI_ATLINE_AS;
    const bool tnb = GetDeviceOxidationMode() == OXIDATION_MODE_COMBUSTION;
    for (std::size_t i = 0; i < 4; ++i) {
        m_cbFormats[i].ResetContent();
        m_cbPurposes[i].ResetContent();
        m_cbActions[i].ResetContent();
        if (atLine) {
            AddItems(m_cbFormats[i], kAtLineFormats);
            AddItems(m_cbPurposes[i], kAtLinePurposes);
        } else {
            AddItems(m_cbFormats[i], kFormats);
            AddItems(m_cbPurposes[i], kPurposes);
            if (tnb) {
                ComboAddItemById(m_cbFormats[i], kTnbFormat.text, static_cast<DWORD>(kTnbFormat.data));
                ComboAddItemById(m_cbPurposes[i], kTnbPurpose.text, static_cast<DWORD>(kTnbPurpose.data));
            }
        }
        AddItems(m_cbActions[i], kActions);
    }
}

void CCnfgNamedAnalogOutPage::SetupEdits() {
    for (std::size_t i = 0; i < 4; ++i) {
        const int line = static_cast<int>(i) + 1;
        const int relay = static_cast<int>(i) + 3;
        const std::pair<CNumberEdit*, CString> edits[] = {{&m_edtMins[i], Prompt(kMinPrompt, line)},
                                                          {&m_edtMaxs[i], Prompt(kMaxPrompt, line)},
                                                          {&m_edtLows[i], Prompt(kLowPrompt, relay)},
                                                          {&m_edtHighs[i], Prompt(kHighPrompt, relay)}};
        for (const auto& [edit, prompt] : edits) {
            SetupConcEdit(edit, 0, kMaxConcentrationPpb, 0);
            edit->SetKeypadPrompt(prompt);
            edit->ModifyFlags(kFieldFlags, 0);
        }
    }
}

// Runs in both directions, and for the first time inside the base initialisation, when only the
// attaching of controls is possible. Selecting or reading codes at that point would work on empty
// lists, hence the early return on an empty reset list.
void CCnfgNamedAnalogOutPage::DoDataExchange(CDataExchange* dx) {
    CNamedConfigPage::DoDataExchange(dx);
    TOCConfigStruct& c = *m_pConfig;
    DDX_Control(dx, kFrequencyId, m_cbFrequency);
    DDX_Control(dx, kResetId, m_cbReset);
    for (std::size_t i = 0; i < 4; ++i) {
        DDX_Control(dx, kFormatIds[i], m_cbFormats[i]);
        DDX_Control(dx, kMinIds[i], m_edtMins[i]);
        DDX_Control(dx, kMaxIds[i], m_edtMaxs[i]);
        DDX_Control(dx, kPurposeIds[i], m_cbPurposes[i]);
        DDX_Control(dx, kLowIds[i], m_edtLows[i]);
        DDX_Control(dx, kHighIds[i], m_edtHighs[i]);
        DDX_Control(dx, kActionIds[i], m_cbActions[i]);
    }
    // The lists are filled after the base initialisation's exchange.
    if (m_cbReset.GetCount() == 0)
        return;
    DDX_Code(dx, m_cbFrequency, c.outputFrequencyOutput);
    DDX_Code(dx, m_cbReset, c.ResetExpansionAlarmsAfter);
    // These arrays of pointers map a row index to the record's separately named fields; their
    // order must match that of the id arrays, or a row would edit another row's field.
    BOOL* lines[] = {&c.bAnalogOutputLine1, &c.bAnalogOutputLine2, &c.bAnalogOutputLine3,
                     &c.bAnalogOutputLine4};
    OutputDataFormat* formats[] = {&c.outputDataFormatLine1, &c.outputDataFormatLine2,
                                   &c.outputDataFormatLine3, &c.outputDataFormatLine4};
    BOOL* relays[] = {&c.bExpansionOutputExternalRelay3, &c.bExpansionOutputExternalRelay4,
                      &c.bExpansionOutputExternalRelay5, &c.bExpansionOutputExternalRelay6};
    RelayPurpose* purposes[] = {
        &c.ExpansionOutputExternalRelay3Purpose, &c.ExpansionOutputExternalRelay4Purpose,
        &c.ExpansionOutputExternalRelay5Purpose, &c.ExpansionOutputExternalRelay6Purpose};
    RelayAction* actions[] = {&c.ExpansionOutputExternalRelay3Action, &c.ExpansionOutputExternalRelay4Action,
                              &c.ExpansionOutputExternalRelay5Action, &c.ExpansionOutputExternalRelay6Action};
    for (std::size_t i = 0; i < 4; ++i) {
        DDX_Check(dx, kLineIds[i], *lines[i]);
        DDX_Code(dx, m_cbFormats[i], *formats[i]);
        ExchangeRange(dx, LineRange(i), kMinIds[i], kMaxIds[i]);
        DDX_Check(dx, kRelayIds[i], *relays[i]);
        DDX_Code(dx, m_cbPurposes[i], *purposes[i]);
        ExchangeRange(dx, RelayRange(i), kLowIds[i], kHighIds[i]);
        // The at-line autosampler offers no choice of action: saving stores ACTION_CONTINUE
        // whatever the list holds, and loading leaves the list blank. UpdateExtIOStates keeps the
        // list disabled to match.
        if (m_nSampleIntro != SI_ATLINE_AS)
            DDX_Code(dx, m_cbActions[i], *actions[i]);
        else if (dx->m_bSaveAndValidate)
            *actions[i] = ACTION_CONTINUE;
        else
            m_cbActions[i].SetCurSel(-1);
    }
}

// Both bounds are stored only when both are valid and in order.
void CCnfgNamedAnalogOutPage::ExchangeRange(CDataExchange* dx, const Range& range, UINT lowId, UINT highId) {
    // Loading goes through the window text, so the record's number appears as FormatConcentration
    // writes it.
    if (!dx->m_bSaveAndValidate) {
        SetDlgItemText(lowId, FormatConcentration(*range.lowValue));
        SetDlgItemText(highId, FormatConcentration(*range.highValue));
        return;
    }
    // Equal bounds are accepted. With a low of 5 and a high of 2 neither is written and the record
    // keeps its former pair; the exchange is not failed, so the user hears of it only through
    // ValidatePage.
    if (range.low->IsValid() && range.high->IsValid() && range.low->GetDouble() <= range.high->GetDouble()) {
        *range.lowValue = range.low->GetDouble();
        *range.highValue = range.high->GetDouble();
    }
}

// Reads the check boxes as they stand on screen, not the record, so it can run right after a
// click, before anything is saved.
void CCnfgNamedAnalogOutPage::UpdateExtIOStates() {
    for (std::size_t i = 0; i < 4; ++i) {
        const bool relay = IsChecked(*this, kRelayIds[i]);
        EnableControl(*this, kLowIds[i], relay);
        EnableControl(*this, kHighIds[i], relay);
        EnableControl(*this, kPurposeIds[i], relay);
        EnableControl(*this, kActionIds[i], relay && m_nSampleIntro != SI_ATLINE_AS);
        const bool line = IsChecked(*this, kLineIds[i]);
        EnableControl(*this, kFormatIds[i], line);
        EnableControl(*this, kMinIds[i], line);
        EnableControl(*this, kMaxIds[i], line);
    }
}

// Picking the same device again returns early, which keeps assignments the user has already
// changed. Otherwise the new device is stored first, since FillCombos, UpdateExtIOStates and
// SelectAssignments all consult it. The record is reinitialised before SelectAssignments, which
// reads the codes to show from there.
void CCnfgNamedAnalogOutPage::OnSampleIntroChanged(SampleIntro device) {
    if (device == m_nSampleIntro)
        return;
    m_nSampleIntro = device;
    FillCombos();
    UpdateExtIOStates();
    m_pConfig->InitializeExtIOVariables(device, static_cast<TOCOxidationMode>(GetDeviceOxidationMode()));
    SelectAssignments();
}

// Selects the record's codes without a full UpdateData, so the check boxes and the range edits are
// not reloaded. For the at-line autosampler the action lists stay blank, as FillCombos left them.
void CCnfgNamedAnalogOutPage::SelectAssignments() {
    const TOCConfigStruct& c = *m_pConfig;
    const OutputDataFormat formats[] = {c.outputDataFormatLine1, c.outputDataFormatLine2,
                                        c.outputDataFormatLine3, c.outputDataFormatLine4};
    const RelayPurpose purposes[] = {
        c.ExpansionOutputExternalRelay3Purpose, c.ExpansionOutputExternalRelay4Purpose,
        c.ExpansionOutputExternalRelay5Purpose, c.ExpansionOutputExternalRelay6Purpose};
    const RelayAction actions[] = {
        c.ExpansionOutputExternalRelay3Action, c.ExpansionOutputExternalRelay4Action,
        c.ExpansionOutputExternalRelay5Action, c.ExpansionOutputExternalRelay6Action};
    for (std::size_t i = 0; i < 4; ++i) {
        SelectField(m_cbFormats[i], formats[i]);
        SelectField(m_cbPurposes[i], purposes[i]);
        if (m_nSampleIntro != SI_ATLINE_AS)
            SelectField(m_cbActions[i], actions[i]);
    }
}

void CCnfgNamedAnalogOutPage::OnLineChecked(UINT id) {
    OnBoxChecked(id, kLineIds, kLineNotice);
}

void CCnfgNamedAnalogOutPage::OnRelayChecked(UINT id) {
    OnBoxChecked(id, kRelayIds, kRelayNotice);
}

// The clicks of the range that are no box of the rows are left alone.
void CCnfgNamedAnalogOutPage::OnBoxChecked(UINT id, const std::array<UINT, 4>& boxes, UINT notice) {
    if (std::find(boxes.begin(), boxes.end(), id) == boxes.end())
        return;
    // The notice appears when a box is ticked, not when it is cleared, and only if user notices
    // are enabled; the row's fields are updated in either case.
    if (IsUserNoticeEnabled() && IsChecked(*this, id))
        ShowNotice(Text(notice));
    UpdateExtIOStates();
}

// Collects up to three reasons for one row instead of stopping at the first, so the user can
// correct them together.
void CCnfgNamedAnalogOutPage::CheckRange(CString& failures, const Range& range) {
    CString message;
    if (!range.low->CheckValue(message))
        AppendReason(failures, message);
    if (!range.high->CheckValue(message))
        AppendReason(failures, message);
    // The comparison is strict, so equal bounds pass, as they do in ExchangeRange. A minimum of 10
    // with a maximum of 5 gives one line: the maximum's prompt, the "greater than" text, then the
    // minimum's prompt.
    if (range.high->GetDouble() < range.low->GetDouble())
        AppendReason(failures,
                     range.high->GetKeypadPrompt() + Text(kGreaterThan) + range.low->GetKeypadPrompt());
}

// Checks ticked rows only, lines before relays, so a bad range in a disabled row does not hold the
// user up. The reasons are gathered apart first, so the heading is added once and only if
// something failed.
int CCnfgNamedAnalogOutPage::ValidatePage(CString& reasons) {
    CString failures;
    for (std::size_t i = 0; i < 4; ++i)
        if (IsChecked(*this, kLineIds[i]))
            CheckRange(failures, LineRange(i));
    for (std::size_t i = 0; i < 4; ++i)
        if (IsChecked(*this, kRelayIds[i]))
            CheckRange(failures, RelayRange(i));
    if (failures.IsEmpty())
        return 0;
    reasons += Text(panel_text::kSeparator) + Text(kHeading) + failures;
    return -1;
}
