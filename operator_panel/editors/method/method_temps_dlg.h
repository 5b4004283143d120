#pragma once

// The react and detect temperatures of the method under edit. The dialog
// sends nothing: OK writes the seven values into the editor's method, which
// reaches the device when the editor saves it. A calibrated method keeps its
// temperatures.
#include <array>

#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/edits/edits.h"

class TOCMethodStruct;

class CEditorMethodTempsDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 202;
    explicit CEditorMethodTempsDlg(TOCMethodStruct* method, CWnd* parent = nullptr);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnChange();
    void OnResetDefaults();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    void SetupEdits();
    void UpdateControlStates();
    // The reasons of every edit out of its range, empty when none.
    CString ValidateTemperatures();
    void ShowValues(const std::array<int, 7>& values);

    TOCMethodStruct* m_method;
    BOOL m_bCalibrated;
    BOOL m_bModified = FALSE;
    // In the order TIC react, TIC detect, TOC/TC react, TOC/TC detect, POC
    // react, POC detect, solids react.
    std::array<CIntegerEdit, 7> m_edits;
};
