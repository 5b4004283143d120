#pragma once

// The gas path between the solids module and the CRDS analyser: the
// Solids-EFC module's set points, valve 0 and EFC control with its readings
// and flags, and the analyser's commands, macros and status word. The
// device polls both while the page exists; the page shows the life line.
#include "operator_panel/maintenance/maint_page.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/edits/edits.h"
#include "shared_types/status/module_status.h"

class CMaintSolidsCRDSDlg : public CGreyDialog, public CMaintUpdatable {
public:
    static constexpr UINT IDD = 236;
    explicit CMaintSolidsCRDSDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}
    ~CMaintSolidsCRDSDlg() override;

    LRESULT OnLifeLineUpdate() override;
    // The shown answer of the analyser: the answer without its closing
    // character, "<CR>" in its place when that was a carriage return.
    static CString ShownAnswer(const CString& answer);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnSetNow();
    void OnOutput(UINT id);
    void OnCommandGo();
    void OnMacroGo();
    DECLARE_MESSAGE_MAP()

private:
    void SetupEdits();
    void FillCommandList();
    void FillMacroList();
    void ShowCRDSStatus(int status);
    static bool IsUIStatusChanged(const RingdownUIStatusStruct& now, const RingdownUIStatusStruct& shown);
    void ShowUIStatus(const RingdownUIStatusStruct& status);

    CNumberEdit m_edtSplit{3, 2};
    CNumberEdit m_edtFlow{3, 2};
    CDataComboBox m_cbCommand;
    CDataComboBox m_cbMacro;
    RingdownUIStatusStruct m_shownUI;
    RingdownCRDSStatusStruct m_shownCRDS;
    bool m_pollingStarted = false;
};
