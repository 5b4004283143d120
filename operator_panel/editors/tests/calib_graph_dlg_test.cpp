// The editor's calibration graph dialog: it draws the record with the
// method's type, and without a method shows the graph's empty axes.
#include "operator_panel/editors/calibration/calib_graph_dlg.h"
#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/test_support/calib_records.h"
#include "operator_panel/test_support/modal_run.h"
#include "operator_panel/widgets/units/display_units.h"
#include "shared_types/records/method.h"

namespace calib_graph_dlg_test {

using panel_testing::MakeCalibRecord;
using panel_testing::PanelDriver;

// Runs the real dialog modally over a hand-made record and compares what its graph holds
// afterwards. Show builds a fresh dialog per call, so a run without a method inherits nothing from
// the run before. The fixture pins the display units before any dialog opens and undoes its set-up
// in reverse order, with the base fixture first up and last down.
class CalibGraphDlgTest : public panel_testing::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        SetDisplayUnits(FALSE, FALSE);
        ConnectLink();
    }
    void TearDown() override {
        EndBusyDialog();
        DisconnectLink();
        ResetDisplayUnits();
        PanelFixture::TearDown();
    }
    // The dialog shown and closed with its Close button; what its graph held.
    CalibGraphData Show(TOCMthCalibAnaStruct* record, TOCMethodStruct* method, double& xMaximum) {
        CEditorMethodCalibGraphDlg dialog(record);
        dialog.SetMethod(method);
        panel_testing::RunModal<CEditorMethodCalibGraphDlg>(
            dialog, [&](PanelDriver& panel, CEditorMethodCalibGraphDlg& shown) {
                // The click waits until the busy window is gone, so the dialog is closed after its
                // loading has ended, not during it.
                ASSERT_TRUE(panel.WaitUntil([] { return !IsBusyDialogShown(); }));
                panel.Click(&shown, IDCANCEL);
            });
        // Read after the modal run, while the dialog object still exists; the data leaves by value
        // because the dialog ends with this function.
        xMaximum = dialog.GetGraph().GetXMaximum();
        return dialog.GetGraph().GetData();
    }
};

TEST_F(CalibGraphDlgTest, DrawsTheRecordWithTheMethodsTypeOrEmptyAxesWithout) {
    auto record = MakeCalibRecord({{0, 0, {50}}, {1, 0.5, {4000, -4100}}, {2, 1.5, {12000}}}, true);
    TOCMethodStruct method;
    method.amActive = static_cast<AnalysisMode>(28); // a solids mode: masses
    double xMaximum = 0;
    EXPECT_EQ(Show(record.get(), &method, xMaximum).standards.size(), 3u);
    // The largest standard value, 1.5, ends the axis; without a method it ends at 1.0.
    EXPECT_EQ(xMaximum, 1.5);
    EXPECT_TRUE(Show(record.get(), nullptr, xMaximum).standards.empty()) << "no method: empty axes";
    EXPECT_EQ(xMaximum, 1.0);
    auto excluded = MakeCalibRecord({{1, 1000, {-900, -950}}});
    EXPECT_TRUE(Show(excluded.get(), &method, xMaximum).standards.empty()) << "all excluded: nothing plotted";
    EXPECT_TRUE(BoxTexts().empty());
}

} // namespace calib_graph_dlg_test
