// The Status page's gauges: which the oxidation mode creates in its slots,
// their layout, the swaps a tap makes, their readings and captions.
#include "operator_panel/monitor/status_page.h"

#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

using panel_text::Text;

enum : UINT {
    kSlot1 = 1017,
    kSlot2 = 1018,
    kSlot3 = 1019,
    kCaption1 = 1039,
    kCaption2 = 1040,
    kCaption3 = 1041,
    kGaugeArea = 1053,
};

// Caption fills these formats with one int, except kPressureCaption, which takes a double, and
// kFlowNa and kPressureNa, which are shown as they are.
enum : UINT {
    kPocCaption = 2156,
    kTicCaption = 2157,
    kTcCaption = 2158,
    kFlowCaption = 2160,
    kPressureCaption = 2161,
    kCmb1Caption = 2509,
    kCmb2Caption = 2510,
    kFlowNa = 57442,
    kPressureNa = 57443,
    kNoxCaption = 57714,
    kSolidsCaption = 57849,
};

constexpr int kRadius = 60, kNeedleWidth = 8;
constexpr COLORREF kNeedle = 0x0000FF;
// Readings below this are not available.
constexpr float kNotAvailable = -990.0F;

// A reading as a whole number: one beyond what an int holds stays at that
// end, one that is no number counts as 0.
int WholeReading(double reading) {
    // Tested first because std::clamp passes NaN through, and converting NaN to int is undefined.
    if (std::isnan(reading))
        return 0;
    // Double holds both int limits exactly, so the cast stays in range. It drops the fraction
    // towards zero: 99.9 gives 99 and -0.7 gives 0.
    return static_cast<int>(std::clamp(reading, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// A reading the device could not take, or no number at all.
bool NotAvailable(float reading) {
    // Negated rather than written as `<`, so that NaN, for which `>=` is false, counts as
    // unavailable too. -990 itself is still a reading; -991 is not.
    return !(reading >= kNotAvailable);
}

CRect ClientRectOf(CWnd& page, UINT id) {
    CRect rect;
    if (CWnd* control = page.GetDlgItem(static_cast<int>(id)); control != nullptr) {
        control->GetWindowRect(&rect);
        page.ScreenToClient(&rect);
    }
    return rect;
}

void ShowControl(CWnd& page, UINT id, bool show) {
    if (CWnd* control = page.GetDlgItem(static_cast<int>(id)); control != nullptr)
        control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

} // namespace

CGaugeCtrl* CMonitorProgressDlg::GetGauge(UINT id) const {
    const auto found = m_gauges.find(id);
    return found == m_gauges.end() ? nullptr : found->second.get();
}

// The gauge starts hidden at its slot's rectangle, and several gauges may share a slot;
// LayoutGauges sets the final position and shows one per slot. The map owns the gauge, so a second
// call with the same id would destroy the first.
void CMonitorProgressDlg::AddGauge(UINT id, UINT dial, int start, int end, int fullScale, CWnd* slot) {
    CRect rect;
    if (slot != nullptr) {
        slot->GetWindowRect(&rect);
        ScreenToClient(&rect);
    }
    auto gauge = std::make_unique<CGaugeCtrl>(dial, kRadius, start, end, fullScale, CPoint(1, 1),
                                              kNeedleWidth, kNeedle);
    gauge->Create(rect, this, id);
    gauge->ShowWindow(SW_HIDE);
    m_gauges[id] = std::move(gauge);
}

// Needs m_mode and m_solids, which OnInitDialog sets first. Full scales are in tenths, like the
// values UpdateReadings and UpdateTemperatures pass: 2000 on a chamber gauge stands for 200.0, and
// 400 on the pressure gauge for 40.0.
void CMonitorProgressDlg::CreateGauges() {
    CWnd* slot1 = GetDlgItem(kSlot1);
    CWnd* slot2 = GetDlgItem(kSlot2);
    // Mode 3 has two columns, so TC takes slot 1 and its caption is kCaption1; in the other modes
    // TC belongs to slot 2.
    if (m_mode == 3) {
        AddGauge(kTcGauge, 194, 10, 170, 800, slot1);
    } else {
        AddGauge(kChamber1Gauge, 195, 5, 175, 2000, slot1);
        AddGauge(kPocGauge, 266, 5, 175, 9500, slot1);
        if (m_mode == 1) {
            AddGauge(kChamber2Gauge, 195, 5, 175, 2000, slot2);
            if (m_solids)
                AddGauge(kSolidsGauge, 234, 5, 175, 10000, slot2);
        } else {
            if (m_solids)
                AddGauge(kSolidsGauge, 234, 5, 175, 10000, slot2);
            AddGauge(kChamber2Gauge, 215, 5, 175, 3000, slot2);
        }
        // The TC value is entered less 500, so this scale of 5000 runs from 500 to 1000: a reading
        // of 680 becomes (680 - 500) * 10 = 1800.
        AddGauge(kTcGauge, 194, 3, 176, 5000, slot2);
        ShowControl(*this, kSlot2, false);
    }
    ShowControl(*this, kSlot1, false);
    CWnd* slot3 = GetDlgItem(kSlot3);
    AddGauge(kPressureGauge, 193, 5, 175, 400, slot3);
    AddGauge(kFlowGauge, 265, 5, 175, 10000, slot3);
    ShowControl(*this, kSlot3, false);
}

void CMonitorProgressDlg::LayoutGauges() {
    const CRect area = ClientRectOf(*this, kGaugeArea);
    const CRect placeholder = ClientRectOf(*this, kSlot1);
    const int w = placeholder.Width(), h = placeholder.Height();
    const int hc = ClientRectOf(*this, kCaption1).Height();
    const int top = area.top + 12;
    const auto place = [&](UINT id, int left) {
        if (CGaugeCtrl* gauge = GetGauge(id); gauge != nullptr) {
            gauge->MoveWindow(left, top, w, h);
            gauge->SetCenter(w / 2, h - 17);
            gauge->SetValue(0);
        }
    };
    // A caption spans its gauge and the gaps on both sides: the widest
    // readings ("Solids Temp:1000 ºC") need more than the gauge's width.
    const auto caption = [&](UINT id, int left, int gap) {
        if (CWnd* control = GetDlgItem(static_cast<int>(id)); control != nullptr)
            control->MoveWindow(left - gap, top + h, w + 2 * gap, hc);
    };
    if (m_mode == 3) {
        // Each of the two columns has a gap on both sides, four in all. With an area 500 wide and
        // w = 120 the gap is 65, and the gauges start 65 and 315 from the area's left edge.
        const int gap = (area.Width() - 2 * w) / 4;
        const int left1 = area.left + gap, left3 = area.left + w + 3 * gap;
        place(kTcGauge, left1);
        place(kPressureGauge, left3);
        place(kFlowGauge, left3);
        caption(kCaption1, left1, gap);
        caption(kCaption3, left3, gap);
        ShowControl(*this, kSlot2, false);
        ShowControl(*this, kCaption2, false);
        ShowGauge(kTcGauge, true);
        ShowGauge(kPressureGauge, true);
        return;
    }
    // Six gaps for three columns: an area 600 wide with w = 120 gives a gap of 40 and gauges at
    // 40, 240 and 440. Each caption is then 200 wide, and neighbours meet without overlapping.
    const int gap = (area.Width() - 3 * w) / 6;
    const int left1 = area.left + gap, left2 = left1 + w + 2 * gap, left3 = left2 + w + 2 * gap;
    for (const UINT id : {kChamber1Gauge, kPocGauge})
        place(id, left1);
    for (const UINT id : {kChamber2Gauge, kTcGauge, kSolidsGauge})
        place(id, left2);
    for (const UINT id : {kPressureGauge, kFlowGauge})
        place(id, left3);
    for (const auto& [id, left] :
         {std::pair{kCaption1, left1}, std::pair{kCaption2, left2}, std::pair{kCaption3, left3}})
        caption(id, left, gap);
    ShowGauge(kChamber1Gauge, true);
    ShowGauge(m_mode == 1 ? kChamber2Gauge : kTcGauge, true);
    ShowGauge(kPressureGauge, true);
}

void CMonitorProgressDlg::ShowGauge(UINT id, bool show) {
    if (CGaugeCtrl* gauge = GetGauge(id); gauge != nullptr)
        gauge->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Reads the gauge's own style bit, not IsWindowVisible, so the answer does not depend on whether
// the page itself is showing.
bool CMonitorProgressDlg::IsShown(UINT id) const {
    const CGaugeCtrl* gauge = GetGauge(id);
    return gauge != nullptr && (gauge->GetStyle() & WS_VISIBLE) != 0;
}

void CMonitorProgressDlg::SetGaugeValue(UINT id, double value) {
    if (CGaugeCtrl* gauge = GetGauge(id); gauge != nullptr)
        gauge->SetValue(WholeReading(value));
}

// The first life-line update calls this before UpdateTemperatures, so the caption written here may
// still hold the initial -1; UpdateGaugeCaptions corrects it at the end of the same update.
void CMonitorProgressDlg::ShowSolidsGauge() {
    if (GetGauge(kSolidsGauge) == nullptr)
        return;
    ShowGauge(m_mode == 1 ? kChamber2Gauge : kTcGauge, false);
    ShowGauge(kSolidsGauge, true);
    SetDlgItemText(kCaption2, Caption(kSolidsCaption, m_solidsTemp));
}

// A tap hides the tapped gauge, shows the next one of its slot and writes the caption from the
// kept reading, without waiting for a packet. In mode 2, slot 2 goes from chamber 2 to TC, then
// between TC and solids if that module is installed, or else back to chamber 2 if the nitrogen
// module is in use. In mode 1 it alternates between chamber 2 and solids.
void CMonitorProgressDlg::OnGaugeTapped(UINT id) {
    const bool mode12 = m_mode == 1 || m_mode == 2;
    const auto swap = [&](UINT hide, UINT show, UINT captionId, const CString& caption) {
        ShowGauge(hide, false);
        ShowGauge(show, true);
        SetDlgItemText(static_cast<int>(captionId), caption);
    };
    const BOOL tnbInUse = GetGlobalStatus().GetUseTNbModule();
    switch (id) {
    case kChamber1Gauge:
        if (mode12)
            swap(kChamber1Gauge, kPocGauge, kCaption1, Caption(kPocCaption, m_poc));
        break;
    case kPocGauge:
        if (mode12)
            swap(kPocGauge, kChamber1Gauge, kCaption1, Chamber1Caption());
        break;
    case kChamber2Gauge:
        if (m_mode == 2)
            swap(kChamber2Gauge, kTcGauge, kCaption2, Caption(kTcCaption, m_tc));
        else if (m_mode == 1 && m_solids)
            swap(kChamber2Gauge, kSolidsGauge, kCaption2, Caption(kSolidsCaption, m_solidsTemp));
        break;
    case kTcGauge:
        if (m_mode == 2 && m_solids)
            swap(kTcGauge, kSolidsGauge, kCaption2, Caption(kSolidsCaption, m_solidsTemp));
        else if (m_mode == 2 && tnbInUse)
            swap(kTcGauge, kChamber2Gauge, kCaption2, Caption(kNoxCaption, m_chamber2));
        break;
    case kSolidsGauge:
        if (m_mode == 2)
            swap(kSolidsGauge, kTcGauge, kCaption2, Caption(kTcCaption, m_tc));
        else if (m_mode == 1)
            swap(kSolidsGauge, kChamber2Gauge, kCaption2, Caption(kCmb2Caption, m_chamber2));
        break;
    case kPressureGauge:
        // Flow is offered only while EFC is enabled; the way back below has no condition, because
        // UpdateReadings uses it when EFC goes off.
        if (m_efcEnabled)
            swap(kPressureGauge, kFlowGauge, kCaption3, FlowCaption());
        break;
    case kFlowGauge:
        swap(kFlowGauge, kPressureGauge, kCaption3, PressureCaption());
        break;
    default:
        break;
    }
}

void CMonitorProgressDlg::UpdateReadings(const CTOCStatusStruct& status) {
    if (const BOOL enabled = status.GetEFCEnableStatus() != 0 ? TRUE : FALSE; enabled != m_efcEnabled) {
        m_efcEnabled = enabled;
        // Acts as a tap on the flow gauge, so that slot 3 does not stay on a quantity that can no
        // longer be chosen. If pressure already shows, this only rewrites its caption.
        if (!enabled)
            OnGaugeTapped(kFlowGauge);
    }
    if (const float pressure = status.GetEPC(); pressure != m_pressure) {
        m_pressure = pressure;
        SetGaugeValue(kPressureGauge, pressure * 10.0);
    }
    if (const float flow = status.GetEFC(); flow != m_flow) {
        m_flow = flow;
        SetGaugeValue(kFlowGauge, flow * 10.0);
    }
}

void CMonitorProgressDlg::UpdateTemperatures(const CTOCStatusStruct& status) {
    // Moves the needle only when the reading changed, but follows hidden gauges as well, so that a
    // tap shows the current value at once.
    const auto follow = [this](float& last, float reading, UINT gauge, double offset) {
        if (reading == last)
            return;
        last = reading;
        SetGaugeValue(gauge, (reading - offset) * 10.0);
    };
    if (m_mode == 1 || m_mode == 2) {
        follow(m_chamber2, status.GetTmpForChamber2(), kChamber2Gauge, 0);
        follow(m_poc, status.GetTmpForPOC(), kPocGauge, 0);
        follow(m_chamber1, status.GetTmpForChamber1(), kChamber1Gauge, 0);
        follow(m_tc, status.GetTmpForTC(), kTcGauge, 500);
        if (m_solids)
            follow(m_solidsTemp, static_cast<float>(status.GetSolidsModuleTCTemp()), kSolidsGauge, 0);
    } else if (m_mode == 3) {
        follow(m_tc, status.GetTmpForTC(), kTcGauge, 500);
    }
}

// The format must take exactly one int, since CString::Format cannot check the argument's type.
CString CMonitorProgressDlg::Caption(UINT format, float reading) {
    CString text;
    text.Format(Text(format).GetString(), WholeReading(reading));
    return text;
}

CString CMonitorProgressDlg::Chamber1Caption() const {
    return Caption(m_mode == 1 ? kCmb1Caption : kTicCaption, m_chamber1);
}

CString CMonitorProgressDlg::Chamber2Caption() const {
    return Caption(m_mode == 1 ? kCmb2Caption : kNoxCaption, m_chamber2);
}

CString CMonitorProgressDlg::PressureCaption() const {
    if (NotAvailable(m_pressure))
        return Text(kPressureNa);
    CString text;
    text.Format(Text(kPressureCaption).GetString(), static_cast<double>(m_pressure));
    return text;
}

CString CMonitorProgressDlg::FlowCaption() const {
    return NotAvailable(m_flow) ? Text(kFlowNa) : Caption(kFlowCaption, m_flow);
}

// Compares with the text in the control rather than a kept copy, because OnGaugeTapped and
// ShowSolidsGauge write the captions directly.
void CMonitorProgressDlg::UpdateGaugeCaptions() {
    const auto write = [this](UINT id, const CString& text) {
        CString shown;
        GetDlgItemText(static_cast<int>(id), shown);
        if (shown != text)
            SetDlgItemText(static_cast<int>(id), text);
    };
    if (m_mode == 1 || m_mode == 2) {
        if (IsShown(kPocGauge))
            write(kCaption1, Caption(kPocCaption, m_poc));
        if (IsShown(kChamber1Gauge))
            write(kCaption1, Chamber1Caption());
        if (m_solids && IsShown(kSolidsGauge))
            write(kCaption2, Caption(kSolidsCaption, m_solidsTemp));
        if (IsShown(kChamber2Gauge)) {
            // Covers the nitrogen module going out of use while its gauge shows. TC is made
            // visible here and tested after this, so the same pass writes its caption.
            if (m_mode == 2 && !GetGlobalStatus().GetUseTNbModule()) {
                // The NOx zone means nothing without the nitrogen module.
                ShowGauge(kChamber2Gauge, false);
                ShowGauge(kTcGauge, true);
            } else {
                write(kCaption2, Chamber2Caption());
            }
        }
        if (IsShown(kTcGauge))
            write(kCaption2, Caption(kTcCaption, m_tc));
    } else if (m_mode == 3 && IsShown(kTcGauge)) {
        write(kCaption1, Caption(kTcCaption, m_tc));
    }
    if (IsShown(kFlowGauge))
        write(kCaption3, FlowCaption());
    if (IsShown(kPressureGauge))
        write(kCaption3, PressureCaption());
}
