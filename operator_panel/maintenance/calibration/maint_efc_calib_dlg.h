#pragma once

// The EFC calibration wizard: three flows set by the device and measured by
// the operator on a calibrated meter, then a validation set point; the
// carrier gas chosen first, whose EFC defaults the device restores.
#include "operator_panel/maintenance/calibration/calib_wizard.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "shared_types/records/device_config.h"

class CMaintEFCCalibDlg : public CMaintCalibWizard {
public:
    static constexpr UINT IDD = 228;
    CMaintEFCCalibDlg();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnNext();
    void OnResetDefaults();
    void OnCarrierGasSelected();
    void UpdateStepDisplay() override;
    bool StepTakesEntry(int step) const override;
    bool Finished() const override { return m_completed; }
    CObject* StepPayload(int& type) override;
    DECLARE_MESSAGE_MAP()

private:
    // The reset for the selected gas, then the save of the gas; false when
    // the reset failed or the operator declined it.
    bool ResetDefaults();
    void SaveCarrierGasMode();
    void LoadCarrierGasMode();
    void ShowGasModeFailure(const CString& error);

    CDataComboBox m_gasCombo;
    CEFCCarrierGasMode m_storedMode;
    CEFCCarrierGasMode m_selectedMode;
    bool m_firstStart = true;
    bool m_completed = false;
    bool m_modeSaved = false;
    bool m_confirmReset = false;
    // Whether the stored mode is the device's (loaded or saved).
    bool m_modeKnown = false;
};
