#pragma once

// The CO2 detector's settings: the six coefficients of its linearization
// polynomial (mantissa and power of ten), the linear breakpoint, and the
// self-test thresholds of a solid-state detector module, which only that
// module uses. The detector type stored is always that of the detector the
// device reported at start-up.
#include "operator_panel/config_dialogs/config_dialog.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/detection_settings.h"

class CCnfgAdvCO2DetectorDlg : public CConfigDialog {
public:
    static constexpr UINT IDD = 313;
    static constexpr UINT kResetDefaultsId = 1273;
    static constexpr UINT kDetectorTypeId = 1272;
    explicit CCnfgAdvCO2DetectorDlg(CWnd* parent = nullptr);

    const CTOCCnfgCO2Detector& Settings() const { return m_record; }
    BOOL IsDetectorChanged() const { return m_bDetectorChanged; }

    // The thresholds in record order: each row alarm low, warning low,
    // warning high, alarm high; rows relative humidity, cell pressure,
    // detector temperature, gas temperature.
    static constexpr UINT kThresholdIds[16] = {1244, 1245, 1246, 1247, 1248, 1250, 1249, 1251,
                                               1252, 1253, 1254, 1255, 1256, 1257, 1258, 1259};
    static constexpr UINT kMantissaIds[6] = {1200, 1187, 1189, 1191, 1193, 1195};
    static constexpr UINT kExponentIds[6] = {1201, 1188, 1190, 1192, 1194, 1196};
    static constexpr UINT kBreakpointId = 1199;

protected:
    CObject& Record() override { return m_record; }
    void DoDataExchange(CDataExchange* dx) override;
    void SetUpFields() override;
    void ResetRecord() override;
    void CheckFetched() override;
    void EnableFields() override;
    UINT NoticeId() const override;
    void CheckFields(CString& reasons) override;
    void CheckRecord(CString& reasons) override;
    void OnResetDefaults();
    DECLARE_MESSAGE_MAP()

private:
    bool SolidStatePresent() const;
    // Whether the field can be corrected here: shown and enabled.
    bool Editable(UINT id);
    float* Thresholds();

    CTOCCnfgCO2Detector m_record;
    CNumberEdit m_mantissas[6];
    CIntegerEdit m_exponents[6];
    CIntegerEdit m_breakpoint;
    CNumberEdit m_thresholds[16];
    BOOL m_bDetectorChanged = FALSE;
};
