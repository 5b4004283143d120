// The monitor's signal graph: the hour of history it keeps, the trace built
// from it in averaged points, the live points and the value box, the offset
// that must leave room for the attenuation, the detector switch of a
// combustion instrument, and the monitor's button that shows the page.
#include "operator_panel/monitor/monitor_dlg.h"
#include "operator_panel/monitor/signal_graph_dlg.h"
#include "operator_panel/monitor/signal_history.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/main_window.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "operator_panel/widgets/tests/widgets_test_support.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/enums.h"

#include <vector>

namespace {

using panel_testing::PanelDriver;

constexpr UINT kCO2Radio = 1252, kTNbRadio = 1253, kSpanList = 1081, kAttenuationList = 1082, kOffset = 1157;
constexpr UINT kValueBox = 1073, kShowGraph = 1003;

TEST(SignalHistory, HoldsTheLastHourWithIndexZeroTheOldest) {
    ResetSignalHistory();
    for (int i = 0; i < kSignalHistorySize + 5; ++i)
        AppendSignalHistory(static_cast<WORD>(i), static_cast<BYTE>(i % 5),
                            static_cast<WORD>(60000 + i % 100), 1);
    EXPECT_EQ(GetSignalHistoryCount(), kSignalHistorySize);
    WORD signal = 0;
    BYTE mode = 0;
    GetCO2SignalHistory(0, signal, mode);
    EXPECT_EQ(signal, 5);
    EXPECT_EQ(mode, 0);
    GetCO2SignalHistory(kSignalHistorySize - 1, signal, mode);
    EXPECT_EQ(signal, kSignalHistorySize + 4);
    GetTNbSignalHistory(0, signal, mode);
    EXPECT_EQ(signal, 60005);
    EXPECT_EQ(mode, 1);
    ResetSignalHistory();
    EXPECT_EQ(GetSignalHistoryCount(), 0);
}

// The page on its own, fed as the monitor feeds it.
class SignalGraphPageTest : public widgets_test::OwnerWindowTest {
protected:
    void SetUp() override {
        widgets_test::OwnerWindowTest::SetUp();
        panel_testing::ResetPanelState();
        platform::ui::SetMessageBoxScript([](const platform::ui::MessageBoxRecord& box) {
            return std::optional<int>(platform::ui::MessageBoxButtons(box.type).front());
        });
    }
    void TearDown() override {
        if (m_page.GetSafeHwnd() != nullptr)
            m_page.DestroyWindow();
        EndBusyDialog();
        platform::ui::SetMessageBoxScript(nullptr);
        panel_testing::ResetPanelState();
        widgets_test::OwnerWindowTest::TearDown();
    }
    void Open(int mode) {
        SetDeviceOxidationMode(mode);
        ASSERT_TRUE(m_page.CreateHidden(&m_owner));
        m_page.ShowGraph(SW_SHOW);
    }
    // One life-line packet: into the history and to the page, as the monitor does.
    void Packet(WORD co2, BYTE co2Mode, WORD tnb = 0, BYTE tnbMode = 0) {
        AppendSignalHistory(co2, co2Mode, tnb, tnbMode);
        m_page.OnLifeLineUpdate(co2Mode | (tnbMode << 8),
                                static_cast<LPARAM>(co2 | (static_cast<DWORD>(tnb) << 16)));
    }
    void Choose(UINT list, DWORD data) {
        auto* combo = static_cast<CComboBox*>(m_page.GetDlgItem(list));
        ComboSelectByData(*combo, data);
        m_page.SendMessage(WM_COMMAND, MAKEWPARAM(list, CBN_SELENDOK), 0);
    }
    CString Text(UINT id) {
        CString text;
        m_page.GetDlgItemText(id, text);
        return text;
    }
    CMonitorSignalGraphDlg m_page;
};

TEST_F(SignalGraphPageTest, TheTraceAveragesTheHistoryAndLivePointsFollowEveryFewPackets) {
    for (WORD signal : {10, 20, 30, 40, 50, 60, 70})
        AppendSignalHistory(signal, 2, 0, 0);
    Open(OXIDATION_MODE_WET_CHEMISTRY);
    EXPECT_FALSE(m_page.GetDlgItem(kCO2Radio)->IsWindowVisible()) << "wet chemistry shows CO2 only";
    auto* spans = static_cast<CComboBox*>(m_page.GetDlgItem(kSpanList));
    auto* attenuations = static_cast<CComboBox*>(m_page.GetDlgItem(kAttenuationList));
    ASSERT_EQ(spans->GetCount(), 4);
    ASSERT_EQ(attenuations->GetCount(), 10);
    EXPECT_EQ(ComboGetSelectedText(*spans), CString(_T("30  min.")));
    EXPECT_EQ(ComboGetSelectedText(*attenuations), CString(_T(" 4  = 10000")));
    EXPECT_EQ(m_page.GetSamplesPerPoint(), 6);

    // Ten minutes: two samples a point, so seven samples give three averages
    // of two and the last sample on its own.
    const int rebuilds = m_page.GetRebuildCount();
    Choose(kSpanList, 10);
    EXPECT_EQ(m_page.GetRebuildCount(), rebuilds + 1);
    EXPECT_EQ(m_page.GetSamplesPerPoint(), 2);
    EXPECT_EQ(m_page.GetGraph().GetLastValue(), 70.0);
    Choose(kSpanList, 10);
    EXPECT_EQ(m_page.GetRebuildCount(), rebuilds + 1) << "the same settings build nothing";

    // Live: the value box shows every packet, a point every second one.
    Packet(100, 2);
    EXPECT_EQ(Text(kValueBox), CString(_T("100")));
    EXPECT_EQ(m_page.GetGraph().GetLastValue(), 70.0);
    Packet(301, 2);
    EXPECT_EQ(Text(kValueBox), CString(_T("301")));
    EXPECT_EQ(m_page.GetGraph().GetLastValue(), 200.0);

    // Hidden, the page draws nothing; shown again, the history is drawn anew.
    m_page.SendMessage(WM_COMMAND, IDOK, 0);
    EXPECT_FALSE(m_page.IsWindowVisible());
    Packet(900, 2);
    EXPECT_EQ(Text(kValueBox), CString(_T("301")));
    m_page.ShowGraph(SW_SHOW);
    EXPECT_EQ(m_page.GetGraph().GetLastValue(), 600.0) << "the tenth sample with the ninth";
}

TEST_F(SignalGraphPageTest, TheOffsetLeavesRoomForTheAttenuation) {
    Open(OXIDATION_MODE_WET_CHEMISTRY);
    // A sum of exactly 100,000 is accepted.
    m_page.SetDlgItemText(kOffset, _T("90000"));
    m_page.SendMessage(WM_TIMER, 100, 0);
    EXPECT_TRUE(platform::ui::MessageBoxLog().empty());
    EXPECT_EQ(Text(kOffset), CString(_T("90000")));
    // A larger attenuation sets the offset to 0 without a word.
    Choose(kAttenuationList, 20000);
    EXPECT_EQ(Text(kOffset), CString(_T("0")));
    EXPECT_TRUE(platform::ui::MessageBoxLog().empty());
    // Typed, too large a sum is told two seconds after the last keystroke.
    m_page.SetDlgItemText(kOffset, _T("85000"));
    EXPECT_TRUE(platform::ui::MessageBoxLog().empty());
    m_page.SendMessage(WM_TIMER, 100, 0);
    ASSERT_EQ(platform::ui::MessageBoxLog().size(), 1u);
    EXPECT_EQ(
        platform::ui::MessageBoxLog()[0].text,
        CString(_T("[E.02.0187] Sum of Y-Axis Offset value and selected Y-Axis attenuation should be less ")
                _T("then 100000.")));
    EXPECT_EQ(platform::ui::MessageBoxLog()[0].type, static_cast<UINT>(MB_ICONSTOP | MB_TOPMOST));
    EXPECT_EQ(Text(kOffset), CString(_T("0")));
}

TEST_F(SignalGraphPageTest, InCombustionTheNitrogenSignalShowsWhileItsModuleIsInUse) {
    GetGlobalStatus().SetUseTNbModule(TRUE);
    Open(OXIDATION_MODE_COMBUSTION);
    EXPECT_TRUE(m_page.GetDlgItem(kTNbRadio)->IsWindowVisible());
    m_page.SendMessage(WM_COMMAND, MAKEWPARAM(kTNbRadio, BN_CLICKED), 0);
    EXPECT_EQ(m_page.GetDisplayedDetector(), CMonitorSignalGraphDlg::kTNb);
    Packet(500, 2, 777, 1);
    EXPECT_EQ(Text(kValueBox), CString(_T("777")));

    // Out of use: CO2 at the next packet, the TNb choice disabled; back in
    // use it is enabled again without switching back.
    GetGlobalStatus().SetUseTNbModule(FALSE);
    Packet(500, 2, 777, 1);
    EXPECT_EQ(m_page.GetDisplayedDetector(), CMonitorSignalGraphDlg::kCO2);
    EXPECT_EQ(Text(kValueBox), CString(_T("500")));
    EXPECT_FALSE(m_page.GetDlgItem(kTNbRadio)->IsWindowEnabled());
    GetGlobalStatus().SetUseTNbModule(TRUE);
    Packet(501, 2, 778, 1);
    EXPECT_TRUE(m_page.GetDlgItem(kTNbRadio)->IsWindowEnabled());
    EXPECT_EQ(m_page.GetDisplayedDetector(), CMonitorSignalGraphDlg::kCO2);
}

class SignalGraphButtonTest : public panel_testing::PanelFixture {};

TEST_F(SignalGraphButtonTest, TheMonitorsButtonShowsThePageWhichFollowsEveryPacket) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorDlg* monitor = main.GetMonitorPage();
        ASSERT_NE(monitor, nullptr);
        CMonitorSignalGraphDlg& page = monitor->GetSignalGraph();
        EXPECT_TRUE(panel.WaitUntil([] { return GetSignalHistoryCount() >= 2; })) << "recorded while hidden";
        panel.Click(monitor, kShowGraph);
        ASSERT_TRUE(panel.WaitUntil([&] { return page.IsWindowVisible() != FALSE; }));
        Device().ChangeStatus([](CTOCStatusStruct& status) { status.SetCO2DetectorSignal(4321); });
        EXPECT_TRUE(panel.WaitUntil([&] {
            CString text;
            page.GetDlgItemText(kValueBox, text);
            return text == _T("4321");
        }));
        panel.Click(&page, IDOK);
        EXPECT_TRUE(panel.WaitUntil([&] { return page.IsWindowVisible() == FALSE; }));
    });
}

} // namespace
