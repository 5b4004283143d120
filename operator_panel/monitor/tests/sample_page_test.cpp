// The monitor's Sample page against the fake device: the results fetched at
// each end of replicate, each raw signal fetched once per file, a failed
// fetch retried and told once, the traces freed when the device clears its
// replicate data, the solids layout, and printing.
#include "operator_panel/monitor/tests/monitor_page_fixture.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/ui/render.h"
#include "platform/ui/testing/goldens.h"
#include "shared_types/protocol/data_buffers.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/records/sample_intro_settings.h"

#include <QImage>

#include <memory>
#include <mutex>
#include <vector>

namespace {

using namespace monitor_testing;

constexpr int kSampleTab = 2;
constexpr UINT kVial = 1024, kSampleId = 1025, kVialCaption = 1052, kPeakGraphs = 1026, kCrdsData = 1027;
constexpr UINT kPrint = 1185;

// Filled by position, as in {1, 100, _T("toc1.raw")}, so the order of the fields has to stay. A
// replicate given no concentration gets 1000, and a section of such replicates averages to the
// same 1000.
struct Replicate {
    int number;
    double area;
    const TCHAR* file;
    double conc = 1000.0;
};

// Appends one heap-allocated result per replicate, in the order given. The list receives raw
// pointers and nothing here deletes them, so releasing them is left to the list.
void Add(OwnedList<CTOCSmplReplResults>& list, const std::vector<Replicate>& replicates) {
    for (const Replicate& spec : replicates) {
        auto* result = new CTOCSmplReplResults;
        result->nReplNum = spec.number;
        result->dArea = spec.area;
        result->dConc = spec.conc;
        // One fixed mass for all replicates: the average row reads 2.500 however many of them are
        // counted.
        result->dMass = 2.5;
        // -1 stands for no percent carbon; the solids test relies on it when it expects "-" in
        // that column.
        result->dCarbon = -1.0;
        result->strRawFileName = spec.file;
        list.AddTail(result);
    }
}

// Fills only the TOC and TNb lists. A test that wants another section adds to its list afterwards,
// as the golden test does with lstTIC.
std::shared_ptr<CTOCSmplReplDetails> Details(const CString& sample, int vial,
                                             const std::vector<Replicate>& toc,
                                             const std::vector<Replicate>& tnb = {}) {
    auto details = std::make_shared<CTOCSmplReplDetails>();
    details->strSmplNm = sample;
    details->nVialNum = vial;
    Add(details->lstTOC, toc);
    Add(details->lstTNb, tnb);
    return details;
}

class SamplePageTest : public MonitorPageTest {
protected:
    void SetUp() override {
        MonitorPageTest::SetUp();
        // The handler asks m_source at the time of each request, so a test can put in new details
        // while the panel is running and have the next fetch return them.
        Device().On(_T("GetSampleRepl"), [this](const CTOCRequestPacket&) { return m_source.Answer(); });
        Device().On(_T("GetRawSignalData"), [this](const CTOCRequestPacket&) -> std::optional<Reply> {
            // The lock covers the countdown while requests are being answered. A test sets
            // m_rawFailures before it starts the panel, when no handler is running yet.
            std::lock_guard<std::mutex> guard(m_rawLock);
            // Each failed answer uses up one failure: with m_rawFailures at 1, the first request
            // gets -3 and the second one gets the samples.
            if (m_rawFailures > 0) {
                --m_rawFailures;
                return Reply::Result(-3, _T("No file"));
            }
            auto buffer = std::make_shared<CTOCRawSignalDataBuffer>();
            // The samples are the same for whatever file is asked for, so the tests tell traces
            // apart by their kind and by the requests sent, not by their samples.
            for (const unsigned short value : {10, 20, 30})
                buffer->AddData(value);
            return WithPayloadOf(buffer, TOC_DT_RAW_SIGNAL);
        });
    }
    // A new end of replicate (and the stamp the test gave it).
    void EndReplicate(PanelDriver& panel, int stamp) {
        // Waits until the panel's own status holds the stamp. It has to differ from the current
        // one, or the wait would end at once. The fetch that follows may still be under way on
        // return, so callers then wait for the grid or the traces.
        SetStatus(
            panel, [&](CTOCStatusStruct& status) { status.SetEOReplChangeCnt(stamp); },
            [&](const CTOCStatusStruct& status) { return status.GetEOReplChangeCnt() == stamp; });
    }
    // The first argument and the file name of each raw signal request, in the order the device
    // received them. The tests compare the whole list, so an extra, missing or reordered request
    // shows.
    static std::vector<std::pair<CString, CString>> RawRequests(panel_testing::FakeDeviceHost& device) {
        std::vector<std::pair<CString, CString>> sent;
        for (const CTOCRequestPacket& request : device.RequestsOf(_T("GetRawSignalData")))
            sent.emplace_back(request.m_strArg1, request.m_strArg2);
        return sent;
    }

    // The second argument is the reason sent with a failed fetch; it comes back in the message box
    // text of the retry test.
    RecordSource<CTOCSmplReplDetails> m_source{TOC_DT_SMPL_REPL_DETAILS, _T("Database locked")};
    std::mutex m_rawLock;
    int m_rawFailures = 0;
};

TEST_F(SamplePageTest, ShowsTheResultsAndFetchesEachRawSignalOnce) {
    m_source.Set(Details(_T("River"), 5, {{1, 100, _T("toc1.raw")}, {2, 101, _T("TOC2.raw")}},
                         {{1, 40, _T("tnb1.raw")}}),
                 _T("30"));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        auto* page = ShowPage<CMonitorSampleDlg>(panel, main, kSampleTab);
        ASSERT_NE(page, nullptr);
        // Two sections: their replicates and three rows each.
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 1 + 5 + 4; }));
        CString concHeading;
        // The concentration heading depends on the display unit in force, so the expected text is
        // built on the GUI thread with the same formatter and not written out.
        panel.OnGui([&] { concHeading = FormatWithConcUnit(1472); });
        EXPECT_EQ(RowTexts(panel, page->GetGrid(), 0),
                  (std::vector<CString>{_T(""), _T("Reps"), _T("Area(cts)"), _T("Mass(ug)"), concHeading,
                                        _T("% SOM"), _T("Std. Dev."), _T("% RSD")}));
        // Grid rows: 0 the column headings, 1 the TOC heading, 2 and 3 its replicates, 4 its
        // average, 5 blank, 6 the TNb heading.
        EXPECT_EQ(RowTexts(panel, page->GetGrid(), 4)[1], CString(_T("Avg.")));
        EXPECT_EQ(RowTexts(panel, page->GetGrid(), 6)[1], CString(_T("TNb")));
        EXPECT_EQ(ItemText(panel, page, kSampleId), CString(_T("River")));
        EXPECT_EQ(ItemText(panel, page, kVial), CString(_T("5")));
        EXPECT_EQ(ItemText(panel, page, kVialCaption), CString(_T("Vial # : ")));
        EXPECT_TRUE(IsEnabled(panel, page, kCrdsData)) << "analysis mode 30";
        // The TOC files are asked for with "0" and the TNb file with "1", section by section and
        // in the order of the replicates.
        EXPECT_EQ(RawRequests(Device()),
                  (std::vector<std::pair<CString, CString>>{
                      {_T("0"), _T("toc1.raw")}, {_T("0"), _T("TOC2.raw")}, {_T("1"), _T("tnb1.raw")}}));
        std::vector<int> kinds;
        panel.OnGui([&] {
            for (const ReplicatePeakTrace& trace : page->GetTraces()) {
                kinds.push_back(trace.kind);
                EXPECT_EQ(trace.samples, (std::vector<unsigned short>{10, 20, 30}));
            }
        });
        // Kind 2 marks the two TOC traces and 16 the TNb trace. They are single bits, which lets
        // the peak graph viewer below report both as 2 | 16.
        EXPECT_EQ(kinds, (std::vector<int>{2, 2, 16}));

        // The next replicate: a file already held (in other letter case) is
        // not fetched again.
        m_source.Set(Details(_T("River"), 5,
                             {{1, 100, _T("TOC1.RAW")}, {2, 101, _T("TOC2.raw")}, {3, 103, _T("toc3.raw")}},
                             {{1, 40, _T("tnb1.raw")}}),
                     _T("12"));
        EndReplicate(panel, 77);
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 1 + 6 + 4; }));
        // Areas 100, 101 and 103 average 101.33. Their deviation is sqrt(4.667 / 2) = 1.53, shown
        // without decimals as 1, and 1.53 / 101.33 gives 1.51 %. The concentrations are all equal,
        // so the average must show the same text as the first replicate's row.
        EXPECT_EQ(
            RowTexts(panel, page->GetGrid(), 5),
            (std::vector<CString>{_T(""), _T("Avg."), _T("101"), _T("2.500"),
                                  RowTexts(panel, page->GetGrid(), 2)[4], _T(""), _T("1"), _T("1.51")}));
        // Three requests from the first fetch and one for toc3.raw; TOC1.RAW counts as the
        // toc1.raw already held.
        EXPECT_EQ(RawRequests(Device()).size(), 4u);
        EXPECT_EQ(RawRequests(Device()).back().second, CString(_T("toc3.raw")));
        EXPECT_FALSE(IsEnabled(panel, page, kCrdsData)) << "analysis mode 12";

        panel.Click(page, kPeakGraphs);
        auto* viewer = panel.WaitForWindow<CMonitorPeakGraphDlg>();
        ASSERT_NE(viewer, nullptr);
        int shown = 0;
        panel.OnGui([&] { shown = viewer->GetShownKinds(); });
        EXPECT_EQ(shown, 2 | 16);
        panel.Click(viewer, IDCANCEL);
        ASSERT_TRUE(
            panel.WaitUntil([] { return ui_testing::FindWindowOf<CMonitorPeakGraphDlg>() == nullptr; }));

        // The device clears its replicate data: the traces go, the grid stays.
        SetStatus(
            panel, [](CTOCStatusStruct& status) { status.SetSmplReplDataClearedChangeCnt(91); },
            [](const CTOCStatusStruct& status) { return status.GetSmplReplDataClearedChangeCnt() == 91; });
        // Starts at a value the page would not give, so that the zero expected below can only come
        // from the read itself.
        std::size_t traces = 99;
        panel.OnGui([&] { traces = page->GetTraces().size(); });
        EXPECT_EQ(traces, 0u);
        EXPECT_EQ(GridRows(panel, page->GetGrid()), 11);
    });
    // One fetch at the start and one for stamp 77. The change of the cleared stamp must not have
    // set off a third.
    EXPECT_EQ(Device().RequestsOf(_T("GetSampleRepl")).size(), 2u) << "only at the ends of replicates";
    EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SamplePageTest, FailedFetchesAreRetriedAndToldOnce) {
    // Three failures, then success: the panel has to get through them by itself, since the test
    // does nothing before it waits for the five rows.
    m_source.Fail(3);
    m_source.Set(Details(_T("Lake"), 7, {{1, 100, _T("a.raw")}}), _T(""));
    m_rawFailures = 1;
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        auto* page = ShowPage<CMonitorSampleDlg>(panel, main, kSampleTab);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 5; }));
        std::size_t traces = 99;
        panel.OnGui([&] { traces = page->GetTraces().size(); });
        EXPECT_EQ(traces, 0u) << "its raw signal could not be fetched";
        // The next end of replicate tries the raw signal again.
        EndReplicate(panel, 5);
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetTraces().size() == 1; }));
    });
    // Three failed fetches, the one that succeeded and the one set off by stamp 5. The failures
    // together raise a single box.
    EXPECT_EQ(Device().RequestsOf(_T("GetSampleRepl")).size(), 5u);
    EXPECT_EQ(BoxTexts(), std::vector<CString>{_T("[E.02.0426] Failed to retrieve Sample replicate ")
                                               _T("information.\nReason(s):Database locked")});
}

TEST_F(SamplePageTest, SolidsShowMassInMilligramsAndPercentCarbonWithoutVial) {
    Device().SetSolidsModule(true);
    // Changed on the device directly, because no panel is running yet whose status could be waited
    // for.
    Device().ChangeStatus([](CTOCStatusStruct& status) { status.SetSampleIntroInUse(SI_SOLIDS); });
    auto settings = std::make_shared<CTOCCnfgSolids>();
    settings->bShowSOMEverywhere = FALSE;
    Device().Answer(_T("GetSolidsCnfg"), WithPayloadOf(settings, TOC_DT_CNFG_SOLIDS));
    m_source.Set(Details(_T("Soil"), 3, {{1, 100, _T("s.raw")}}), _T(""));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        auto* page = ShowPage<CMonitorSampleDlg>(panel, main, kSampleTab);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 5; }));
        const std::vector<CString> headings = RowTexts(panel, page->GetGrid(), 0);
        EXPECT_EQ(headings[3], CString(_T("Mass (mgC)")));
        EXPECT_EQ(headings[4], CString(_T("% C")));
        // The details do carry vial 3; with solids the page shows "-" in its place.
        EXPECT_EQ(ItemText(panel, page, kVial), CString(_T("-")));
        EXPECT_EQ(RowTexts(panel, page->GetGrid(), 2)[4], CString(_T("-"))) << "no percent carbon";
    });
}

TEST_F(SamplePageTest, PrintsOnlyAShownSample) {
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        auto* page = ShowPage<CMonitorSampleDlg>(panel, main, kSampleTab);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(Device().WaitForRequests(_T("GetSampleRepl")));
        // The request having arrived does not mean that its reply has been handled. Settling first
        // makes sure the click meets a page that knows it has no sample.
        Settle(panel);
        panel.Click(page, kPrint);
        ASSERT_TRUE(panel.WaitUntil([] { return !platform::ui::MessageBoxLog().empty(); }));
        EXPECT_EQ(BoxTexts(),
                  std::vector<CString>{_T("[E.02.0336] There is no Sample loaded to be printed.")});
        EXPECT_TRUE(Device().RequestsOf(_T("PerformContextPrinting")).empty());
        m_source.Set(Details(_T("River"), 5, {{1, 100, _T("toc1.raw")}}), _T(""));
        EndReplicate(panel, 8);
        // The click must wait for the rows, or it could still find the page without a sample and
        // raise the box again.
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 5; }));
        panel.Click(page, kPrint);
        ASSERT_TRUE(Device().WaitForRequests(_T("PerformContextPrinting")));
    });
    const CTOCRequestPacket print = Device().RequestsOf(_T("PerformContextPrinting"))[0];
    EXPECT_EQ(print.m_strArg1, CString(_T("4")));
    EXPECT_EQ(print.m_strArg2, CString(_T("")));
}

TEST_F(SamplePageTest, LooksAsItsGolden) {
    auto details =
        Details(_T("River 12"), 5, {{1, 100, _T("toc1.raw"), 1200}, {2, 101, _T("toc2.raw"), 1210}});
    // Excluding the last TIC replicate below brings the colours of a left out row into the
    // picture. The grid then has 1 + 5 + 5 = 11 rows.
    Add(details->lstTIC, {{1, 80, _T("tic1.raw"), 300}, {2, 82, _T("tic2.raw"), 310}});
    details->lstTIC.GetTail()->bOutlier = TRUE;
    m_source.Set(details, _T(""));
    RunLoggedIn([&](PanelDriver& panel, COperatorPanelDlg& main) {
        auto* page = ShowPage<CMonitorSampleDlg>(panel, main, kSampleTab);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(panel.WaitUntil([&] { return page->GetGrid().GetRowCount() == 11; }));
        // Lets pending updates and painting finish, so that the picture does not depend on timing.
        Settle(panel);
        QImage picture;
        panel.OnGui([&] { picture = GrabWindow(main); });
        ui_testing::GoldenFolder(MONITOR_GOLDEN_DIR).ExpectPng("sample_page.png", picture);
    });
}

} // namespace
