#pragma once

// The "Method" page of the Editor tab: the operator creates, opens, changes,
// copies, deletes and prints analysis methods. The method under edit is held
// in the panel's display units and converted to the stored ones (µL, PPB) on
// a copy before it is sent. The page lives as long as the main window; a
// thread of its own tells the operator when the device has just calibrated
// the method shown.
#include <atomic>

#include "operator_panel/editors/editor_page.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/edits/edits.h"
#include "operator_panel/widgets/groups/check_group_box.h"
#include "shared_types/records/method.h"

class CEditorMethodDlg : public CEditorPage {
public:
    enum : short { METHOD_STATE_NEW = 1, METHOD_STATE_STORED = 2, METHOD_STATE_NONE = 3 };

    CEditorMethodDlg();
    ~CEditorMethodDlg() override;

    // Unsaved changes (the main window refuses a start while there are).
    BOOL IsModified() const { return m_bModified; }
    // For every life-line packet, after the global status record was replaced.
    void OnLifeLineUpdate(WPARAM wParam = 0, LPARAM lParam = 0);

    // What the page holds, for the screens that read it and for tests.
    short GetState() const { return m_nState; }
    const TOCMethodStruct& GetMethod() const { return m_method; }
    static BOOL IsMethodCalibratedOnDevice() { return s_bMethodCalibratedOnDevice.load(); }

    // The analysis mode of the list (and "Additional TNb"); the loaded mode
    // while the list has no selection.
    int GetSelectedAnalysisMode() const;
    void SelectAnalysisMode(int code);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    // Commands.
    void OnNew();
    void OnOpen();
    void OnSave();
    void OnSaveAs();
    void OnDelete();
    void OnPrint();
    void OnHelp();
    void OnTimes();
    void OnTemps();
    void OnCalibrations();

    // Settings notifications.
    void OnFieldChanged();
    void OnSelEndOkMode();
    void OnSelEndOkSparging();
    void OnSelEndOkDilution();
    void OnDilution();
    void OnSampleStirring();
    void OnDeviationChoice();
    void OnOutlierCheck();
    DECLARE_MESSAGE_MAP()

private:
    // Requests and their steps.
    int LoadMethod(const CString& name, BOOL showErrors);
    int SendMethod();
    // Asks for the minimum-volume go-ahead; FALSE stops the save.
    BOOL AcceptSampleVolume();
    void RememberLastLoaded(const CString& name);
    // 1 go on, 0 stop.
    int CheckMethodNotInActiveSequence(const CString& name, UINT verbId);
    int UnloadActiveSequence();
    // The optional save that New and Open offer; FALSE when New or Open stops.
    BOOL OfferSave();
    // The method and state reset to a new or empty one.
    void ResetMethod(short state);
    void ClearFlags();
    void MarkModified();
    // The loading exchange with the flags it sets cleared.
    void ShowMethod();
    static void ShowMethodCalibratedMessage();

    // Settings rules.
    void SetupEditControls();
    void FillModeList();
    void RefreshControls();
    void ApplySpargingRules();
    BOOL ApplySolidsModeRules(int code);
    void ApplyCRDSOutlierRule(int code);
    void ApplyRinseRule(int code, int sparging);
    void RefreshRinseRule();
    void ApplyCleanUpMethodRules();
    void EnableGroupLabels();
    void UpdateOutlierControls();
    void ResetDilutionAfterModeChange();
    void ResetRinsesAfterModeChange();
    void ApplyAcidRuleForSelection();
    void ShowModeNotices(int code);
    BOOL IsEditable() const;
    BOOL IsCleanUpMethod() const;
    BOOL NameDiffersFromCleanUp() const;
    int SelectedSparging() const;
    void Enable(UINT id, BOOL enable);
    void EnableEach(std::initializer_list<UINT> ids, BOOL enable);
    void SetText(UINT id, const CString& text);
    void ExchangeHeader();
    void ExchangeSettings(CDataExchange* dx);

    // Checks before a save.
    int ValidateMethod(CString& reasons, BOOL saveAs);
    BOOL IsCalibrationMissing(PrimaryAnalysisMode primary, DWORD modeMask) const;

    TOCMethodStruct m_method;
    short m_nState = METHOD_STATE_NONE;
    BOOL m_bCalibrated = FALSE;
    BOOL m_bModified = FALSE;
    BOOL m_bCalibChanged = FALSE;
    BOOL m_bCalibPagesChanged = FALSE;
    int m_nLastModeSel = 0;
    int m_nLastDilutionSel = 0;
    int m_nLastCalibCounter = 0;
    BOOL m_bCounterSeen = FALSE;

    CTextEdit m_edtName;
    CDataComboBox m_cbMode;
    CButton m_btnAdditionalTNb;
    CDataComboBox m_cbSparging;
    CNumberEdit m_edtPreAcidVolume;
    CDurationEdit m_edtSpargeTime;
    CNumberEdit m_edtSampleVolume;
    CNumberEdit m_edtAcidVolume;
    CNumberEdit m_edtPersulfateVolume;
    CDataComboBox m_cbDilution;
    CIntegerEdit m_edtDilutionFactor;
    CCheckGroupBox m_grpOutlier;
    CIntegerEdit m_edtAddlReplicates{1};
    CNumberEdit m_edtMaxRSD{-3, 3};
    CNumberEdit m_edtMaxStdDev{-5, 3};
    CNumberEdit m_edtRinseVolume;
    CIntegerEdit m_edtRinsesPerSample;
    CIntegerEdit m_edtRinsesPerReplicate;
    CNumberEdit m_edtChaseVolume;
    CNumberEdit m_edtSystemPressure{-9, 2};
    CIntegerEdit m_edtDrainTime;

    // The device has calibrated the method shown since it was loaded; the
    // notice is on screen.
    static std::atomic<bool> s_bMethodCalibratedOnDevice;
    static std::atomic<bool> s_bCalibMessageShown;
};
