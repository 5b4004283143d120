// The monitor's Calibration page against the fake device: the active
// method of the selected chamber fetched at the first packet and again when
// its stamp or the chamber changes, its modes listed, the first shown as a
// curve and a grid of standards coloured by their excluded replicates, a
// failed fetch told once and retried, and the print request.
#include "operator_panel/monitor/monitor_dlg.h"
#include "operator_panel/shell/main_window.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/calib_records.h"
#include "operator_panel/test_support/panel_fixture.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "platform/ui/testing/screen.h"

#include <QImage>

#include <memory>
#include <mutex>
#include <vector>

namespace calibration_page_test {

using panel_testing::MakeCalibRecord;
using panel_testing::PanelDriver;
using panel_testing::Reply;

// Stored methods are built in memory, handed out by the fake device as replies to GetActvMethod,
// and what the page then draws is compared with literal texts, colours and counts. Method() and
// Calibration() make the record and MethodReply() wraps it; a test that needs a method registers
// the answer before RunLoggedIn() starts the panel, so the first fetch already finds it. During
// the session the fixture's helpers read the controls through OnGui(), and the tests poll with
// WaitUntil() because the page fills some time after it appears. The constants are the page's
// control ids and the row colours it is expected to paint.
constexpr UINT kName = 1028, kModes = 1029, kPrint = 1185;
// COLORREF keeps red in its low byte, so 0x00FFFF is yellow, for a standard with some replicates
// excluded, and 0x0000FF is red, for one with all of them excluded. Grey is the reagent water row
// of a solids calibration.
constexpr COLORREF kWhite = 0xFFFFFF, kSome = 0x00FFFF, kAll = 0x0000FF, kGrey = 0xC5C5C5;

// A stored method (PPB) with calibrations of the given modes.
std::shared_ptr<TOCMethodStruct> Method(const CString& name, int analysisMode,
                                        std::vector<std::unique_ptr<TOCMthCalibAnaStruct>> calibrations) {
    auto method = std::make_shared<TOCMethodStruct>();
    method->strName = name;
    method->amActive = static_cast<AnalysisMode>(analysisMode);
    method->dSmplVolumePerRepl = 500.0;
    // release() ends the unique_ptr's ownership, so from here the method's list holds the raw
    // records. Their order matters: the page lists the modes in this order and selects the first.
    for (auto& calibration : calibrations)
        method->lstCalibAna.AddTail(calibration.release());
    return method;
}

// Completes a record from MakeCalibRecord() with its mode bit and the averages the page prints.
// The average takes in every replicate, excluded or not: {2000, -2600, 2100} is expected on the
// page as 2233, which is (2000 + 2600 + 2100) / 3, so the minus sign in the test data marks an
// exclusion and is not part of the area.
std::unique_ptr<TOCMthCalibAnaStruct> Calibration(int modeBit, std::unique_ptr<TOCMthCalibAnaStruct> record) {
    record->amaMode = static_cast<PrimaryAnalysisMode>(modeBit);
    // GetNext() returns the element and moves the position on, which is why neither loop has a
    // step expression.
    for (POSITION position = record->lstStandards.GetHeadPosition(); position != nullptr;) {
        TOCMthCalibAnaStd* standard = record->lstStandards.GetNext(position);
        double sum = 0;
        for (POSITION at = standard->lstReplicates.GetHeadPosition(); at != nullptr;)
            sum += standard->lstReplicates.GetNext(at)->dArea;
        // A standard without replicates gets 0 instead of a division by zero.
        standard->dAvgArea = standard->lstReplicates.IsEmpty() ? 0 : sum / standard->lstReplicates.GetCount();
        // A fixed figure, not derived from the areas; its third decimal lets the tests see the
        // rounding to 1.23.
        standard->RelStdDev = 1.234;
    }
    return record;
}

// The method travels with the reply even when `result` is an error code, so a test can send a
// failure that still carries a record. The payload is shared, not copied, and one method can serve
// several replies.
Reply MethodReply(const std::shared_ptr<TOCMethodStruct>& method, int result = 0) {
    Reply reply = Reply::Result(result);
    reply.payload = method;
    reply.payloadType = TOC_DT_METHOD;
    return reply;
}

// The readers below fill a local through a lambda that captures it by reference, so they rely on
// OnGui() returning only after the lambda has run.
class CalibrationPageTest : public panel_testing::PanelFixture {
protected:
    // Selects the tab on the GUI thread, then waits for the page's window; callers check the
    // result for null before using it.
    static CMonitorCalibrationDlg* ShowPage(PanelDriver& panel, COperatorPanelDlg& main) {
        panel.OnGui([&] { main.GetMonitorPage()->SelectPage(4); });
        return panel.WaitForWindow<CMonitorCalibrationDlg>();
    }
    static std::vector<CString> Row(PanelDriver& panel, CMonitorCalibrationDlg* page, short row) {
        std::vector<CString> texts;
        panel.OnGui([&] {
            for (short column = 0; column < 5; ++column)
                texts.push_back(page->GetGrid().GetItemTextEx(row, column));
        });
        return texts;
    }
    // The background of grid rows 1 to `rows`, read off the RSD column.
    static std::vector<COLORREF> RowColours(PanelDriver& panel, CMonitorCalibrationDlg* page, short rows) {
        std::vector<COLORREF> colours;
        panel.OnGui([&] {
            CGrid& grid = page->GetGrid();
            for (short row = 1; row <= rows; ++row) {
                // A row scrolled out of view has no pixels to read. Scrolling can move the rows,
                // so the rectangle and the picture are taken afresh for each row, after this call.
                grid.EnsureCellVisible(row, 4);
                short x = 0, y = 0, width = 0, height = 0;
                grid.GetCellRectangle(row, 4, &x, &y, &width, &height);
                const QImage shown = GrabWindow(*grid.GetGridWindow());
                const QRgb pixel = shown.pixel(x + 2, y + height / 2);
                // QRgb and COLORREF order their bytes differently, so the channels are repacked
                // before they are compared with the constants above.
                colours.push_back(RGB(qRed(pixel), qGreen(pixel), qBlue(pixel)));
            }
        });
        return colours;
    }
    // Returns the texts in list order, so comparisons also check the order of the modes.
    static std::vector<CString> Modes(PanelDriver& panel, CMonitorCalibrationDlg* page) {
        std::vector<CString> modes;
        panel.OnGui([&] {
            auto* list = static_cast<CComboBox*>(page->GetDlgItem(kModes));
            for (int i = 0; i < list->GetCount(); ++i) {
                CString text;
                list->GetLBText(i, text);
                modes.push_back(text);
            }
        });
        return modes;
    }
    static CString Name(PanelDriver& panel, CMonitorCalibrationDlg* page) {
        CString name;
        panel.OnGui([&] { page->GetDlgItemText(kName, name); });
        return name;
    }
};

// Follows one calibration through the mode list, grid, row colours and graph, with two further
// calibrations there to test the mode list.
TEST_F(CalibrationPageTest, ShowsTheFirstModesStandardsAndCurve) {
    std::vector<std::unique_ptr<TOCMthCalibAnaStruct>> calibrations;
    // Each entry is a standard's number, its concentration in ppb and its areas. Standard 1 has
    // one replicate excluded and standard 5 all three; 16 and -1 are unusual numbers with an
    // included replicate, which matter for the plotted count below.
    calibrations.push_back(Calibration(2, MakeCalibRecord({{0, 0, {120, 130}},
                                                           {1, 2000, {2000, -2600, 2100}},
                                                           {5, 10000, {-9000, -9100, -9200}},
                                                           {16, 20000, {1}},
                                                           {-1, 20000, {1}}})));
    calibrations.push_back(Calibration(1, MakeCalibRecord({{1, 500, {400}}})));
    calibrations.push_back(Calibration(64, MakeCalibRecord({{1, 500, {400}}})));
    Device().Answer(_T("GetActvMethod"), MethodReply(Method(_T("NPOC Low"), 5, std::move(calibrations))));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorCalibrationDlg* page = ShowPage(panel, main);
        ASSERT_NE(page, nullptr);
        // The name shows before the chosen mode's rows are filled.
        ASSERT_TRUE(panel.WaitUntil(
            [&] { return Name(panel, page) == _T("NPOC Low") && !Row(panel, page, 1)[1].IsEmpty(); }));
        EXPECT_EQ(Modes(panel, page), (std::vector<CString>{_T("TOC"), _T("TIC")}))
            << "an unknown bit is skipped";
        // Mode bit 2 is selected because its calibration comes first in the method, although bit 1
        // is lower.
        EXPECT_EQ(page->GetSelectedMode(), 2u);
        EXPECT_EQ(Row(panel, page, 0), (std::vector<CString>{_T("Std#"), _T("Conc (PPM)"), _T("#Reps"),
                                                             _T("Avg.Area(Counts)"), _T("% RSD")}));
        // Standard 0 is labelled RW, and its area is (120 + 130) / 2 = 125.
        EXPECT_EQ(Row(panel, page, 1),
                  (std::vector<CString>{_T("RW"), _T("0.000"), _T("2"), _T("125"), _T("1.23")}));
        // 2000 ppb is shown as 2.000 PPM.
        EXPECT_EQ(Row(panel, page, 2),
                  (std::vector<CString>{_T("1"), _T("2.000"), _T("3"), _T("2233"), _T("1.23")}));
        // A standard's row is its number plus one, so the missing standard 2 leaves row 3 blank
        // instead of moving standard 5 up.
        EXPECT_EQ(Row(panel, page, 3), (std::vector<CString>{_T(""), _T(""), _T(""), _T(""), _T("")}));
        EXPECT_EQ(Row(panel, page, 6)[0], CString(_T("5"))) << "standard 5 in row 6";
        EXPECT_EQ(RowColours(panel, page, 6),
                  (std::vector<COLORREF>{kWhite, kSome, kWhite, kWhite, kWhite, kAll}));
        // The four are standards 0, 1, 16 and -1.
        EXPECT_EQ(page->GetGraph().GetData().standards.size(), 4u)
            << "every standard with an included replicate is plotted, the all-excluded one not";
        // Gives a surplus fetch time to arrive, without which the count of one below would prove
        // little.
        Settle(panel);
    });
    const auto requests = Device().RequestsOf(_T("GetActvMethod"));
    ASSERT_EQ(requests.size(), 1u) << "fetched once: stamp and chamber stayed";
    EXPECT_EQ(requests[0].m_strArg1, CString(_T("SM1")));
    EXPECT_TRUE(BoxTexts().empty());
}

// Mass 0.5 is expected as 0.500, so the division by 1000 applied to concentrations must not happen
// here.
TEST_F(CalibrationPageTest, ASolidsMethodShowsMassesWithAGreyReagentWaterRow) {
    std::vector<std::unique_ptr<TOCMthCalibAnaStruct>> calibrations;
    calibrations.push_back(Calibration(4, MakeCalibRecord({{0, 0, {40}}, {1, 0.5, {4000}}}, true)));
    Device().Answer(_T("GetActvMethod"), MethodReply(Method(_T("Soil"), 28, std::move(calibrations))));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorCalibrationDlg* page = ShowPage(panel, main);
        ASSERT_NE(page, nullptr);
        // The name shows before the chosen mode's rows are filled.
        ASSERT_TRUE(panel.WaitUntil(
            [&] { return Name(panel, page) == _T("Soil") && !Row(panel, page, 2)[1].IsEmpty(); }));
        EXPECT_EQ(Modes(panel, page), (std::vector<CString>{_T("Solids - TC")}));
        EXPECT_EQ(Row(panel, page, 0)[1], CString(_T("Mass (mgC)")));
        EXPECT_EQ(Row(panel, page, 2)[1], CString(_T("0.500")));
        EXPECT_EQ(RowColours(panel, page, 2), (std::vector<COLORREF>{kGrey, kWhite}));
    });
}

// The handler refuses calls 1 to 3 and answers call 4 with "no record"; the test then switches
// chamber and finally changes the stamp, expecting a fetch after each.
TEST_F(CalibrationPageTest, ANewStampOrTheOtherChamberReloadsAndAFailureIsToldOnce) {
    std::mutex lock;
    int calls = 0;
    const auto empty = Method(_T(""), 5, {});
    std::vector<std::unique_ptr<TOCMthCalibAnaStruct>> calibrations;
    calibrations.push_back(Calibration(2, MakeCalibRecord({{1, 1000, {900}}})));
    const auto second = Method(_T("Second"), 5, std::move(calibrations));
    Device().On(_T("GetActvMethod"), [&](const CTOCRequestPacket& request) -> std::optional<Reply> {
        // The handler may be called from a thread other than the test's, so the counter is
        // guarded.
        std::lock_guard held(lock);
        ++calls;
        if (request.m_strArg1 == _T("SM2"))
            return MethodReply(second);
        // The first chamber: refused by the device three times, then no
        // active method, which is no failure.
        Reply refused = MethodReply(empty, -5);
        refused.error = _T("Device refused");
        Reply none = MethodReply(empty, -15);
        none.error = _T("Could not find the record specified.");
        // Requests for SM2 have returned above, so this choice concerns the first chamber alone.
        return calls <= 3 ? refused : none;
    });
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorCalibrationDlg* page = ShowPage(panel, main);
        ASSERT_NE(page, nullptr);
        // Waiting for the fourth request shows that the page retries by itself: neither stamp nor
        // chamber has changed yet.
        ASSERT_TRUE(Device().WaitForRequests(_T("GetActvMethod"), 4));
        Settle(panel);
        EXPECT_EQ(Name(panel, page), CString(_T("--")));
        EXPECT_TRUE(Modes(panel, page).empty()) << "a method without calibrations";
        panel.OnGui([&] { main.GetMonitorPage()->SetSelectedStateMachine(2); });
        ASSERT_TRUE(panel.WaitUntil(
            [&] { return Name(panel, page) == _T("Second") && !Modes(panel, page).empty(); }));
        EXPECT_EQ(Modes(panel, page), (std::vector<CString>{_T("TOC")}));
        // WaitForRequests() is given a total, so the requests made so far are counted before the
        // stamp changes.
        const std::size_t before = Device().RequestsOf(_T("GetActvMethod")).size();
        Device().ChangeStatus([](CTOCStatusStruct& status) { status.SetActvMthChangeCnt(77); });
        ASSERT_TRUE(Device().WaitForRequests(_T("GetActvMethod"), before + 1));
        Settle(panel);
    });
    // One entry, its two literals joined by the compiler: three refusals give one box, and the -15
    // reply gives none.
    EXPECT_EQ(BoxTexts(),
              std::vector<CString>{_T("[E.02.0185] Failed to retrieve Active Method information.\n")
                                   _T("Reason(s)\n\r  Device refused:")});
}

TEST_F(CalibrationPageTest, PrintsTheCalibrationReport) {
    SetDisplayUnits(TRUE, TRUE);
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorCalibrationDlg* page = ShowPage(panel, main);
        ASSERT_NE(page, nullptr);
        panel.Click(page, kPrint);
        // Waits inside the session, so the request has reached the device before the panel ends
        // and the log is read.
        ASSERT_TRUE(Device().WaitForRequests(_T("PerformContextPrinting")));
    });
    const CTOCRequestPacket print = Device().RequestsOf(_T("PerformContextPrinting"))[0];
    EXPECT_EQ(print.m_strArg1, CString(_T("56")));
    EXPECT_EQ(print.m_strArg2, CString());
}

TEST_F(CalibrationPageTest, LooksAsItsGoldenWithACalibrationShown) {
    std::vector<std::unique_ptr<TOCMthCalibAnaStruct>> calibrations;
    auto toc = Calibration(2, MakeCalibRecord({{0, 0, {120, 130}},
                                               {1, 2000, {2000, 2100, 2050}},
                                               {2, 5000, {5100, 5000, 5050}},
                                               {3, 10000, {10100, 9900, 10000}}}));
    // The figures the device's fit stored with it.
    toc->dRF = 0.9981;
    // The fit figures are set while `toc` still owns the record; after the move below it is null.
    toc->dR2 = 0.9996;
    toc->nOffsetArea = 125;
    toc->dOffsetMass = 0.0627;
    toc->nRgntBlank = 118;
    calibrations.push_back(std::move(toc));
    Device().Answer(_T("GetActvMethod"), MethodReply(Method(_T("NPOC Low"), 2, std::move(calibrations))));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorCalibrationDlg* page = ShowPage(panel, main);
        ASSERT_NE(page, nullptr);
        // The name shows before the chosen mode's rows are filled.
        ASSERT_TRUE(panel.WaitUntil(
            [&] { return Name(panel, page) == _T("NPOC Low") && !Row(panel, page, 1)[1].IsEmpty(); }));
        // Lets pending updates finish before the picture is taken. The whole main window is
        // grabbed, so a change outside this page also alters the golden.
        Settle(panel);
        QImage picture;
        panel.OnGui([&] { picture = GrabWindow(main); });
        ui_testing::GoldenFolder(MONITOR_GOLDEN_DIR).ExpectPng("calibration_page.png", picture);
    });
}

} // namespace calibration_page_test
