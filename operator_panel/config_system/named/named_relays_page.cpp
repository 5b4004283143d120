/*
 * Edits two input relays and two output relays of the configuration record, along with one reset
 * setting that both outputs share. Lists are filled first, the record is then loaded into them,
 * and the dependent controls are adjusted from what is on screen. An input's purpose decides which
 * frequencies it may have, while an output's purpose dictates the reset choice. Since the reset
 * list is shared, the order in which the two output rules run decides its final state.
 */
#include "operator_panel/config_system/named/named_relays_page.h"

#include "operator_panel/config_system/dialogs/ddx_code.h"
#include "operator_panel/config_system/security_requests.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"

using panel_text::Text;

namespace {

constexpr NamedListItem kInputPurposes[] = {
    {1483, RELAY_REMOTE_START}, {2443, RELAY_REMOTE_STOP}, {1728, 15}};
constexpr NamedListItem kFrequencies[] = {
    {1486, INPUT_FREQ_ONCE_PER_SEQUENCE}, {1485, INPUT_FREQ_ONCE_PER_SAMPLE}, {1487, 3}};
// Held apart from kFrequencies because it is offered only under the conditions tested in
// FillCombos and FillFrequencies.
constexpr NamedListItem kEndTicFrequency = {57906, 4};
constexpr NamedListItem kOutputPurposes[] = {{1495, 3},  {1496, 4},  {1497, 5}, {1498, 6},
                                             {1509, 12}, {1510, 13}, {1511, 14}};
constexpr NamedListItem kActions[] = {{1489, ACTION_ABORT}};
constexpr NamedListItem kResets[] = {{1518, 1}, {57786, 2}, {57787, 3}, {1496, 4}};
constexpr UINT kInputNotice = 2394;
constexpr UINT kOutputNotice = 2395;

// Emptying the list loses its selection, so a caller that wants to keep it must read it
// beforehand.
template <std::size_t N> void Refill(CComboBox& combo, const NamedListItem (&items)[N]) {
    combo.ResetContent();
    AddItems(combo, items);
}

int Selected(const CComboBox& combo) {
    return static_cast<int>(ComboGetSelectedData(combo));
}

} // namespace

BEGIN_MESSAGE_MAP(CCnfgNamedRelaysPage, CNamedConfigPage)
ON_BN_CLICKED(1008, OnInputRelay1)
ON_BN_CLICKED(1011, OnInputRelay2)
ON_BN_CLICKED(1014, OnOutputRelay1)
ON_BN_CLICKED(1016, OnOutputRelay2)
ON_CBN_SELENDOK(1009, UpdateRelayStates)
ON_CBN_SELENDOK(1012, UpdateRelayStates)
ON_CBN_SELENDOK(1015, OnOutputRelay1PurposeChanged)
ON_CBN_SELENDOK(1017, OnOutputRelay2PurposeChanged)
END_MESSAGE_MAP()

CCnfgNamedRelaysPage::CCnfgNamedRelaysPage(TOCConfigStruct* config, CWnd* parent)
    : CNamedConfigPage(IDD, config, parent) {}

// The lists must exist before UpdateData selects codes in them, and the remaining calls read those
// selections. Relay 2's rule runs after relay 1's and so has the last word on the shared reset
// list.
BOOL CCnfgNamedRelaysPage::OnInitDialog() {
    CNamedConfigPage::OnInitDialog();
    FillCombos();
    UpdateData(FALSE);
    UpdateRelayStates();
    OnOutputRelay1PurposeChanged();
    OnOutputRelay2PurposeChanged();
    return TRUE;
}

// In wet chemistry the extra frequency is added whatever the input's purpose, so that UpdateData
// can select a stored code 4. UpdateRelayStates then narrows each list to its purpose.
void CCnfgNamedRelaysPage::FillCombos() {
    const bool wet = GetDeviceOxidationMode() == OXIDATION_MODE_WET_CHEMISTRY;
    for (std::size_t i = 0; i < 2; ++i) {
        Refill(m_cbInputPurposes[i], kInputPurposes);
        Refill(m_cbFrequencies[i], kFrequencies);
        if (wet)
            ComboAddItemById(m_cbFrequencies[i], kEndTicFrequency.text,
                             static_cast<DWORD>(kEndTicFrequency.data));
        Refill(m_cbOutputPurposes[i], kOutputPurposes);
        Refill(m_cbActions[i], kActions);
    }
    // Filled last: DoDataExchange takes a non-empty reset list as the sign that the other lists
    // are ready too.
    Refill(m_cbReset, kResets);
}

void CCnfgNamedRelaysPage::DoDataExchange(CDataExchange* dx) {
    CNamedConfigPage::DoDataExchange(dx);
    TOCConfigStruct& c = *m_pConfig;
    for (std::size_t i = 0; i < 2; ++i) {
        DDX_Control(dx, kInputPurposeIds[i], m_cbInputPurposes[i]);
        DDX_Control(dx, kFrequencyIds[i], m_cbFrequencies[i]);
        DDX_Control(dx, kOutputPurposeIds[i], m_cbOutputPurposes[i]);
        DDX_Control(dx, kActionIds[i], m_cbActions[i]);
    }
    DDX_Control(dx, kResetId, m_cbReset);
    // The lists are filled after the base initialisation's exchange.
    if (m_cbReset.GetCount() == 0)
        return;
    DDX_Check(dx, kInputIds[0], c.bBuiltInInputInternalRelay1);
    DDX_Code(dx, m_cbInputPurposes[0], c.BuiltInInputInternalRelay1Purpose);
    DDX_Code(dx, m_cbFrequencies[0], c.BuiltInInputInternalRelay1InputFreq);
    DDX_Check(dx, kInputIds[1], c.bBuiltInInputInternalRelay2);
    DDX_Code(dx, m_cbInputPurposes[1], c.BuiltInInputInternalRelay2Purpose);
    DDX_Code(dx, m_cbFrequencies[1], c.BuiltInInputInternalRelay2InputFreq);
    DDX_Check(dx, kOutputIds[0], c.bBuiltInOutputInternalRelay1);
    DDX_Code(dx, m_cbOutputPurposes[0], c.BuiltInOutputInternalRelay1Purpose);
    DDX_Code(dx, m_cbActions[0], c.BuiltInOutputInternalRelay1Action);
    DDX_Check(dx, kOutputIds[1], c.bBuiltInOutputInternalRelay2);
    DDX_Code(dx, m_cbOutputPurposes[1], c.BuiltInOutputInternalRelay2Purpose);
    DDX_Code(dx, m_cbActions[1], c.BuiltInOutputInternalRelay2Action);
    DDX_Code(dx, m_cbReset, c.ResetBuiltInAlarmsAfter);
}

// A row's fields follow its check box. The action list also needs the system error purpose, and
// the frequency list any purpose but remote stop, for which its entries and selection are left as
// they are.
void CCnfgNamedRelaysPage::UpdateRelayStates() {
    for (std::size_t i = 0; i < 2; ++i) {
        const bool output = IsChecked(*this, kOutputIds[i]);
        EnableControl(*this, kOutputPurposeIds[i], output);
        EnableControl(*this, kActionIds[i], output && Selected(m_cbOutputPurposes[i]) == RELAY_SYSTEM_ERROR);
        const bool input = IsChecked(*this, kInputIds[i]);
        const int purpose = Selected(m_cbInputPurposes[i]);
        EnableControl(*this, kInputPurposeIds[i], input);
        EnableControl(*this, kFrequencyIds[i], input && purpose != RELAY_REMOTE_STOP);
        if (purpose != RELAY_REMOTE_STOP)
            FillFrequencies(i, purpose);
    }
}

// "Once Per End TIC" only starts a run, and only in wet chemistry.
void CCnfgNamedRelaysPage::FillFrequencies(std::size_t input, int purpose) {
    CComboBox& list = m_cbFrequencies[input];
    // Read before Refill, which would otherwise wipe the choice that is restored at the end.
    int data = Selected(list);
    Refill(list, kFrequencies);
    const bool endTic =
        purpose == RELAY_REMOTE_START && GetDeviceOxidationMode() == OXIDATION_MODE_WET_CHEMISTRY;
    if (endTic)
        ComboAddItemById(list, kEndTicFrequency.text, static_cast<DWORD>(kEndTicFrequency.data));
    // The end-of-TIC entry is gone for such a purpose, so its code would match nothing. With
    // purpose 15 and code 4 selected, the input falls back to once per sequence.
    if (purpose != RELAY_REMOTE_START && data == kEndTicFrequency.data)
        data = INPUT_FREQ_ONCE_PER_SEQUENCE;
    // A negative code counts as no selection, and the refilled list then stays blank.
    if (data >= 0)
        SelectCode(list, data);
}

// Derives the shared reset setting from one output's purpose. An output that is off only disables
// the reset list and leaves its selection alone.
void CCnfgNamedRelaysPage::ApplyOutputRule(std::size_t output) {
    if (!IsChecked(*this, kOutputIds[output])) {
        EnableControl(*this, kResetId, false);
        return;
    }
    const int purpose = Selected(m_cbOutputPurposes[output]);
    int reset = -1;
    switch (purpose) {
    case RELAY_SYSTEM_ERROR:
        // Only a system error leaves the list enabled: acknowledgement by the user is preselected,
        // and another entry can still be picked.
        SelectCode(m_cbReset, RESET_USER_ACK_ONLY);
        EnableControl(*this, kResetId, true);
        return;
    // From here on the purpose fixes the reset, using the codes of kResets. End of replicate, for
    // instance, selects code 2 and the list is then disabled, so the user sees the choice but
    // cannot change it.
    case RELAY_END_OF_SEQUENCE:
        reset = 4;
        break;
    case RELAY_END_OF_SAMPLE:
    case RELAY_FAIL_CK_STD:
    case RELAY_FAIL_QC:
    case RELAY_FAIL_CALIBRATION:
        reset = 3;
        break;
    case RELAY_END_OF_REPLICATE:
        reset = 2;
        break;
    // Other purposes, or none, keep the current reset selection, yet the list is still disabled
    // below.
    default:
        break;
    }
    if (reset > 0)
        SelectCode(m_cbReset, reset);
    EnableControl(*this, kResetId, false);
}

void CCnfgNamedRelaysPage::OnOutputRelay1PurposeChanged() {
    ApplyOutputRule(0);
}

void CCnfgNamedRelaysPage::OnOutputRelay2PurposeChanged() {
    ApplyOutputRule(1);
}

// The states are refreshed after the notice, and also when the box was cleared, since the row's
// fields must then be disabled.
void CCnfgNamedRelaysPage::OnInputRelay(std::size_t input) {
    if (IsUserNoticeEnabled() && IsChecked(*this, kInputIds[input]))
        ShowNotice(Text(kInputNotice));
    UpdateRelayStates();
}

void CCnfgNamedRelaysPage::OnInputRelay1() {
    OnInputRelay(0);
}

void CCnfgNamedRelaysPage::OnInputRelay2() {
    OnInputRelay(1);
}

// The clicked relay's rule runs last and so decides the reset list.
void CCnfgNamedRelaysPage::OnOutputRelay(std::size_t clicked) {
    if (IsUserNoticeEnabled() && IsChecked(*this, kOutputIds[clicked]))
        ShowNotice(Text(kOutputNotice));
    UpdateRelayStates();
    // With two relays, 1 - clicked is the other one: 0 gives 1 and 1 gives 0.
    ApplyOutputRule(1 - clicked);
    ApplyOutputRule(clicked);
}

void CCnfgNamedRelaysPage::OnOutputRelay1() {
    OnOutputRelay(0);
}

void CCnfgNamedRelaysPage::OnOutputRelay2() {
    OnOutputRelay(1);
}
