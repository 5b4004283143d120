#pragma once

// The monitor's signal graph: the raw CO2 signal, or on a combustion
// instrument whose nitrogen module is in use the TNb signal, of up to the
// last hour as a strip chart that grows by one averaged point every few
// packets, with the reading of each packet in a value box, and the time
// span, attenuation and offset of its axes. A popup the monitor makes
// hidden at its start; closing it hides it again.
#include <array>

#include "operator_panel/shell/grey_dialog.h"
#include "operator_panel/widgets/combo/data_combo.h"
#include "operator_panel/widgets/edits/edits.h"
#include "operator_panel/widgets/plots/signal_graph.h"

class CMonitorSignalGraphDlg : public CGreyDialog {
public:
    static constexpr UINT IDD = 131;
    enum Detector { kCO2 = 0, kTNb = 1 };
    // The largest sum of offset and attenuation.
    static constexpr int kOffsetLimit = 100000;

    explicit CMonitorSignalGraphDlg(CWnd* parent = nullptr) : CGreyDialog(IDD, parent) {}
    // Made hidden on the monitor.
    BOOL CreateHidden(CWnd* parent);
    // The two words of the life-line message: detector modes (CO2 low byte,
    // TNb the next) and signals (CO2 low 16 bits, TNb high 16 bits).
    void OnLifeLineUpdate(WPARAM modes, LPARAM detectorSignals);
    // SW_SHOW shows the page with the trace rebuilt from the history.
    void ShowGraph(int command);

    Detector GetDisplayedDetector() const { return m_detector; }
    int GetSamplesPerPoint() const { return m_samplesPerPoint[m_detector]; }
    CSignalGraph& GetGraph() { return m_graph; }
    // How many times the trace was built from the history.
    int GetRebuildCount() const { return m_rebuilds; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCO2Chosen();
    void OnTNbChosen();
    void OnTimeSpanChosen();
    void OnAttenuationChosen();
    void OnOffsetChanged();
    void OnTimer(UINT_PTR id);
    void OnHelp();
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
    DECLARE_MESSAGE_MAP()

private:
    void SelectDetector(Detector detector);
    void FillLists();
    // Builds the displayed detector's trace from the history when the
    // settings changed or when forced.
    void Rebuild(bool forced);
    void SetAxes(int offset, int span, int attenuation);
    int OffsetText() const;
    void SetOffset(int offset);
    void Hide();

    CSignalGraph m_graph;
    CDataComboBox m_spans;
    CDataComboBox m_attenuations;
    CIntegerEdit m_offsetEdit;
    int m_offset = 0;
    CBrush m_valueBrush{0x846300};
    Detector m_detector = kCO2;
    bool m_suspended = true;
    std::array<int, 2> m_attenuation{10000, 10000};
    std::array<int, 2> m_span{30, 30};
    std::array<int, 2> m_offsets{0, 0};
    int m_limit = kOffsetLimit;
    std::array<int, 2> m_samplesPerPoint{6, 6};
    std::array<int, 2> m_groupCounter{0, 0};
    std::array<unsigned, 2> m_groupSum{0, 0};
    int m_rebuilds = 0;
};
