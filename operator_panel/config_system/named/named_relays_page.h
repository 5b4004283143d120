#pragma once

// The named configuration's Built-In I/O page: the two input relays (start,
// abort, reset from outside) with how often they are awaited, the two output
// relays with what they signal, and when the built-in alarms are reset.
#include <array>

#include "operator_panel/config_system/named/named_page.h"
#include "operator_panel/widgets/combo/data_combo.h"

class CCnfgNamedRelaysPage : public CNamedConfigPage {
public:
    static constexpr UINT IDD = 274;
    static constexpr std::array<UINT, 2> kInputIds = {1008, 1011};
    static constexpr std::array<UINT, 2> kInputPurposeIds = {1009, 1012};
    static constexpr std::array<UINT, 2> kFrequencyIds = {1010, 1013};
    static constexpr std::array<UINT, 2> kOutputIds = {1014, 1016};
    static constexpr std::array<UINT, 2> kOutputPurposeIds = {1015, 1017};
    static constexpr std::array<UINT, 2> kActionIds = {1022, 1023};
    static constexpr UINT kResetId = 1024;

    CCnfgNamedRelaysPage(TOCConfigStruct* config, CWnd* parent);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnInputRelay1();
    void OnInputRelay2();
    void OnOutputRelay1();
    void OnOutputRelay2();
    void UpdateRelayStates();
    void OnOutputRelay1PurposeChanged();
    void OnOutputRelay2PurposeChanged();
    DECLARE_MESSAGE_MAP()

private:
    void FillCombos();
    void FillFrequencies(std::size_t input, int purpose);
    void OnInputRelay(std::size_t input);
    void OnOutputRelay(std::size_t clicked);
    // The reset list as the output relay's purpose wants it.
    void ApplyOutputRule(std::size_t output);

    std::array<CDataComboBox, 2> m_cbInputPurposes;
    std::array<CDataComboBox, 2> m_cbFrequencies;
    std::array<CDataComboBox, 2> m_cbOutputPurposes;
    std::array<CDataComboBox, 2> m_cbActions;
    CDataComboBox m_cbReset;
};
