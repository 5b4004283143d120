#pragma once

// The criteria a method's calibration must meet, with the actions on a
// failure, and the check-standard, QC and SST checks run with it. The dialog
// edits the caller's record only on a changed, valid OK; it sends nothing:
// the record goes to the device with its method. QC and SST targets are
// concentrations in the display unit, like the method that holds them.
#include <array>

#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/calibration.h"

class CEditorMthCalibPassFailDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 321;
    // The solids template: the first four limit rows and the first three
    // checks, without second failures.
    static constexpr UINT kSolidsIDD = 322;
    static constexpr size_t kLimitRows = 6;
    static constexpr size_t kCheckRows = 6;

    // The template (IDD or kSolidsIDD), the record edited, and the analysis
    // mode of the method that holds it (its solids and nitrogen labels follow
    // it). What the template does not show stays as the record holds it.
    CEditorMthCalibPassFailDlg(UINT templateId, TOCMthCalibPassFail* passFail, int analysisMode,
                               CWnd* parent = nullptr);
    // Shown only: the criteria of a calibrated method, which its stored
    // results were judged by; OK then closes as Cancel.
    void SetReadOnly(BOOL readOnly) { m_bReadOnly = readOnly; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCommand(UINT id);
    void OnEditChange(UINT id);
    void OnComboChange(UINT id);
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    size_t LimitRowCount() const;
    size_t CheckRowCount() const;
    void FillCombos();
    void ConfigureEdits();
    void UpdateEnables();
    void DisableInput();
    void OnCriterionChanged(size_t check, bool resetValues);
    void Load();
    void Save();
    // Every reason, each after 1696; empty when the fields are valid.
    CString ValidateFields();

    TOCMthCalibPassFail* m_pPassFail;
    TOCMthCalibPassFail m_defaults;
    int m_analysisMode;
    bool m_solidsTemplate;
    BOOL m_bModified = FALSE;
    BOOL m_bReadOnly = FALSE;
    // Low and high of the six limit rows; target and tolerance of the checks
    // (the check standard has no target).
    std::array<CNumberEdit, kLimitRows> m_low;
    std::array<CNumberEdit, kLimitRows> m_high;
    std::array<CNumberEdit, kCheckRows> m_target;
    std::array<CNumberEdit, kCheckRows> m_tolerance;
    std::array<CDataComboBox, kLimitRows> m_failure;
    std::array<CDataComboBox, kCheckRows> m_criterion;
    std::array<CDataComboBox, kCheckRows> m_first;
    std::array<CDataComboBox, kCheckRows> m_second;
};
