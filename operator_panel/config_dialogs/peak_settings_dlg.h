#pragma once

// The peak-detection settings: how the device finds the start and the end
// of each detector peak and which peaks it rejects. One template per
// oxidation mode: the combustion one has a second column for the TC and
// TNb analyses (in wet chemistry those fields go back as fetched), and
// shows combustion defaults of its own after a failed fetch or a reset.
// OK (1062) and Cancel (1063) are buttons of the dialog's own.
#include <vector>

#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/detection_settings.h"

class CCnfgAdvPeakSettingsDlg : public CConfigDialog {
public:
    static constexpr UINT kWetChemistryTemplate = 169, kCombustionTemplate = 217;
    static constexpr UINT kStoreId = 1062, kCancelId = 1063, kResetDefaultsId = 1265;
    static constexpr UINT kUseBaselineId = 1114, kUseNoiseId = 1113, kUseD1VId = 1115;
    static constexpr UINT kPeakStartId = 1064, kMinWidthId = 1095, kWindowStartId = 1065, kWindowEndId = 1074;
    static constexpr UINT kNoiseId = 1066, kScaleId = 1075, kBaselinePctId = 1097, kSignalToNoiseId = 1096;
    static constexpr UINT kNoiseMultiplierId = 1077, kMinReturnId = 1070, kD1VThresholdId = 1072;
    static constexpr UINT kCutoffId = 1071, kWeighingId = 1098;
    static constexpr UINT kTcPeakStartId = 1067, kTcWindowStartId = 1068, kTcWindowEndId = 1076;
    // The page passes the template of the oxidation mode.
    explicit CCnfgAdvPeakSettingsDlg(UINT templateId, CWnd* parent = nullptr);

    // The combustion default set: the wet defaults with the combustion windows.
    static void SetCombustionDefaults(CTOCCnfgPeakSettings& record);

protected:
    CObject& Record() override { return m_record; }
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void AfterFetch(bool fetched) override;
    void EnableFields() override;
    void CheckFields(CString& reasons) override;
    void OnBoxClicked(UINT id);
    void OnResetDefaults();
    void OnCancelButton() { OnCancel(); }
    DECLARE_MESSAGE_MAP()

private:
    // The edits in the order of their checks.
    std::vector<CNumberEdit*> Edits();

    bool m_combustion;
    bool m_fetched = false;
    // Not 0 (a failed fetch, or a reset that changed something): in
    // combustion every exchange starts from the combustion defaults.
    int m_combustionDefaults = 0;
    CTOCCnfgPeakSettings m_record;
    CIntegerEdit m_peakStart, m_windowStart, m_windowEnd, m_noise, m_scale, m_baselinePct;
    CIntegerEdit m_noiseMultiplier, m_minReturn, m_d1vThreshold, m_cutoff;
    CIntegerEdit m_tcPeakStart, m_tcWindowStart, m_tcWindowEnd;
    CNumberEdit m_minWidth;
    CNumberEdit m_signalToNoise{1, 1};
    CNumberEdit m_weighing{2, 1};
};
