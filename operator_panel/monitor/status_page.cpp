// The Status page's life-line update, its status buttons and its labels.
#include "operator_panel/monitor/status_page.h"

#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/draw/dc.h"
#include "platform/ui/message_box.h"

namespace {

using panel_text::Text;

enum : UINT {
    kSampleNow = 1012,
    kSamples = 1025,
    kReplicateNow = 1020,
    kReplicates = 1027,
    kStateLeft = 1008,
    kStateWhole = 1009,
    kReplicateLeft = 1021,
    kSampleLeft = 1022,
    kSampleWhole = 1028,
    kReplicateWhole = 1034,
    kStateMessage = 1015,
    kChamberOf1 = 1046,
    kChamberOf2 = 1047,
    kButton1Sample = 1048,
    kButton2Sample = 1049,
    kButton1Replicate = 1050,
    kButton2Replicate = 1051,
    kButton1Message = 1052,
    kButton2Message = 1054,
    kButton1Picture = 1059,
    kButton2Picture = 1060,
    kSchematicPlace = 1145,
    kStateBar = 1003,
    kReplicateBar = 1005,
    kSampleBar = 1004,
    kSampleTimeBar = 1006,
    kReplicateTimeBar = 1007,
};

constexpr UINT kValueLabels[] = {kStateLeft,        kSampleNow,      kReplicateNow,  kReplicates,
                                 kSamples,          kReplicateLeft,  kSampleLeft,    kSampleWhole,
                                 kReplicateWhole,   kStateMessage,   kStateWhole,    kChamberOf1,
                                 kChamberOf2,       kButton1Sample,  kButton2Sample, kButton1Replicate,
                                 kButton2Replicate, kButton1Message, kButton2Message};
constexpr UINT kBars[] = {kStateBar, kReplicateBar, kSampleBar, kSampleTimeBar, kReplicateTimeBar};
// Every picture PicturesOf can return has to be listed here, since OnInitDialog loads only these.
constexpr UINT kButtonBitmaps[] = {183, 184, 185, 186, 187, 188, 190, 191};
constexpr UINT kStateMessageCaption = 57753;
// kMessageBack must equal the colour of m_messageBrush: the brush fills the control, and this
// colour lies behind the letters.
constexpr COLORREF kMessageText = 0x00FFFF, kMessageBack = 0x846300;

// Which status button is selected and which machines and pictures the
// buttons show, as last computed, for the whole panel.
struct StatusButtonState {
    int selected = 0;
    int activeButton = 0;
    int tapped = -1;
    StateMachineID active = SM_NONE;
    StateMachineID button2 = SM_NONE;
    int button2Kind = 0;
    StateMachineID button1 = SM_NONE;
    int button1Kind = 0;
};
StatusButtonState g_buttons;

// The two values each bar last showed (range end, position), and whether the
// next update is the first.
struct BarValues {
    // -2 differs from a count or time of 0, so a first value of 0 is still written.
    long long whole = -2;
    long long now = -2;
};
std::map<UINT, BarValues> g_barValues;
bool g_firstUpdate = true;

// The selected and unselected picture of a button's kind.
std::pair<UINT, UINT> PicturesOf(int kind) {
    switch (kind) {
    case 0:
        return {187, 188};
    case 1:
        return {183, 184};
    case 2:
        return {185, 186};
    case 3:
        return {190, 191};
    default:
        return {183, 183};
    }
}

CString NumberText(int value) {
    CString text;
    text.Format(_T("%d"), value);
    return text;
}

} // namespace

// The range covers the gauge ids from 40000 to 40006, and OnGaugeTapped gets the tapped id; a new
// gauge needs an id inside the range.
BEGIN_MESSAGE_MAP(CMonitorProgressDlg, CGreyPage)
ON_WM_CTLCOLOR()
ON_COMMAND_RANGE(kChamber1Gauge, kSolidsGauge, OnGaugeTapped)
ON_STN_CLICKED(kStateMessage, OnStateMessageClicked)
ON_STN_CLICKED(kButton1Picture, OnStatusButton1)
ON_STN_CLICKED(kButton2Picture, OnStatusButton2)
END_MESSAGE_MAP()

CMonitorProgressDlg::CMonitorProgressDlg() : CGreyPage(IDD) {
    // Forgets the bindings but keeps `selected` and `activeButton`, so the earlier selection
    // stands when the page is created again. The first packet that brings a different binding
    // counts as a change and puts pictures on the new page's buttons.
    g_buttons.tapped = -1;
    g_buttons.active = SM_NONE;
    g_buttons.button2 = SM_NONE;
    g_buttons.button2Kind = 0;
    g_buttons.button1 = SM_NONE;
    g_buttons.button1Kind = 0;
}

void CMonitorProgressDlg::ResetProcessState() {
    g_buttons = StatusButtonState();
    g_barValues.clear();
    g_firstUpdate = true;
}

int CMonitorProgressDlg::SelectedStateMachine() {
    return g_buttons.selected == 2 ? g_buttons.button2 : g_buttons.button1;
}

void CMonitorProgressDlg::SetSelectedStateMachine(int id) {
    g_buttons.tapped = id == g_buttons.button2 && id != g_buttons.button1 ? 2 : 1;
    SelectStatusButton(true);
}

void CMonitorProgressDlg::DoDataExchange(CDataExchange* dx) {
    CGreyPage::DoDataExchange(dx);
    // A map's entries keep their address when others are added, so the controls and texts bound
    // here stay valid. The bars are attached by this exchange and must not be used before it.
    for (const UINT id : kBars)
        DDX_Control(dx, static_cast<int>(id), m_bars[id]);
    for (const UINT id : kValueLabels) {
        CString& text = m_labels[id];
        DDX_Text(dx, static_cast<int>(id), text);
    }
}

BOOL CMonitorProgressDlg::OnInitDialog() {
    CGreyPage::OnInitDialog();
    // Read once: the gauges, their slots and the first furnace picture depend on these two, so
    // they come before all of that, and this page does not follow a later change.
    m_mode = GetDeviceOxidationMode();
    m_solids = IsSolidsModuleInstalled();
    for (const UINT id : kButtonBitmaps)
        m_buttonBitmaps[id].LoadBitmap(id);
    CRect place;
    if (CWnd* placeholder = GetDlgItem(kSchematicPlace); placeholder != nullptr) {
        placeholder->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    m_schematic.Create(place, this, kSchematicPlace);
    CStateImage first;
    first.SetImageEFC(CStateImage::EFC_NOT_PRESENT);
    first.SetImageIntro(CStateImage::INTRO_BLANK);
    first.SetImageSyringe(CStateImage::SYRINGE_DISPENSED_NO_FLOW);
    first.SetImageChamber(CStateImage::CHAMBER_DEFAULT);
    first.SetImageNDIR(CStateImage::NDIR_DEFAULT);
    first.SetImageTNb(CStateImage::TNB_NOT_PRESENT);
    first.SetImageFurnace(m_mode == 1 ? CStateImage::FURNACE_NOT_PRESENT : CStateImage::FURNACE_DEFAULT);
    m_schematic.SetStateImage(first);
    // Raised above the placeholder, which has the same rectangle and stays on the page.
    m_schematic.SetWindowPos(&CWnd::wndTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    for (const UINT id : kBars) {
        m_bars[id].SetRange32(0, 0);
        m_bars[id].SetPos(0);
    }
    // LayoutGauges skips a gauge that does not exist, so creating them has to come first.
    CreateGauges();
    LayoutGauges();
    return TRUE;
}

// Windows paints with the returned brush after this call has ended, so the brushes returned must
// outlive it; a local one would not.
HBRUSH CMonitorProgressDlg::OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
    if (kind != CTLCOLOR_STATIC)
        return CGreyPage::OnCtlColor(dc, window, kind);
    if (window != nullptr && window->GetDlgCtrlID() == static_cast<int>(kStateMessage)) {
        dc->SetTextColor(kMessageText);
        dc->SetBkMode(OPAQUE);
        dc->SetBkColor(kMessageBack);
        return m_messageBrush;
    }
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(0x000000);
    return m_brush;
}

// Compares with the last text written, so a packet that changes nothing sets no text. A label
// written by other means must update m_labels too, as the chamber labels do, or the comparison
// goes wrong.
void CMonitorProgressDlg::SetLabel(UINT id, const CString& text) {
    CString& last = m_labels[id];
    if (last == text)
        return;
    last = text;
    SetDlgItemText(static_cast<int>(id), text);
}

void CMonitorProgressDlg::SetNumber(UINT id, int value) {
    SetLabel(id, NumberText(value));
}

// Reads the global status record; both parameters are ignored. Order matters: the buttons are
// bound and selected first, since the rows and the selected machine come from them, and the gauge
// captions come last, since they print readings that UpdateReadings and UpdateTemperatures have
// just kept.
LRESULT CMonitorProgressDlg::OnLifeLineUpdate(WPARAM, LPARAM) {
    if (GetSafeHwnd() == nullptr)
        return 0;
    const CTOCStatusStruct& status = GetGlobalStatus();
    // Once per process, slot 2 is switched to solids for these introductions or the CRDS module;
    // ShowSolidsGauge does nothing if that gauge was not created.
    if (g_firstUpdate) {
        const SampleIntro intro = status.GetSampleIntroInUse();
        if (intro == 6 || intro == 7 || status.GetWithCRDSModule() == 1)
            ShowSolidsGauge();
        g_firstUpdate = false;
    }
    UpdateStatusButtons(status);
    if (status.GetActiveStateMachineID() != SM_NONE) {
        // The chambers the machines use: written every time.
        for (const auto& [id, machine] :
             {std::pair{kChamberOf1, SM_FIRST}, std::pair{kChamberOf2, SM_SECOND}}) {
            m_labels[id] = NumberText(status.GetChamberUsedBySM(machine));
            SetDlgItemText(static_cast<int>(id), m_labels[id]);
        }
    }
    // Built after UpdateStatusButtons, so that each row has the machine its button is bound to
    // now. The references write straight into the page's last values.
    const struct {
        StateMachineID machine;
        UINT sample, replicate, message;
        int &lastSample, &lastReplicate;
    } rows[] = {
        {g_buttons.button1, kButton1Sample, kButton1Replicate, kButton1Message, m_button1Sample,
         m_button1Replicate},
        {g_buttons.button2, kButton2Sample, kButton2Replicate, kButton2Message, m_button2Sample,
         m_button2Replicate},
    };
    for (const auto& row : rows) {
        if (const int sample = status.GetCurSmpl(row.machine); sample != row.lastSample) {
            row.lastSample = sample;
            SetNumber(row.sample, sample);
        }
        if (const int replicate = status.GetCurRepl(row.machine); replicate != row.lastReplicate) {
            row.lastReplicate = replicate;
            SetNumber(row.replicate, replicate);
        }
    }
    for (const auto& row : rows)
        SetLabel(row.message, status.GetStateMsg(row.machine));
    UpdateReadings(status);
    const auto selected = static_cast<StateMachineID>(SelectedStateMachine());
    SetNumber(kReplicates, status.GetTotRepl(selected));
    // Has to precede kSampleNow, which copies this label when the active machine's sample is 999:
    // with 12 samples the page then reads 12, not 999.
    SetNumber(kSamples, status.GetTotSmpl());
    SetLabel(kReplicateLeft, status.GetTmRemainingForRepl(selected).FormatHMS());
    SetLabel(kReplicateWhole, status.GetTotTmForRepl(selected).FormatHMS());
    SetLabel(kSampleLeft, status.GetTmRemaningForSmpl(selected).FormatHMS());
    SetLabel(kSampleWhole, status.GetTotTmForSmpl(selected).FormatHMS());
    SetNumber(kReplicateNow, status.GetCurRepl(selected));
    // 999: the active machine is past its last sample.
    SetLabel(kSampleNow, status.GetCurSmpl(status.GetActiveStateMachineID()) == 999
                             ? m_labels[kSamples]
                             : NumberText(status.GetCurSmpl(selected)));
    SetLabel(kStateMessage, status.GetStateMsg(selected));
    UpdateTemperatures(status);
    SetLabel(kStateLeft, status.GetTmRemainingForSt(selected).FormatHMS());
    SetLabel(kStateWhole, status.GetTotTmForSt(selected).FormatHMS());
    UpdateBars(status, selected);
    m_schematic.SetStateImage(status.GetStateImageForStateMacine(selected));
    UpdateGaugeCaptions();
    return 0;
}

// A change in the kinds, bindings or active machine drops the operator's tap and selects the
// active machine's button again. While nothing changes, a tap stands.
void CMonitorProgressDlg::UpdateStatusButtons(const CTOCStatusStruct& status) {
    bool changed = false;
    const auto keep = [&changed](auto& stored, auto value) {
        if (stored != value) {
            stored = value;
            changed = true;
        }
    };
    keep(g_buttons.button1Kind, static_cast<int>(status.GetGUIStatusScreenButton1()));
    keep(g_buttons.button2Kind, static_cast<int>(status.GetGUIStatusScreenButton2()));
    keep(g_buttons.button1, status.GetGUIButton1SM());
    keep(g_buttons.button2, status.GetGUIButton2SM());
    keep(g_buttons.active, status.GetActiveStateMachineID());
    // Button 1 wins if both match, and is also the choice if neither does. With button 1 on
    // SM_FIRST, button 2 on SM_SECOND and SM_SECOND active, the result is 2.
    const int activeButton = g_buttons.active == g_buttons.button1   ? 1
                             : g_buttons.active == g_buttons.button2 ? 2
                                                                     : 1;
    // activeButton is compared as well because it starts at 0: on the first packet of a process
    // the other stored values may equal the new ones, and the pictures still need setting.
    if (changed || activeButton != g_buttons.activeButton) {
        g_buttons.activeButton = activeButton;
        SelectStatusButton(false);
    }
}

// Takes the tapped button or the active machine's one, makes it the selection and redraws both
// pictures. A value other than 2, such as the initial -1, counts as button 1.
void CMonitorProgressDlg::SelectStatusButton(bool byTap) {
    const int button = byTap ? g_buttons.tapped : g_buttons.activeButton;
    g_buttons.selected = button == 2 ? 2 : 1;
    const auto [selected1, plain1] = PicturesOf(g_buttons.button1Kind);
    const auto [selected2, plain2] = PicturesOf(g_buttons.button2Kind);
    const std::pair<UINT, UINT> shown[] = {{kButton1Picture, button == 2 ? plain1 : selected1},
                                           {kButton2Picture, button == 2 ? selected2 : plain2}};
    for (const auto& [control, bitmap] : shown) {
        if (auto* picture = static_cast<CStatic*>(GetDlgItem(static_cast<int>(control)));
            picture != nullptr) {
            // The control only refers to the bitmap, so m_buttonBitmaps has to keep it alive as
            // long as the page shows it.
            picture->SetBitmap(m_buttonBitmaps[bitmap]);
            picture->ShowWindow(SW_SHOW);
            picture->Invalidate(TRUE);
        }
    }
}

// The picture changes at once; labels, bars and schematic follow with the next life-line update,
// which reads the new selection.
void CMonitorProgressDlg::OnStatusButton1() {
    g_buttons.tapped = 1;
    SelectStatusButton(true);
}

void CMonitorProgressDlg::OnStatusButton2() {
    g_buttons.tapped = 2;
    SelectStatusButton(true);
}

// The count bars show the current number within the total and grow; the time bars show the seconds
// remaining and shrink. With 45 of 180 seconds left the range is 0 to 180 and the position 45.
void CMonitorProgressDlg::UpdateBars(const CTOCStatusStruct& status, StateMachineID selected) {
    const struct {
        UINT bar;
        long long whole, now;
    } bars[] = {
        {kReplicateBar, status.GetTotRepl(selected), status.GetCurRepl(selected)},
        {kReplicateTimeBar, status.GetTotTmForRepl(selected).GetTotalSeconds(),
         status.GetTmRemainingForRepl(selected).GetTotalSeconds()},
        {kSampleBar, status.GetTotSmpl(), status.GetCurSmpl(selected)},
        {kSampleTimeBar, status.GetTotTmForSmpl(selected).GetTotalSeconds(),
         status.GetTmRemaningForSmpl(selected).GetTotalSeconds()},
        {kStateBar, status.GetTotTmForSt(selected).GetTotalSeconds(),
         status.GetTmRemainingForSt(selected).GetTotalSeconds()},
    };
    for (const auto& bar : bars) {
        BarValues& last = g_barValues[bar.bar];
        if (last.whole == bar.whole && last.now == bar.now)
            continue;
        last = {bar.whole, bar.now};
        m_bars[bar.bar].SetRange32(0, static_cast<int>(bar.whole));
        m_bars[bar.bar].SetPos(static_cast<int>(bar.now));
    }
}

void CMonitorProgressDlg::OnStateMessageClicked() {
    const auto selected = static_cast<StateMachineID>(SelectedStateMachine());
    const CTOCStatusStruct& status = GetGlobalStatus();
    // A copy, so the text stays the same while the modal box is open and further packets arrive.
    const CString detail = status.GetDtldStateMessage(selected);
    if (detail.IsEmpty())
        return;
    UINT type = MB_ICONINFORMATION;
    // Types 1 to 3 choose the icon and keep the box on top of other windows; any other type gives
    // a plain information box.
    switch (status.GetStateMsgType(selected)) {
    case 1:
        type = MB_ICONEXCLAMATION | MB_TOPMOST;
        break;
    case 2:
        type = MB_ICONSTOP | MB_TOPMOST;
        break;
    case 3:
        type = MB_ICONINFORMATION | MB_TOPMOST;
        break;
    default:
        break;
    }
    MessageBox(detail, Text(kStateMessageCaption), type);
}
