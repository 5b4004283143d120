/*
 * Hosts the monitor's pages and spreads the life-line packets over them. OnLifeLineUpdate records
 * the signals first and then goes through the gate to UpdateSignalText and UpdatePages. The
 * reading's text and the end-of-sample check use the global status and not the packet's words. At
 * a new end of sample the results move from the result log page to the viewer that the sample page
 * owns, so this step comes after the pages' own updates.
 */
#include "operator_panel/monitor/monitor_dlg.h"

#include "operator_panel/monitor/signal_history.h"
#include "operator_panel/shell/main_window.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/draw/dc.h"
#include "shared_types/records/enums.h"

namespace {

using panel_text::Text;

enum : UINT {
    kTabs = 1005,
    kStartRun = 1000,
    kPauseRun = 1001,
    kAbortRun = 1002,
    kResetAlarms = 1004,
    kReading = 1073,
};

// A COLORREF has blue in its highest colour byte: 0x00FFFF is full green and red, thus yellow, and
// 0x846300 is a dark blue. The brushes in the class repeat kBackground and kReadingBack, so the
// values must change together.
constexpr COLORREF kBackground = 0xC9C9C9, kSelectedTab = 0xE6E6E6, kOtherTab = 0xC5C5C5;
constexpr COLORREF kReadingText = 0x00FFFF, kReadingBack = 0x846300;
constexpr UINT kCo2Text = 2017, kTnbText = 2086;
// Titles are taken by position, so their order must be that of the addPage calls in OnInitDialog.
constexpr UINT kTabTitles[] = {1452, 1453, 1455, 1456, 1457, 1458};

} // namespace

BEGIN_MESSAGE_MAP(CMonitorDlg, CKeyFilteredPage)
ON_STN_CLICKED(kStartRun, OnStartRun)
ON_STN_CLICKED(kPauseRun, OnPauseRun)
ON_STN_CLICKED(kAbortRun, OnAbortRun)
ON_STN_CLICKED(CMonitorDlg::kSignalGraph, OnShowSignalGraph)
ON_STN_CLICKED(kResetAlarms, OnResetAlarms)
ON_STN_CLICKED(kReading, OnToggleSignalText)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

void CMonitorDlg::DoDataExchange(CDataExchange* dx) {
    CKeyFilteredPage::DoDataExchange(dx);
    DDX_Control(dx, kTabs, m_tabs);
}

BOOL CMonitorDlg::OnInitDialog() {
    CKeyFilteredPage::OnInitDialog();
    // The list holds pointers into m_tabEntries, a fixed array of six that lives as long as the
    // dialog. A further page needs a larger array and another title.
    m_pageList.clear();
    std::size_t tab = 0;
    const auto addPage = [&](auto& page) {
        page.CreatePage(&m_tabs);
        m_tabEntries[tab] = {&page, Text(kTabTitles[tab]), 0};
        m_pageList.push_back(&m_tabEntries[tab]);
        ++tab;
    };
    addPage(m_status);
    addPage(m_sequence);
    addPage(m_sample);
    addPage(m_resultLog);
    addPage(m_calibration);
    addPage(m_runLog);
    m_tabs.SetPages(&m_pageList, kBackground, kSelectedTab, kOtherTab);
    // Created now, though hidden, because UpdatePages hands packets to the graph whether or not
    // the operator has opened it.
    m_signalGraph.CreateHidden(this);
    return TRUE;
}

LRESULT CMonitorDlg::OnLifeLineUpdate(WPARAM modes, LPARAM detectorSignals) {
    // Every packet goes into the signal history, also one that an update in
    // progress makes wait and a later one replaces.
    const auto signalWords = static_cast<DWORD>(detectorSignals);
    // The low byte of modes goes with the CO2 signal, the next byte with the nitrogen signal.
    // Signals of 0x00120345 give CO2 837 and nitrogen 18; modes of 0x0201 give 1 for CO2 and 2 for
    // nitrogen.
    AppendSignalHistory(LOWORD(signalWords), static_cast<BYTE>(modes & 0xFF), HIWORD(signalWords),
                        static_cast<BYTE>((modes >> 8) & 0xFF));
    // A nested call returns 0 before its packet is handled: the outer call's loop runs this lambda
    // for it later.
    m_updateGate.Run({modes, detectorSignals}, [this](const std::pair<WPARAM, LPARAM>& packet) {
        UpdateSignalText();
        UpdatePages(packet.first, packet.second);
    });
    return 0;
}

void CMonitorDlg::UpdateSignalText() {
    const CTOCStatusStruct& status = GetGlobalStatus();
    // When the module goes out of use the display falls back to CO2. This comes before the
    // comparisons below, so a CO2 change in the same packet is shown too.
    if (!status.GetUseTNbModule() && m_tnbShown) {
        m_tnbShown = FALSE;
        ShowSignalText();
    }
    // Both readings are stored whichever one is shown, so a toggle can show the other at once. The
    // text is rewritten only when the shown one changes.
    if (const WORD tnb = status.GetNitrogenDetectorSignal(); tnb != m_tnbReading) {
        m_tnbReading = tnb;
        if (m_tnbShown)
            ShowSignalText();
    }
    if (const WORD co2 = status.GetCO2DetectorSignal(); co2 != m_co2Reading) {
        m_co2Reading = co2;
        if (!m_tnbShown)
            ShowSignalText();
    }
}

void CMonitorDlg::ShowSignalText() {
    CString text;
    text.Format(Text(m_tnbShown ? kTnbText : kCo2Text),
                static_cast<unsigned>(m_tnbShown ? m_tnbReading : m_co2Reading));
    SetDlgItemText(kReading, text);
}

void CMonitorDlg::OnToggleSignalText() {
    // Going to nitrogen needs combustion mode and the module in use. Going back needs neither,
    // since one false term is enough for FALSE.
    m_tnbShown = GetDeviceOxidationMode() == OXIDATION_MODE_COMBUSTION &&
                         GetGlobalStatus().GetUseTNbModule() && !m_tnbShown
                     ? TRUE
                     : FALSE;
    ShowSignalText();
}

void CMonitorDlg::OnShowSignalGraph() {
    m_signalGraph.ShowGraph(SW_SHOW);
}

void CMonitorDlg::UpdatePages(WPARAM modes, LPARAM detectorSignals) {
    // The Calibration page reads the state machine the Status page has just
    // brought up to date: the order is fixed.
    m_status.OnLifeLineUpdate(modes, detectorSignals);
    m_sequence.OnLifeLineUpdate();
    m_sample.OnLifeLineUpdate();
    m_resultLog.OnLifeLineUpdate();
    m_calibration.OnLifeLineUpdate(modes, detectorSignals);
    m_signalGraph.OnLifeLineUpdate(modes, detectorSignals);
    m_runLog.OnLifeLineUpdate();
    // The CRDS results of a new end of sample, as the Result Log page has
    // just fetched them (or none).
    if (const int stamp = GetGlobalStatus().GetEOSmplChangeCnt(); stamp != m_endOfSampleStamp) {
        m_endOfSampleStamp = stamp;
        CMonitorCRDSDataDlg& viewer = m_sample.GetCRDSDataViewer();
        // Both sets are handed over before Refresh, so the grid is rebuilt once, from the pair.
        viewer.SetPulseResults(m_resultLog.GetPulseResults());
        viewer.SetSniffResults(m_resultLog.GetSniffResults());
        viewer.Refresh();
    }
}

HBRUSH CMonitorDlg::OnCtlColor(CDC* dc, CWnd* window, UINT) {
    if (window != nullptr && window->GetDlgCtrlID() == static_cast<int>(kReading)) {
        // The background colour is painted behind the characters and the returned brush fills the
        // rest of the control, so the two must match. The brushes are members because the system
        // uses them after this function has returned.
        dc->SetTextColor(kReadingText);
        dc->SetBkMode(OPAQUE);
        dc->SetBkColor(kReadingBack);
        return m_readingBrush;
    }
    return m_background;
}

int GetSelectedStateMachineID() {
    // Goes through a static function of the page's class, so callers need no monitor object.
    return CMonitorProgressDlg::SelectedStateMachine();
}
