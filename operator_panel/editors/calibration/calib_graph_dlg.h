#pragma once

// The calibration curve of one analysis mode of the method under edit, as
// the calibration page holds it at that moment (replicates included and
// excluded). It only shows.
#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/shell/rw_weighting.h"
#include "operator_panel/widgets/calib/calib_curve_graph.h"

class TOCMethodStruct;
class TOCMthCalibAnaStruct;

class CEditorMethodCalibGraphDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 198;
    // The record, in the shown units, must stay as it is while the dialog
    // is open.
    explicit CEditorMethodCalibGraphDlg(TOCMthCalibAnaStruct* record, CWnd* parent = nullptr);
    // Its analysis mode and injection volume; without one the graph shows
    // its empty axes.
    void SetMethod(TOCMethodStruct* method) { m_method = method; }
    const CCalibCurveGraph& GetGraph() const { return m_graph; }

protected:
    BOOL OnInitDialog() override;
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    TOCMthCalibAnaStruct* m_record;
    TOCMethodStruct* m_method = nullptr;
    CCalibCurveGraph m_graph{&FetchReagentWaterWeightingFactor};
};
