#pragma once

// The monitor's Calibration page: the calibrations of the active method of
// the chamber selected on the Status page, one analysis mode at a time, as
// a curve and a grid of the standards coloured by their excluded
// replicates. The page reloads the method whenever the device announces a
// new active method or the operator selects the other chamber.
#include <climits>

#include "operator_panel/monitor/page_key_filter.h"
#include "operator_panel/monitor/stamp_follower.h"
#include "operator_panel/shell/rw_weighting.h"
#include "operator_panel/widgets/calib/calib_curve_graph.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/grid/grid.h"
#include "shared_types/records/method.h"

class CMonitorCalibrationDlg : public CGreyPage {
public:
    static constexpr UINT IDD = 133;
    static constexpr UINT kGridId = 104;
    // The header and one row for each standard number 0 to 15.
    static constexpr short kGridRows = 17;
    // The analysis mode bit of no mode.
    static constexpr DWORD kNoMode = 32;

    CMonitorCalibrationDlg() : CGreyPage(IDD) {}
    BOOL CreatePage(CWnd* parent) { return Create(IDD, parent); }
    // The monitor's call for each life-line packet (its words are not used).
    void OnLifeLineUpdate(WPARAM = 0, LPARAM = 0);

    const TOCMethodStruct& GetMethod() const { return m_method; }
    DWORD GetSelectedMode() const { return m_selectedMode; }
    CGrid& GetGrid() { return m_grid; }
    CCalibCurveGraph& GetGraph() { return m_graph; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnModeSelected();
    void OnPrint();
    void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    void LayOutGrid();
    void FetchActiveMethod(int stamp, int stateMachine);
    void ResetDisplay();
    void FillModeList();
    void ShowCurve();
    void FillStandards();
    void ColourStandardRow(short row, const TOCMthCalibAnaStd& standard);
    void SetRowColour(short row, COLORREF colour);
    bool IsSolids() const;

    CDataComboBox m_modes;
    CCalibCurveGraph m_graph{&FetchReagentWaterWeightingFactor};
    CGrid m_grid;
    bool m_gridMade = false;
    TOCMethodStruct m_method;
    CStampFollower m_methodStamp{INT_MIN};
    int m_stateMachine = -1;
    DWORD m_selectedMode = kNoMode;
};
