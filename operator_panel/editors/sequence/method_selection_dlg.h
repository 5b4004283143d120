#pragma once

// The methods of one sequence row: a primary method and, for an ordinary
// sample, up to two alternates of the primary's analysis mode. The stored
// methods are listed anew each time the dialog opens; it stores nothing.
#include <vector>

#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "shared_types/records/method.h"

class CMethodSelectionDlg : public CGreyDialog {
public:
    // 332 in wet chemistry and combustion, 333 (primary only) for solids.
    CMethodSelectionDlg(UINT templateId, int sampleType, const CString& primary);

    void SetMethods(const CString& primary, const CString& alternate1, const CString& alternate2);
    void GetMethods(CString& primary, CString& alternate1, CString& alternate2) const;

    // "Apply Methods to All Samples", as it stood at OK.
    BOOL m_bApplyToAll = FALSE;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void UpdateControls();
    void OnSelEndOkPrimary();
    void OnSelEndOkAlternate1();
    void OnSelEndOkAlternate2();
    DECLARE_MESSAGE_MAP()

private:
    enum class ListKind { primary, alternate1, alternate2 };
    int LoadMethodList();
    void FillMethodLists(ListKind kind);
    void SelectMethods();
    // The folded analysis mode of the selected entry; false when none is.
    bool SelectedMode(const CComboBox& combo, AnalysisMode& mode) const;
    bool HasAlternates() const;

    CDataComboBox m_cbPrimaryMethod;
    CDataComboBox m_cbAlternate1;
    CDataComboBox m_cbAlternate2;
    CButton m_chkAlternate1;
    CButton m_chkAlternate2;
    CString m_strPrimaryMethod;
    CString m_strAlternate1;
    CString m_strAlternate2;
    int m_nSampleType;
    // The methods of the last list request; the entries' numbers index it.
    std::vector<CTOCMethodKeyInfo> m_methodList;
};
