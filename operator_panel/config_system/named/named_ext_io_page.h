#pragma once

// The named configuration's External I/O page: four analog output lines,
// each a kind of result between two concentrations, and four expansion
// relays switching on a kind of result between a low and a high one. The
// kinds offered follow the sample-introduction device of the Basic page.
#include <array>

#include "operator_panel/config_system/named/named_page.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/edits/edits.h"

class CCnfgNamedAnalogOutPage : public CNamedConfigPage {
public:
    static constexpr UINT IDD = 275;
    static constexpr UINT kFrequencyId = 1025, kResetId = 1063;
    static constexpr std::array<UINT, 4> kLineIds = {1029, 1031, 1037, 1039};
    static constexpr std::array<UINT, 4> kFormatIds = {1030, 1032, 1038, 1040};
    static constexpr std::array<UINT, 4> kMinIds = {1033, 1034, 1045, 1042};
    static constexpr std::array<UINT, 4> kMaxIds = {1035, 1036, 1046, 1044};
    static constexpr std::array<UINT, 4> kRelayIds = {1041, 1054, 1060, 1065};
    static constexpr std::array<UINT, 4> kPurposeIds = {1043, 1053, 1059, 1064};
    static constexpr std::array<UINT, 4> kLowIds = {1047, 1051, 1056, 1061};
    static constexpr std::array<UINT, 4> kHighIds = {1048, 1052, 1057, 1062};
    static constexpr std::array<UINT, 4> kActionIds = {1049, 1050, 1055, 1058};

    CCnfgNamedAnalogOutPage(TOCConfigStruct* config, CWnd* parent);
    // 0, or -1 with the reasons appended under the page's heading.
    int ValidatePage(CString& reasons);
    // The Basic page's pick: the lists and the eight assignments follow it.
    void OnSampleIntroChanged(SampleIntro device);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnLineChecked(UINT id);
    void OnRelayChecked(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    // One range of a row: its two edits and the record's two values.
    struct Range {
        CNumberEdit* low;
        CNumberEdit* high;
        double* lowValue;
        double* highValue;
    };
    Range LineRange(std::size_t line);
    Range RelayRange(std::size_t relay);
    void FillCombos();
    void SetupEdits();
    void OnBoxChecked(UINT id, const std::array<UINT, 4>& boxes, UINT notice);
    void UpdateExtIOStates();
    void SelectAssignments();
    void ExchangeRange(CDataExchange* dx, const Range& range, UINT lowId, UINT highId);
    void CheckRange(CString& failures, const Range& range);

    SampleIntro m_nSampleIntro = SI_NONE;
    std::array<CDataComboBox, 4> m_cbFormats;
    std::array<CNumberEdit, 4> m_edtMins;
    std::array<CNumberEdit, 4> m_edtMaxs;
    std::array<CDataComboBox, 4> m_cbPurposes;
    std::array<CNumberEdit, 4> m_edtLows;
    std::array<CNumberEdit, 4> m_edtHighs;
    std::array<CDataComboBox, 4> m_cbActions;
    CDataComboBox m_cbFrequency;
    CDataComboBox m_cbReset;
};
