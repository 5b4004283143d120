// The monitor's Result Log page against the fake device: fetched at each end
// of sample, one row per analysis with the sample on its first row and a
// blank row between samples, calibration and SST rows, the solids layout,
// the CRDS results it keeps, a failed fetch retried and told once, printing.
#include "operator_panel/monitor/tests/monitor_page_fixture.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/records/result.h"
#include "shared_types/records/sample_intro_settings.h"

#include <QImage>

#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace monitor_testing;

// Feeds the page result headers built from short specifications and compares the grid with literal
// rows. Results() turns Sample and Analysis lists into a record, m_source holds it as the device's
// current answer, and EndSample() raises the stamp that makes the page fetch it. A test therefore
// sets the record first, changes the stamp second and then polls the row count. The row counts
// follow from the layout: one heading row, one row per analysis and one blank row between samples.
constexpr int kResultLogTab = 3;
constexpr UINT kPrint = 1185;

// Defaults let a test name just the fields it cares about: {2, 99.5, 2500.0} sets mode, area and
// concentration. The default area 1234.4 is shown as 1234 and 1500 ppb as 1.500.
struct Analysis {
    int mode;
    double area = 1234.4;
    double conc = 1500.0; // ppb
    double carbon = 1.25;
    double som = 2.5;
    StatusNotes notes = NOTES_PASS;
    bool sniff = false;
};

// `vial` also carries special cases: 0 is shown as "--", -1 as Cal and 2004 as QC#1. `kind` comes
// last so that ordinary samples can leave it out.
struct Sample {
    int order;
    int vial;
    const TCHAR* name;
    std::vector<Analysis> analyses;
    const TCHAR* kind = _T("Sample");
};

// Builds the record with plain new and passes the pointers to its lists. Mass and deviation are
// the same for every analysis, which is why 3.250 and 1.50 recur in the expected rows.
std::shared_ptr<CTOCResultHeader> Results(const std::vector<Sample>& samples) {
    auto header = std::make_shared<CTOCResultHeader>();
    for (const Sample& spec : samples) {
        auto* sample = new CTOCSmplResultsHeader;
        sample->nRunOrder = spec.order;
        sample->nVialNum = spec.vial;
        sample->strSmplNm = spec.name;
        sample->strSmplType = spec.kind;
        for (const Analysis& analysis : spec.analyses) {
            auto* detail = new CTOCSmplResultsDetail;
            detail->pamMode = static_cast<PrimaryAnalysisMode>(analysis.mode);
            detail->dAvgArea = analysis.area;
            detail->dAvgMass = 3.25;
            detail->dAvgConc = analysis.conc;
            detail->dCarbon = analysis.carbon;
            detail->dPercentSOM = analysis.som;
            detail->dRelStdDev = 1.5;
            detail->snNotes = analysis.notes;
            if (analysis.sniff) {
                // The flag says that results are present; the object behind the pointer is used as
                // the detail's constructor left it, without an allocation here.
                detail->bSniffResults = 1;
                detail->pSniffResults->dTargetConc = 412.5;
                detail->bPulseResults = 1;
                detail->pPulseResults->dPulseTime = 0.5;
            }
            sample->lstDetails.AddTail(detail);
        }
        header->lstSmplResults.AddTail(sample);
    }
    return header;
}

class ResultLogPageTest : public MonitorPageTest {
protected:
    void SetUp() override {
        MonitorPageTest::SetUp();
        // The base SetUp() has to run first, as it prepares the device. The handler asks m_source
        // at every request, so a later Set() or Fail() takes effect with the next fetch.
        Device().On(_T("GetResultHeader"), [this](const CTOCRequestPacket&) { return m_source.Answer(); });
    }
    // The stamp must differ from the current one, or nothing changes and no fetch follows; the
    // tests use 41 and then 42.
    void EndSample(PanelDriver& panel, int stamp) {
        SetStatus(
            panel, [&](CTOCStatusStruct& status) { status.SetEOSmplChangeCnt(stamp); },
            [&](const CTOCStatusStruct& status) { return status.GetEOSmplChangeCnt() == stamp; });
    }
    // Settles after showing the page, so that a fetch made too early would already be in the
    // request log. Returns null if the page did not appear.
    CMonitorResultLogDlg* Open(PanelDriver& panel, COperatorPanelDlg& main) {
        auto* page = ShowPage<CMonitorResultLogDlg>(panel, main, kResultLogTab);
        if (page != nullptr)
            Settle(panel);
        return page;
    }
    // The error text given here reappears as the reason in the expected message box.
    RecordSource<CTOCResultHeader> m_source{TOC_DT_RESULT_HEADER, _T("Disk error")};
};

using Cells = std::vector<CString>;

TEST_F(ResultLogPageTest, OneRowPerAnalysisWithTheSampleOnItsFirstRow) {
    m_source.Set(Results({
        {1, 5, _T("River"), {{1}, {2, 99.5, 2500.0}, {4}}},
        {2, 0, _T("Lake"), {{2}}},
        {-1, -1, _T("Cal TOC"), {{2}}},
        {3, 2004, _T("SST Sample"), {{2, 10, 95000.0}}},
    }));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorResultLogDlg* page = Open(panel, main);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(Device().RequestsOf(_T("GetResultHeader")).empty()) << "no end of sample yet";
        EndSample(panel, 41);
        // 1 heading + 3 River + 1 Lake + 1 Cal + 1 SST + 3 blank rows = 10.
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 10; }));
        CGrid& grid = page->GetGrid();
        EXPECT_EQ(RowTexts(panel, grid, 0)[1], CString(_T("Vial")));
        EXPECT_EQ(RowTexts(panel, grid, 0)[5], CString(_T("Mass(ug)")));
        EXPECT_EQ(RowTexts(panel, grid, 1),
                  (Cells{_T("1"), _T("5"), _T("River"), _T("TIC"), _T("1234"), _T("3.250"), _T("1.500"),
                         _T(""), _T("1.50"), _T("Pass")}));
        // The second analysis leaves order, vial and name blank; area 99.5 rounds to 100.
        EXPECT_EQ(RowTexts(panel, grid, 2), (Cells{_T(""), _T(""), _T(""), _T("TOC"), _T("100"), _T("3.250"),
                                                   _T("2.500"), _T(""), _T("1.50"), _T("Pass")}));
        EXPECT_EQ(RowTexts(panel, grid, 3)[3], CString(_T("TC")));
        EXPECT_EQ(RowTexts(panel, grid, 4), Cells(10)) << "a blank row between samples";
        EXPECT_EQ(RowTexts(panel, grid, 5)[0], CString(_T("2")));
        EXPECT_EQ(RowTexts(panel, grid, 5)[1], CString(_T("--"))) << "vial 0";
        // A calibration row shows neither its run order nor its figures, although the record holds
        // them.
        EXPECT_EQ(RowTexts(panel, grid, 7), (Cells{_T(""), _T("Cal"), _T("Cal TOC"), _T("TOC"), _T("--"),
                                                   _T("--"), _T("--"), _T(""), _T("--"), _T("Pass")}));
        // The concentration 95000 is shown as 95.000%, and the other figures are replaced by
        // dashes.
        EXPECT_EQ(RowTexts(panel, grid, 9), (Cells{_T("3"), _T("QC#1"), _T("SST Sample"), _T("TOC"), _T("--"),
                                                   _T("--"), _T("95.000%"), _T(""), _T("--"), _T("Pass")}));
        EXPECT_EQ(page->GetSniffResults(), nullptr);
        EXPECT_EQ(page->GetPulseResults(), nullptr);
    });
    // One stamp change, one fetch.
    EXPECT_EQ(Device().RequestsOf(_T("GetResultHeader")).size(), 1u);
    EXPECT_TRUE(BoxTexts().empty());
}

// The ids a calibration gives its rows are read whole: each fits the room
// its cell draws text in (the cell less a blank's width each side, in the
// grid's system font).
TEST_F(ResultLogPageTest, ACalibrationsSampleIdsAreShownWhole) {
    const TCHAR* ids[] = {_T("TOC-RW"), _T("TOC-Std#1-5.000 PPM"), _T("TOC-Std#2-10.000 PPM"),
                          _T("TOC-Std#3-20.000 PPM")};
    std::vector<Sample> samples;
    for (int i = 0; i < 4; ++i)
        samples.push_back({i + 1, i + 1, ids[i], {{2}}});
    m_source.Set(Results(samples));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorResultLogDlg* page = Open(panel, main);
        ASSERT_NE(page, nullptr);
        EndSample(panel, 41);
        CGrid& grid = page->GetGrid();
        // Four samples with one analysis each: 1 heading + 4 + 3 blank rows = 8.
        ASSERT_TRUE(panel.WaitUntil([&] { return grid.GetRowCount() == 8; }));
        panel.OnGui([&] {
            CDC dc;
            ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
            // Text widths depend on the selected font, so it must be the grid's own before
            // anything is measured.
            dc.SelectStockObject(SYSTEM_FONT);
            const int blank = dc.GetTextExtent(CString(_T(" "))).cx;
            short x = 0, y = 0, width = 0, height = 0;
            // The ids stand in rows 1, 3, 5 and 7; the even rows between them are blank.
            for (short row = 1; row < 8; row += 2) {
                const CString id = grid.GetItemTextEx(row, 2);
                ASSERT_TRUE(grid.GetCellRectangle(row, 2, &x, &y, &width, &height));
                // The id plus a blank on either side must fit. The rectangle's width is taken as
                // one less than the column's, hence the + 1 here and below.
                EXPECT_LE(dc.GetTextExtent(id).cx + 2 * blank, width + 1) << id.ToUtf8();
            }
            // The columns after it keep their share of the width.
            ASSERT_TRUE(grid.GetCellRectangle(1, 3, &x, &y, &width, &height));
            CRect client;
            grid.GetGridWindow()->GetClientRect(&client);
            // The order of the arithmetic counts: the division is a whole-number one and comes
            // first. A client width of 800 gives 53, then 53 * 1.45 = 76.85, cut to 76.
            EXPECT_EQ(width + 1, static_cast<int>(client.Width() / 15 * 1.45));
        });
    });
}

// Follows the results from the log page to the viewer opened from the Sample page, then checks
// that the next fetch clears them.
TEST_F(ResultLogPageTest, KeepsTheCrdsResultsOfTheLastFetchForTheCrdsViewer) {
    m_source.Set(Results({{1, 5, _T("Soil"), {{2, 1, 1, 1, 1, NOTES_PASS, true}}}}));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorResultLogDlg* page = Open(panel, main);
        ASSERT_NE(page, nullptr);
        EndSample(panel, 41);
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetSniffResults() != nullptr; }));
        panel.OnGui([&] {
            EXPECT_EQ(page->GetSniffResults()->dTargetConc, 412.5);
            EXPECT_EQ(page->GetPulseResults()->dPulseTime, 0.5);
        });
        // The monitor has handed them to the Sample page's CRDS viewer,
        // which opens with them once the sample is a CRDS analysis.
        Reply details = WithPayloadOf(std::make_shared<CTOCSmplReplDetails>(), TOC_DT_SMPL_REPL_DETAILS);
        details.out[0] = _T("30");
        // Registered before the replicate stamp changes below, because that change is what makes
        // the Sample page fetch the details.
        Device().Answer(_T("GetSampleRepl"), details);
        auto* sample = ShowPage<CMonitorSampleDlg>(panel, main, 2);
        ASSERT_NE(sample, nullptr);
        SetStatus(
            panel, [](CTOCStatusStruct& status) { status.SetEOReplChangeCnt(7); },
            [](const CTOCStatusStruct& status) { return status.GetEOReplChangeCnt() == 7; });
        // Checked before the click, since a disabled button would not open the viewer.
        ASSERT_TRUE(IsEnabled(panel, sample, 1027));
        panel.Click(sample, 1027);
        auto* viewer = panel.WaitForWindow<CMonitorCRDSDataDlg>();
        ASSERT_NE(viewer, nullptr);
        EXPECT_GT(GridRows(panel, viewer->GetGrid()), 1);
        panel.Click(viewer, IDOK);
        // The viewer has to be gone before the next fetch replaces the results it was showing.
        ASSERT_TRUE(
            panel.WaitUntil([] { return ui_testing::FindWindowOf<CMonitorCRDSDataDlg>() == nullptr; }));
        // A later fetch without CRDS results leaves none.
        m_source.Set(Results({{1, 5, _T("Soil"), {{2}}}}));
        EndSample(panel, 42);
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetSniffResults() == nullptr; }));
        EXPECT_EQ(page->GetPulseResults(), nullptr);
    });
    EXPECT_TRUE(BoxTexts().empty());
}

// The second record is set while three failures are pending, and the source uses those up first,
// so the new rows can arrive no earlier than the fourth attempt.
TEST_F(ResultLogPageTest, AFailedFetchKeepsTheRowsAndIsRetriedAndToldOnce) {
    m_source.Set(Results({{1, 5, _T("River"), {{1}}}}));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorResultLogDlg* page = Open(panel, main);
        ASSERT_NE(page, nullptr);
        EndSample(panel, 41);
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 2; }));
        m_source.Fail(3);
        m_source.Set(Results({{1, 5, _T("River"), {{1}}}, {2, 6, _T("Lake"), {{1}}}}));
        EndSample(panel, 42);
        EXPECT_EQ(RowTexts(panel, page->GetGrid(), 1)[2], CString(_T("River")));
        // No further stamp is sent, so reaching four rows proves that the page retried by itself.
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 4; }));
    });
    // One fetch for stamp 41, then three failures and one success for stamp 42, makes 5.
    EXPECT_EQ(Device().RequestsOf(_T("GetResultHeader")).size(), 5u);
    EXPECT_EQ(BoxTexts(), std::vector<CString>{_T("[E.02.0188] Failed to retrieve Result Log information.\n")
                                               _T("Reason(s):\n\r  Disk error")});
}

TEST_F(ResultLogPageTest, SolidsHideTheVialAndShowPercentCarbon) {
    // Both settings are made before login, so the page meets the solids configuration from the
    // start.
    Device().SetSolidsModule(true);
    Device().ChangeStatus([](CTOCStatusStruct& status) { status.SetSampleIntroInUse(SI_SOLIDS); });
    m_source.Set(Results({{1, 5, _T("Soil"), {{2}}}, {2, 6, _T("Check"), {{2}}, _T("check_Standard 1")}}));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorResultLogDlg* page = Open(panel, main);
        ASSERT_NE(page, nullptr);
        EndSample(panel, 41);
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 4; }));
        const Cells headings = RowTexts(panel, page->GetGrid(), 0);
        EXPECT_EQ(headings[5], CString(_T("Mass (mgC)")));
        EXPECT_EQ(headings[6], CString(_T("% C")));
        EXPECT_EQ(headings[7], CString(_T("% SOM")));
        const Cells soil = RowTexts(panel, page->GetGrid(), 1);
        EXPECT_EQ((Cells{soil[6], soil[7]}), (Cells{_T("1.25"), _T("2.50")}));
        const Cells check = RowTexts(panel, page->GetGrid(), 3);
        // A check standard shows a dash for both percentages, although its record carries the same
        // 1.25 and 2.5 as the soil sample.
        EXPECT_EQ((Cells{check[6], check[7]}), (Cells{_T("-"), _T("-")}));
    });
}

// The first click comes before any end of sample, so nothing has been fetched: a box appears and
// no request may reach the device. After a fetch the same button prints.
TEST_F(ResultLogPageTest, PrintsOnlyAFilledLog) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorResultLogDlg* page = Open(panel, main);
        ASSERT_NE(page, nullptr);
        panel.Click(page, kPrint);
        ASSERT_TRUE(panel.WaitUntil([] { return !platform::ui::MessageBoxLog().empty(); }));
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{_T("[E.02.0336] There is no Result Log loaded to be printed.")});
        EXPECT_TRUE(Device().RequestsOf(_T("PerformContextPrinting")).empty());
        m_source.Set(Results({{1, 5, _T("River"), {{1}}}}));
        EndSample(panel, 41);
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 2; }));
        panel.Click(page, kPrint);
        ASSERT_TRUE(Device().WaitForRequests(_T("PerformContextPrinting")));
    });
    EXPECT_EQ(Device().RequestsOf(_T("PerformContextPrinting"))[0].m_strArg1, CString(_T("1")));
}

TEST_F(ResultLogPageTest, LooksAsItsGolden) {
    m_source.Set(Results({
        {1, 5, _T("River"), {{1}, {2, 99.5, 2500.0}, {4}}},
        {2, 12, _T("Lake"), {{2, 80, 900.0, 0, 0, NOTES_FAIL}}},
        {-1, -1, _T("Cal TOC"), {{2}}},
    }));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        CMonitorResultLogDlg* page = Open(panel, main);
        ASSERT_NE(page, nullptr);
        EndSample(panel, 41);
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 8; }));
        // The row count can be reached before painting is finished, so the page settles before the
        // whole main window is grabbed.
        Settle(panel);
        QImage picture;
        panel.OnGui([&] { picture = GrabWindow(main); });
        ui_testing::GoldenFolder(MONITOR_GOLDEN_DIR).ExpectPng("result_log_page.png", picture);
    });
}

} // namespace
