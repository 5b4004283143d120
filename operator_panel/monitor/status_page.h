#pragma once

// The monitor's Status page: for the state machine the operator selected,
// sample, replicate and state time with their bars, the schematic and the
// state message; the two status buttons with each bound machine's sample,
// replicate and message, a tap on a button's picture selecting its machine;
// and the gauges of temperatures and carrier gas, a tap on a gauge switching
// its slot to the other quantity the slot offers. Everything comes from the
// last life-line status record: the page sends no request.
#include <array>
#include <map>
#include <memory>

#include "operator_panel/monitor/page_key_filter.h"
#include "operator_panel/widgets/indicators/gauge.h"
#include "operator_panel/widgets/indicators/progress_bar.h"
#include "operator_panel/widgets/schematic/state_image_ctrl.h"
#include "shared_types/status/status_struct.h"

class CMonitorProgressDlg : public CGreyPage {
public:
    static constexpr UINT IDD = 261;
    // The gauges' control ids.
    enum Gauge : UINT {
        kChamber1Gauge = 40000,
        kChamber2Gauge = 40001,
        kTcGauge = 40002,
        kPocGauge = 40003,
        kPressureGauge = 40004,
        kFlowGauge = 40005,
        kSolidsGauge = 40006,
    };

    CMonitorProgressDlg();
    BOOL CreatePage(CWnd* parent) { return Create(IDD, parent); }
    LRESULT OnLifeLineUpdate(WPARAM modes = 0, LPARAM detectorSignals = 0);

    // The state machine of the selected status button (0 before the first
    // packet), for the whole panel.
    static int SelectedStateMachine();
    int GetSelectedStateMachine() const { return SelectedStateMachine(); }
    // Selects the status button bound to the state machine (button 1 when
    // neither is), until a status-button value changes.
    void SetSelectedStateMachine(int id);
    // A gauge the mode created, or null.
    CGaugeCtrl* GetGauge(UINT id) const;
    CStateImageCtrl& GetSchematic() { return m_schematic; }

    // The selection, the bars' last values and the first-update flag live for
    // the whole process, as in a new process after this.
    static void ResetProcessState();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
    void OnGaugeTapped(UINT id);
    void OnStateMessageClicked();
    void OnStatusButton1();
    void OnStatusButton2();
    DECLARE_MESSAGE_MAP()

private:
    void CreateGauges();
    void AddGauge(UINT id, UINT dial, int start, int end, int fullScale, CWnd* slot);
    void LayoutGauges();
    void ShowSolidsGauge();
    void UpdateGaugeCaptions();
    void UpdateStatusButtons(const CTOCStatusStruct& status);
    void SelectStatusButton(bool byTap);
    void UpdateReadings(const CTOCStatusStruct& status);
    void UpdateTemperatures(const CTOCStatusStruct& status);
    void UpdateBars(const CTOCStatusStruct& status, StateMachineID selected);
    // Writes the text when it differs from the label's last one.
    void SetLabel(UINT id, const CString& text);
    void SetNumber(UINT id, int value);
    // Shows or hides a gauge that exists; FALSE when it does not or is hidden.
    void ShowGauge(UINT id, bool show);
    bool IsShown(UINT id) const;
    void SetGaugeValue(UINT id, double value);
    // A caption with the reading truncated.
    static CString Caption(UINT format, float reading);
    CString Chamber1Caption() const;
    CString Chamber2Caption() const;
    CString PressureCaption() const;
    CString FlowCaption() const;

    std::map<UINT, CAnimatedProgressCtrl> m_bars;
    std::map<UINT, CString> m_labels;
    CBrush m_messageBrush{0x846300};
    CStateImageCtrl m_schematic;
    std::map<UINT, std::unique_ptr<CGaugeCtrl>> m_gauges;
    std::map<UINT, CBitmap> m_buttonBitmaps;
    int m_mode = 1;
    BOOL m_solids = FALSE;
    // Chamber 1, chamber 2, POC, TC and solids temperatures, pressure, flow.
    float m_chamber1 = -1.0F, m_chamber2 = -1.0F, m_poc = -1.0F, m_tc = -1.0F, m_solidsTemp = -1.0F;
    float m_pressure = -1.0F, m_flow = -1.0F;
    // Current sample and replicate of the machines of buttons 1 and 2.
    int m_button1Sample = -1, m_button2Sample = -1, m_button1Replicate = -1, m_button2Replicate = -1;
    BOOL m_efcEnabled = FALSE;
};
