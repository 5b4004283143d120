#pragma once

// "Add/Insert Samples": the operator describes one or more samples to add to
// a sequence: type, primary and alternate methods, sample ID (numbered by an
// incrementer when asked), count, replicates, comments, a mass for solids
// methods, priority and vial. The sequence editor takes the finished rows;
// the monitor's sequence page (monitor mode) reads the entered values and
// builds the rows of the running sequence itself. The dialog asks the device
// only for the method list.
#include <vector>

#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/records/method.h"
#include "shared_types/records/sequence.h"

class CAddInsertSamplesDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 130;
    explicit CAddInsertSamplesDlg(UINT templateId = IDD, CWnd* parent = nullptr);

    // Before the modal run: the monitor's running sequence (inserting is
    // then allowed too), or the editor's selected line.
    void SetMonitorMode(BOOL monitor);
    void SetInsertAllowed(BOOL allowed) { m_bInsertAllowed = allowed; }

    BOOL IsAppendSelected() const { return m_bAppend; }
    // Whether the sample mass was entered, and whether the rows are a solids
    // method's standards (sequence editor).
    BOOL IsMassChanged() const { return m_bMassChanged; }
    BOOL IsSolidsStandard() const { return m_bSolidsStandard; }
    // The rows the entered values describe (sequence editor).
    void GetSequenceRows(std::vector<CTOCSequenceRow>& rows);

    // The entered values after OK (monitor mode).
    int m_nSamples = 1;
    int m_nStartValue = 0;
    int m_nReplicates = 0;
    int m_nVial = 0;
    double m_dMass = 0.0; // milligrams
    CString m_strPrimary;
    CString m_strAlternate1;
    CString m_strAlternate2;
    CString m_strSampleId;
    CString m_strComments;
    CString m_strCode = _T("00000000");
    BOOL m_bUseIncrementer = FALSE;
    BOOL m_bAppend = TRUE;
    int m_nSampleType = -1;
    int m_nPriority = 1;

    // Whether the primary method entered has a solids analysis mode.
    bool IsPrimarySolids() const;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnHelp();
    void OnPickSampleId();
    void OnUseIncrementer();
    void OnAlternateChecked();
    void OnPrimarySelected();
    void OnAlternate1Selected();
    void OnAlternate2Selected();
    void OnSampleTypeChanged();
    void OnMassChanged();
    DECLARE_MESSAGE_MAP()

private:
    void FillSampleTypeList();
    int LoadMethodList();
    void FillAlternate1();
    void FillAlternate2();
    void PrepareEdits();
    void UpdateControlStates(BOOL reload);
    void ApplyAlternateRules();
    void ApplyMonitorPriorityRule();
    void ApplyMassRules();
    void SetIncrementer(BOOL checked, BOOL enabled);
    CString ValidateEntries();

    // The key entry of a method list's selection; null when none.
    const CTOCMethodKeyInfo* Selected(const CDataComboBox& list) const;
    const CTOCMethodKeyInfo* FindMethod(const CString& name) const;
    int SelectedType() const;
    bool IsAtLine() const;
    void Enable(UINT id, BOOL enable);
    void DDX_IntOrDefault(CDataExchange* dx, int id, int& value, int fallback);

    CDataComboBox m_type;
    CDataComboBox m_primary;
    CDataComboBox m_alternate1;
    CDataComboBox m_alternate2;
    CDataComboBox m_priority;
    CIntegerEdit m_samples{9};
    CIntegerEdit m_start{9};
    CIntegerEdit m_replicates{9};
    CIntegerEdit m_vial{9};
    CNumberEdit m_mass{9, 4};
    CTextEdit m_sampleId;
    CTextEdit m_comments;

    CTOCMethodKeyInfoHeader m_methods;
    std::vector<const CTOCMethodKeyInfo*> m_entries; // what the lists' numbers index
    int m_primaryIndex = -1;
    int m_alternate1Index = -1;
    int m_alternate2Index = -1;
    int m_lastType = 0;
    BOOL m_bInsertAllowed = FALSE;
    BOOL m_bMonitor = FALSE;
    BOOL m_bMassChanged = FALSE;
    BOOL m_bSolidsStandard = FALSE;
};
