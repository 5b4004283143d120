#pragma once

// The EPC calibration wizard: the pressure sensor read at 0 and 25 psig
// against a calibrated gauge, the gauge's reading entered, then a
// validation set point.
#include "operator_panel/maintenance/calibration/calib_wizard.h"
#include "operator_panel/widgets/blink_label.h"

class CMaintEPCCalibDlg : public CMaintCalibWizard {
public:
    static constexpr UINT IDD = 351;
    CMaintEPCCalibDlg();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnNext();
    void OnResetDefaults();
    void BeforeCancel() override;
    void UpdateStepDisplay() override;
    bool StepTakesEntry(int step) const override { return step == 109 || step == 110; }
    DECLARE_MESSAGE_MAP()

private:
    void ShowEntry(int step);
    void ShowProgress(int step);

    CBlinkLabel m_instruction;
    CBlinkLabel m_detail1;
    CBlinkLabel m_detail2;
    CBlinkLabel m_counter;
};
