/*
 * Draws one detector's signal as a strip chart, built from the signal history and then extended by
 * the live packets. Each detector has its own span, attenuation, offset and averaging group, and
 * m_detector picks the set in use. Rebuild is where changed settings are taken over: it reads the
 * controls, stores their values, restarts the group and plots the averaged history.
 * OnLifeLineUpdate then adds each packet to the group and appends a point when the group is full.
 * While m_suspended is set or the window is hidden, packets are ignored, and the next ShowGraph
 * fills the gap from the history.
 */
#include "operator_panel/monitor/signal_graph_dlg.h"

#include <vector>

#include "operator_panel/monitor/signal_history.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/enums.h"

namespace {

using panel_text::Text;

// The two radio ids must stay neighbours, since CheckRadioButton clears every button in the id
// range it is given.
enum : UINT {
    kCO2Radio = 1252,
    kTNbRadio = 1253,
    kDisplayFrame = 1254,
    kSpanList = 1081,
    kAttenuationList = 1082,
    kOffsetEdit = 1157,
    kSignalLabel = 1255,
    kSignalValue = 1073,
    kGraphPlace = 1074,
    kSignalHelp = 1186,
};

// These are text ids, not control ids. The formats among them must match the arguments passed to
// Format.
enum : UINT {
    kSpanFormat = 1569,
    kAttenuationFormat = 1570,
    kCO2Caption = 2129,
    kCO2Label = 2130,
    kTimeTitle = 2131,
    kCO2Title = 2132,
    kTNbCaption = 2133,
    kTNbLabel = 2134,
    kTNbTitle = 2135,
    kOffsetPrompt = 2136,
    kRedrawing = 2137,
    kOffsetTooLarge = 2138,
    kInstrumentCaption = 57577,
};

constexpr UINT_PTR kOffsetTimer = 100;
constexpr UINT kOffsetDelayMs = 2000;
// Points across the graph.
constexpr int kPointsAcross = 300;
constexpr int kSpans[] = {10, 20, 30, 60};
constexpr int kAttenuations[] = {1000, 2000, 5000, 10000, 20000, 30000, 40000, 50000, 60000, 70000};
constexpr COLORREF kGraphBack = 0x000000, kGraphGrid = 0x787878, kGraphTrace = 0xFFFFFF;
// A COLORREF holds red in its lowest byte, so this is yellow text on a dark blue-green. The
// background must equal the colour of m_valueBrush, or the text would stand in a box of another
// shade.
constexpr COLORREF kValueText = 0x00FFFF, kValueBack = 0x846300;
// The trace's colour by detector mode, per detector.
constexpr COLORREF kCO2Colours[] = {0x7D7D7D, 0x0000FF, 0x00FF00, 0x00FF00, 0x808000};
constexpr COLORREF kTNbColours[] = {0x7D7D7D, 0xFF00FF};

// The array's length sets the channel count, so there is one channel for each detector mode in the
// table. Rebuild hands the graph the mode of each point along with its value.
template <std::size_t N> void SetChannels(CSignalGraph& graph, const COLORREF (&colours)[N]) {
    graph.SetChannelCount(N);
    for (unsigned channel = 0; channel < N; ++channel)
        graph.SetChannelColor(channel, colours[channel]);
}

} // namespace

BEGIN_MESSAGE_MAP(CMonitorSignalGraphDlg, CGreyDialog)
ON_BN_CLICKED(kCO2Radio, OnCO2Chosen)
ON_BN_CLICKED(kTNbRadio, OnTNbChosen)
ON_CBN_SELENDOK(kSpanList, OnTimeSpanChosen)
ON_CBN_SELENDOK(kAttenuationList, OnAttenuationChosen)
ON_EN_CHANGE(kOffsetEdit, OnOffsetChanged)
ON_WM_TIMER()
ON_STN_CLICKED(kSignalHelp, OnHelp)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BOOL CMonitorSignalGraphDlg::CreateHidden(CWnd* parent) {
    // Create runs OnInitDialog, so the graph and the first trace are already made when the window
    // is hidden here.
    if (!Create(IDD, parent))
        return FALSE;
    ShowWindow(SW_HIDE);
    return TRUE;
}

void CMonitorSignalGraphDlg::DoDataExchange(CDataExchange* dx) {
    CGreyDialog::DoDataExchange(dx);
    DDX_Control(dx, kSpanList, m_spans);
    DDX_Control(dx, kAttenuationList, m_attenuations);
    DDX_Control(dx, kOffsetEdit, m_offsetEdit);
}

BOOL CMonitorSignalGraphDlg::OnInitDialog() {
    // The base class comes first because its data exchange attaches the list and edit members used
    // below. The graph must also exist before SelectDetector, which sets its titles, colours and
    // axes and plots into it.
    CGreyDialog::OnInitDialog();
    CRect place;
    if (CWnd* placeholder = GetDlgItem(kGraphPlace); placeholder != nullptr) {
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    m_graph.Create(WS_CHILD | WS_VISIBLE, place, this, 0);
    // Without the combustion mode there is no choice of detector, and the page stays on CO2.
    const int show = GetDeviceOxidationMode() == OXIDATION_MODE_COMBUSTION ? SW_SHOW : SW_HIDE;
    for (const UINT id : {kDisplayFrame, kCO2Radio, kTNbRadio})
        GetDlgItem(id)->ShowWindow(show);
    CheckRadioButton(kCO2Radio, kTNbRadio, kCO2Radio);
    m_attenuation[kCO2] = 10000;
    m_span[kCO2] = 30;
    m_offsets[kCO2] = 0;
    m_offsetEdit.AllowNegative(false);
    SelectDetector(kCO2);
    return TRUE;
}

void CMonitorSignalGraphDlg::FillLists() {
    m_spans.ResetContent();
    for (const int minutes : kSpans) {
        CString text;
        text.Format(Text(kSpanFormat).GetString(), minutes);
        // The item data carries the plain value, which SelectDetector uses to find the entry and
        // Rebuild reads back. The attenuation entries are also numbered from 1, so 5000 is shown
        // as number 3.
        ComboAddItem(m_spans, text, static_cast<DWORD>(minutes));
    }
    m_attenuations.ResetContent();
    int entry = 0;
    for (const int scale : kAttenuations) {
        CString text;
        text.Format(Text(kAttenuationFormat).GetString(), ++entry, scale);
        ComboAddItem(m_attenuations, text, static_cast<DWORD>(scale));
    }
}

void CMonitorSignalGraphDlg::SelectDetector(Detector detector) {
    m_detector = detector;
    m_limit = kOffsetLimit;
    const bool co2 = detector == kCO2;
    CString caption;
    caption.Format(Text(kInstrumentCaption).GetString(), GetAuthenticatedInstrumentId().GetString());
    SetWindowText(caption + Text(co2 ? kCO2Caption : kTNbCaption));
    SetDlgItemText(kSignalLabel, Text(co2 ? kCO2Label : kTNbLabel));
    // Filling the lists drops their selection. The stored span, attenuation and offset must
    // therefore be put back before Rebuild, which reads its settings from the controls.
    FillLists();
    m_graph.SetYAxisTitle(Text(co2 ? kCO2Title : kTNbTitle));
    m_graph.SetXAxisTitle(Text(kTimeTitle));
    m_graph.SetBackgroundColor(kGraphBack);
    m_graph.SetGridColor(kGraphGrid);
    m_graph.SetTracePen(kGraphTrace, 2);
    m_graph.SetTextColor(kGraphTrace);
    if (co2)
        SetChannels(m_graph, kCO2Colours);
    else
        SetChannels(m_graph, kTNbColours);
    m_graph.SetXAxisGrid(true, 10, 2);
    m_graph.SetYAxisGrid(true, 10, true);
    m_offsetEdit.SetKeypadPrompt(Text(kOffsetPrompt));
    // The offset leaves room for the attenuation here too, as after a new
    // attenuation.
    m_offsetEdit.SetRange(0, m_limit - m_attenuation[detector]);
    ComboSelectByData(m_spans, static_cast<DWORD>(m_span[detector]));
    ComboSelectByData(m_attenuations, static_cast<DWORD>(m_attenuation[detector]));
    SetOffset(m_offsets[detector]);
    SetAxes(m_offsets[detector], m_span[detector], m_attenuation[detector]);
    Rebuild(true);
}

void CMonitorSignalGraphDlg::SetAxes(int offset, int span, int attenuation) {
    // An offset of 5000 with an attenuation of 10000 shows the signal from 5000 to 15000.
    m_graph.SetYRange(offset, static_cast<double>(offset) + attenuation, 0);
    m_graph.SetXRange(kPointsAcross, span);
}

int CMonitorSignalGraphDlg::OffsetText() const {
    return m_offsetEdit.GetInt();
}

void CMonitorSignalGraphDlg::SetOffset(int offset) {
    m_offset = offset;
    m_offsetEdit.SetInt(offset);
}

void CMonitorSignalGraphDlg::Rebuild(bool forced) {
    int offset = OffsetText();
    // With nothing selected the list gives -1, and the setting stored for the detector is kept.
    const auto listed = [](const CDataComboBox& list, int stored) {
        const DWORD data = ComboGetSelectedData(list);
        return data == static_cast<DWORD>(-1) ? stored : static_cast<int>(data);
    };
    const int span = listed(m_spans, m_span[m_detector]);
    const int attenuation = listed(m_attenuations, m_attenuation[m_detector]);
    // The top of the axis may not pass the limit of 100000. An offset of 40000 with an attenuation
    // of 70000 would reach 110000, so the offset goes back to 0, in the edit as well.
    if (static_cast<long long>(offset) + attenuation > m_limit) {
        offset = 0;
        SetOffset(0);
    }
    if (!forced && offset == m_offsets[m_detector] && span == m_span[m_detector] &&
        attenuation == m_attenuation[m_detector])
        return;
    ++m_rebuilds;
    ShowBusyDialog(kRedrawing, FALSE);
    // The span in seconds is divided among 300 points: 30 minutes give 1800 / 300 = 6 samples a
    // point, and 10 minutes give 2. The lower bound of 1 keeps the value usable as a divisor.
    const int perPoint = std::max(1, span * 60 / kPointsAcross);
    m_samplesPerPoint[m_detector] = perPoint;
    m_offsets[m_detector] = offset;
    m_span[m_detector] = span;
    m_attenuation[m_detector] = attenuation;
    // The live group starts afresh, because samples averaged for the old span or detector would
    // spoil the next point.
    m_groupCounter[m_detector] = 1;
    m_groupSum[m_detector] = 0;
    SetAxes(offset, span, attenuation);
    const int held = GetSignalHistoryCount();
    // Rounded up, to leave a place for an incomplete last group: 100 samples at 6 a point make 17
    // points, 16 full ones and one from the 4 samples left over.
    const std::size_t points = static_cast<std::size_t>((held + perPoint - 1) / perPoint);
    std::vector<DWORD> values(points, 0);
    std::vector<BYTE> modes(points, 0);
    unsigned sum = 0;
    std::size_t next = 0;
    for (int index = 0; index < held; ++index) {
        WORD signal = 0;
        BYTE mode = 0;
        if (m_detector == kCO2)
            GetCO2SignalHistory(index, signal, mode);
        else
            GetTNbSignalHistory(index, signal, mode);
        sum += signal;
        const int inGroup = (index + 1) % perPoint;
        // A full group is stored as its average, rounded down, with the mode of its last sample.
        if (inGroup == 0) {
            values[next] = static_cast<WORD>(sum / static_cast<unsigned>(perPoint));
            modes[next++] = mode;
            sum = 0;
        } else if (index == held - 1 && sum != 0) {
            // The samples left over: their own average.
            values[next] = static_cast<WORD>(sum / static_cast<unsigned>(inGroup));
            // Leftover samples that add up to 0 never get here; their point keeps the 0 for value
            // and mode it was created with.
            modes[next] = mode;
        }
    }
    m_graph.Redraw();
    m_graph.PlotData(&values, &modes);
    HideBusyDialog();
}

void CMonitorSignalGraphDlg::ShowGraph(int command) {
    if (command != SW_SHOW)
        return;
    ShowWindow(SW_SHOW);
    // Packets handled during the rebuild are turned away, so none is appended to a trace that is
    // still being built.
    m_suspended = true;
    Rebuild(true);
    m_suspended = false;
}

void CMonitorSignalGraphDlg::OnLifeLineUpdate(WPARAM modes, LPARAM detectorSignals) {
    if (GetSafeHwnd() == nullptr || !IsWindowVisible() || m_suspended)
        return;
    if (GetDeviceOxidationMode() == OXIDATION_MODE_COMBUSTION) {
        CWnd* tnbRadio = GetDlgItem(kTNbRadio);
        // The radio button's enabled state remembers what the last packet found, so the switch
        // back to CO2 and its rebuild happen once, not with every packet. When the module comes
        // into use again the button is only enabled, and the user chooses the detector.
        if (!GetGlobalStatus().GetUseTNbModule()) {
            m_detector = kCO2;
            if (tnbRadio->IsWindowEnabled()) {
                tnbRadio->EnableWindow(FALSE);
                CheckRadioButton(kCO2Radio, kTNbRadio, kCO2Radio);
                SelectDetector(kCO2);
            }
        } else if (!tnbRadio->IsWindowEnabled()) {
            tnbRadio->EnableWindow(TRUE);
        }
    }
    const auto words = static_cast<DWORD>(detectorSignals);
    // A value of 0x00C80064 holds 100 for CO2 in its low word and 200 for TNb in its high word.
    const WORD signal = m_detector == kCO2 ? LOWORD(words) : HIWORD(words);
    const auto mode = static_cast<BYTE>(m_detector == kCO2 ? (modes & 0xFF) : ((modes >> 8) & 0xFF));
    CString text;
    text.Format(_T("%u"), static_cast<unsigned>(signal));
    SetDlgItemText(kSignalValue, text);
    m_groupSum[m_detector] += signal;
    const int perPoint = m_samplesPerPoint[m_detector];
    // The counter starts at 1 after a rebuild. At 6 samples a point, five packets raise it to 6,
    // and the sixth finds it divisible and goes on to append the average of all six.
    if (m_groupCounter[m_detector] % perPoint != 0) {
        ++m_groupCounter[m_detector];
        return;
    }
    const bool co2 = m_detector == kCO2;
    // The point takes the colour of the mode in the packet that completes its group. A mode beyond
    // the table leaves the pen as it was.
    if (co2 && mode < std::size(kCO2Colours))
        m_graph.SetTracePen(kCO2Colours[mode], 2);
    else if (!co2 && mode < std::size(kTNbColours))
        m_graph.SetTracePen(kTNbColours[mode], 2);
    m_graph.AppendValue(static_cast<WORD>(m_groupSum[m_detector] / static_cast<unsigned>(perPoint)));
    m_groupSum[m_detector] = 0;
    m_groupCounter[m_detector] = 1;
}

void CMonitorSignalGraphDlg::OnCO2Chosen() {
    // A click on the detector already shown does not rebuild the trace.
    if (m_detector != kCO2)
        SelectDetector(kCO2);
}

void CMonitorSignalGraphDlg::OnTNbChosen() {
    if (m_detector != kTNb)
        SelectDetector(kTNb);
}

void CMonitorSignalGraphDlg::OnTimeSpanChosen() {
    Rebuild(false);
}

void CMonitorSignalGraphDlg::OnAttenuationChosen() {
    const DWORD data = ComboGetSelectedData(m_attenuations);
    const int attenuation =
        data == static_cast<DWORD>(-1) ? m_attenuation[m_detector] : static_cast<int>(data);
    // The largest offset shrinks as the attenuation grows: 70000 leaves 30000. The new attenuation
    // is not stored here, since Rebuild must still see it differ from the stored one to redraw.
    m_offsetEdit.SetRange(0, m_limit - attenuation);
    if (static_cast<long long>(OffsetText()) + attenuation > m_limit)
        SetOffset(0);
    Rebuild(false);
}

void CMonitorSignalGraphDlg::OnOffsetChanged() {
    // Setting a timer that is already running restarts it, so the offset is taken over two seconds
    // after the last change and not at each digit.
    SetTimer(kOffsetTimer, kOffsetDelayMs, nullptr);
}

void CMonitorSignalGraphDlg::OnTimer(UINT_PTR id) {
    if (id != kOffsetTimer)
        return;
    // The timer would repeat until killed. Stopping it before the message box keeps it from firing
    // again while the box is open.
    KillTimer(kOffsetTimer);
    const DWORD data = ComboGetSelectedData(m_attenuations);
    const int attenuation =
        data == static_cast<DWORD>(-1) ? m_attenuation[m_detector] : static_cast<int>(data);
    if (static_cast<long long>(OffsetText()) + attenuation > m_limit) {
        CString text;
        text.Format(Text(kOffsetTooLarge).GetString(), static_cast<unsigned>(m_limit));
        MessageBox(text, nullptr, MB_ICONSTOP | MB_TOPMOST);
        SetOffset(0);
    }
    Rebuild(false);
}

void CMonitorSignalGraphDlg::OnHelp() {
    CString caption;
    GetWindowText(caption);
    ShowHelp(_T("Mon-SignalGraph.html"), caption);
}

void CMonitorSignalGraphDlg::Hide() {
    // Closing does not call the base class, so the window and its settings live on for the next
    // ShowGraph.
    m_suspended = true;
    ShowWindow(SW_HIDE);
}

void CMonitorSignalGraphDlg::OnOK() {
    Hide();
}

void CMonitorSignalGraphDlg::OnCancel() {
    Hide();
}

HBRUSH CMonitorSignalGraphDlg::OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
    // Only the value box gets its own colours; other controls go to the base class. The brush is a
    // member because it must outlive this call.
    if (window != nullptr && window->GetDlgCtrlID() == static_cast<int>(kSignalValue)) {
        dc->SetTextColor(kValueText);
        dc->SetBkMode(OPAQUE);
        dc->SetBkColor(kValueBack);
        return m_valueBrush;
    }
    return CGreyDialog::OnCtlColor(dc, window, kind);
}
