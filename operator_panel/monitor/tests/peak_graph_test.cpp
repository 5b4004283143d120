// The peak graph viewer: its kind boxes follow the traces it is handed
// (also while open), a box toggles its kind in the plot, and the boxes of
// kinds the instrument lacks are hidden.
#include "operator_panel/monitor/peak_graph_dlg.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/widgets/tests/widgets_test_support.h"
#include "platform/ui/controls.h"
#include "shared_types/records/enums.h"

#include <vector>

namespace {

// Hands lists of made-up traces to the viewer and checks its five kind boxes, the mask of shown
// kinds and the plot's axes. Open() creates the window, Boxes() reads the states and Toggle()
// plays a user's click. Traces may be set before or after opening, but the oxidation mode, a
// process-wide setting, is set before the window is created. The box ids run without a gap from
// kTic to kTnb, which Boxes() relies on.
constexpr UINT kTic = 1028, kToc = 1029, kTnb = 1032;

// The kind is a bit that can be combined with others in a mask. sampleCount has to agree with the
// number of samples listed.
ReplicatePeakTrace Trace(int kind, bool loaded = true) {
    ReplicatePeakTrace trace;
    trace.kind = kind;
    trace.loaded = loaded;
    trace.sampleCount = 3;
    trace.samples = {10, 50, 20};
    return trace;
}

class PeakGraphTest : public widgets_test::OwnerWindowTest {
protected:
    void TearDown() override {
        if (m_viewer.GetSafeHwnd() != nullptr)
            m_viewer.DestroyWindow();
        // Resets the global mode so that the next test does not inherit it.
        SetDeviceOxidationMode(0);
        // The viewer's busy window has a thread of its own.
        EndBusyDialog();
        widgets_test::OwnerWindowTest::TearDown();
    }
    void Open() { ASSERT_TRUE(m_viewer.Create(CMonitorPeakGraphDlg::IDD, &m_owner)); }
    // Enabled and checked state of the five boxes, 2 for both, 1 enabled only.
    std::vector<int> Boxes() {
        std::vector<int> states;
        for (UINT id = kTic; id <= kTnb; ++id) {
            auto* box = static_cast<CButton*>(m_viewer.GetDlgItem(id));
            states.push_back((box->IsWindowEnabled() ? 1 : 0) + (box->GetCheck() == BST_CHECKED ? 1 : 0));
        }
        return states;
    }
    // SetCheck() changes the mark without notifying the parent, so the click message is sent
    // separately; without it the viewer would not learn of the change.
    void Toggle(UINT id, int check) {
        auto* box = static_cast<CButton*>(m_viewer.GetDlgItem(id));
        box->SetCheck(check);
        m_viewer.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                             reinterpret_cast<LPARAM>(box->GetSafeHwnd()));
    }

    CMonitorPeakGraphDlg m_viewer;
};

// Two TOC traces share one box, and the TIC trace, not loaded, leaves its box disabled.
TEST_F(PeakGraphTest, OnlyTheKindsOfTheLoadedTracesAreOffered) {
    const ReplicatePeakTraces traces{Trace(kPeakToc), Trace(kPeakToc), Trace(kPeakTic, false)};
    m_viewer.SetTraces(&traces);
    Open();
    EXPECT_EQ(Boxes(), (std::vector<int>{0, 2, 0, 0, 0}));
    EXPECT_EQ(m_viewer.GetShownKinds(), kPeakToc);
    Toggle(kToc, BST_UNCHECKED);
    EXPECT_EQ(m_viewer.GetShownKinds(), 0);
    // Mask 0 stands for no kind, so the expected axes come from the same function the loaded case
    // uses.
    EXPECT_EQ(m_viewer.GetPlot().GetAxes(), ComputePeakAxes(traces, 0)) << "the empty axes";
    Toggle(kToc, BST_CHECKED);
    EXPECT_EQ(m_viewer.GetShownKinds(), kPeakToc);
    EXPECT_EQ(m_viewer.GetPlot().GetAxes(), ComputePeakAxes(traces, kPeakToc));
}

TEST_F(PeakGraphTest, NewTracesWhileOpenShowAllTheirKinds) {
    Open();
    EXPECT_EQ(Boxes(), (std::vector<int>{0, 0, 0, 0, 0})) << "no list: five disabled boxes";
    const ReplicatePeakTraces traces{Trace(kPeakTic), Trace(kPeakTc), Trace(kPeakTnb)};
    // No reopening or refresh follows: setting the traces must itself update the boxes.
    m_viewer.SetTraces(&traces);
    EXPECT_EQ(Boxes(), (std::vector<int>{2, 0, 2, 0, 2}));
    EXPECT_EQ(m_viewer.GetShownKinds(), kPeakTic | kPeakTc | kPeakTnb);
}

// Visibility depends on the instrument's mode, while the mask follows the traces: TNb stays in it
// even where its box is hidden.
TEST_F(PeakGraphTest, BoxesOfKindsTheInstrumentLacksAreHiddenButTheirTracesDrawn) {
    const struct {
        int mode;
        std::vector<BOOL> visible; // POC, TNb
    } cases[] = {{OXIDATION_MODE_WET_CHEMISTRY, {TRUE, FALSE}},
                 {OXIDATION_MODE_COMBUSTION, {TRUE, TRUE}},
                 {OXIDATION_MODE_SOLIDS, {FALSE, FALSE}}};
    const ReplicatePeakTraces traces{Trace(kPeakTnb)};
    for (const auto& test : cases) {
        SetDeviceOxidationMode(test.mode);
        m_viewer.SetTraces(&traces);
        Open();
        const auto shown = [&](UINT id) {
            // Reads the control's own style bit, since IsWindowVisible() would also depend on its
            // parents.
            return (m_viewer.GetDlgItem(id)->GetStyle() & WS_VISIBLE) != 0 ? TRUE : FALSE;
        };
        EXPECT_EQ((std::vector<BOOL>{shown(kTnb - 1), shown(kTnb)}), test.visible) << test.mode;
        EXPECT_EQ(m_viewer.GetShownKinds(), kPeakTnb) << test.mode;
        // Closes the window so that the same viewer object can be created again under the next
        // mode.
        m_viewer.DestroyWindow();
    }
}

} // namespace
