// The method editor while the device calibrates the method it shows, against
// DeviceHost and the simulated instrument as processes at a high time scale:
// a PC (sim/pc_client's program) stores a method of two standards and a
// sequence of its calibration, and runs it while the method is open on the
// editor. The editor tells once
// that the method was calibrated and refuses to save over the calibration;
// opened again, one standard replicate excluded on the calibration dialog
// and saved, the device keeps a new calibration version with the replicate
// excluded.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "operator_panel/editors/calibration/method_calib_dlg.h"
#include "operator_panel/editors/tests/grid_keypad_input.h"
#include "operator_panel/editors/tests/method_editor_fixture.h"
#include "operator_panel/shell/session_state.h"
#include "operator_panel/test_support/device_fixture.h"
#include "platform/os/tests/whole_run.h"
#include "shared_types/records/method.h"

namespace {

using method_testing::MethodEditorTest;
using panel_testing::PanelDriver;

constexpr const char* kDevicePassword = "Calibrated-E2e-1";
// As the other runs of a sequence between processes: a bus request's
// platform time must still cover the host's scheduling latency.
constexpr double kTimeScale = 10.0;
// The calibration dialog's TOC page (its mode bit), and on it the view
// switch and the Exclude button.
constexpr int kTocPage = 2;
constexpr UINT kView = 1090;
constexpr UINT kExclude = 1069;
// The replicate view's columns: the standard's number (on its first
// replicate's row) and the replicate's.
constexpr short kStandardColumn = 0;
constexpr short kReplicateColumn = 2;

const CString kJustCalibrated =
    _T("[N.03.0463] The method that is loaded in the Editor->Method screen has ")
    _T("just been calibrated.\nPlease reload the method to see the updated data.");
const CString kSaved = _T("[N.02.0238] Method has been saved.");

std::size_t CountOf(const std::vector<CString>& texts, const CString& text) {
    return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), text));
}

// A standard of the calibration analysis, by its number; null when it has none.
const TOCMthCalibAnaStd* Standard(const TOCMthCalibAnaStruct* analysis, int number) {
    for (POSITION at = analysis != nullptr ? analysis->lstStandards.GetHeadPosition() : nullptr;
         at != nullptr;) {
        const TOCMthCalibAnaStd* standard = analysis->lstStandards.GetNext(at);
        if (standard != nullptr && standard->nStdNo == number) {
            return standard;
        }
    }
    return nullptr;
}

class MethodCalibratedOnDeviceTest : public panel_testing::DeviceFixture {
protected:
    void SetUp() override {
        // A calibration takes minutes of host time: it runs with the whole
        // sequences, on request.
        QXCTOC_SKIP_UNLESS_WHOLE_RUN();
        DeviceFixture::SetUp();
        m_wholeRun = true;
        StartDevice(kDevicePassword, kTimeScale);
    }

    // The method opened from the device's list on the editor page.
    static void Open(PanelDriver& panel, CEditorMethodDlg& page, const CString& name) {
        MethodEditorTest::Press(panel, page, method_editor::kNew);
        panel.Click(&page, method_editor::kOpen);
        MethodEditorTest::PickFromList(panel, name);
        ASSERT_TRUE(panel.WaitUntil([&] {
            return page.GetState() == CEditorMethodDlg::METHOD_STATE_STORED &&
                   page.GetMethod().strName == name;
        }));
    }

    // The replicate view's row of a standard's replicate; 0 when none.
    static short ReplicateRow(PanelDriver& panel, CCalibModePage& page, int standard, int replicate) {
        short found = 0;
        panel.OnGui([&] {
            CGrid& grid = page.GetGrid();
            CString current;
            for (short row = 1; row < grid.GetRowCount() && found == 0; ++row) {
                const CString number = grid.GetItemTextEx(row, kStandardColumn);
                current = number.IsEmpty() ? current : number;
                if (current == CString(std::to_string(standard).c_str()) &&
                    grid.GetItemTextEx(row, kReplicateColumn) == CString(std::to_string(replicate).c_str())) {
                    found = row;
                }
            }
        });
        return found;
    }
};

TEST_F(MethodCalibratedOnDeviceTest, TheCalibratedMethodIsNotSavedOverAndAnExclusionMakesANewVersion) {
    ASSERT_TRUE(WaitUntilReady());
    // NPOC of standards 1 and 2 (5 and 10 mg/L, which the shipped scenario
    // keeps in vials 1 and 2) of two replicates each, as a PC may store it:
    // without a reagent-water standard and without reagent blanks; a
    // sequence of its calibration alone.
    const auto folder = Root() / "pc";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "method.json")
        << R"({"record": "TOCMethodStruct", "strName": "Lake", "amActive": 26,
        "pamAnaMode": 2, "sNumberOfStd": 2, "lstCalibAna": [{"amaMode": 2, "sNoOfRgntBlank": 0,
        "lstStandards": [{"nStdNo": 1, "dConc": 5000, "nNoOfRepls": 2},
                         {"nStdNo": 2, "dConc": 10000, "nNoOfRepls": 2}]}]})";
    std::ofstream(folder / "sequence.json") << R"({"record": "CTOCSequence", "strSeqNm": "LakeCalibration",
        "lstRows": [{"smplType": 1, "calibStdType": 17, "strSmplID": "Calibration", "strPrimaryMthNm": "Lake"}]})";
    const std::string stored = Pc("store", "STORE " + (folder / "method.json").string() + "\nSTORE " +
                                               (folder / "sequence.json").string() + "\n");
    const std::size_t quote = stored.find("method stored as \"");
    ASSERT_NE(quote, std::string::npos) << stored;
    const std::size_t from = quote + std::string("method stored as \"").size();
    const CString method(stored.substr(from, stored.find('"', from) - from).c_str());

    RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
        ASSERT_TRUE(panel.LogIn(_T("admin"), CString(kDevicePassword)));
        COperatorPanelDlg* main = panel.WaitForMainWindow(kReadySeconds * 1000);
        ASSERT_NE(main, nullptr);
        CEditorMethodDlg& page = *main->GetMethodPage();
        Open(panel, page, method);
        ASSERT_TRUE(page.GetMethod().lstCalibSummary.IsEmpty());
        platform::ui::ClearMessageBoxLog();

        // The PC runs the calibration while the method is open.
        const std::string ran = Pc("run", "RUN LakeCalibration\n");
        ASSERT_NE(ran.find("RUN LakeCalibration ended"), std::string::npos) << ran;
        ASSERT_TRUE(panel.WaitUntil([&] { return CountOf(BoxTexts(), kJustCalibrated) > 0; }))
            << "no notice; the device last calibrated \""
            << GetGlobalStatus().GetLastCalibratedMethodName().ToUtf8() << "\"";
        // Once more after a few of the life line's packets.
        const auto later = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        panel.WaitUntil([&] { return std::chrono::steady_clock::now() >= later; });
        EXPECT_EQ(CountOf(BoxTexts(), kJustCalibrated), 1u);

        // Saving over the new calibration is refused.
        platform::ui::ClearMessageBoxLog();
        MethodEditorTest::Press(panel, page, method_editor::kSave);
        ASSERT_EQ(BoxTexts().size(), 1u);
        EXPECT_EQ(
            BoxTexts()[0].Find(_T("[N.03.0462] The Method you are trying to save has been calibrated.")), 0)
            << BoxTexts()[0].ToUtf8();

        // Opened again: the device's calibration, nothing saved over it.
        Open(panel, page, method);
        ASSERT_EQ(page.GetMethod().lstCalibSummary.GetCount(), 1);
        EXPECT_EQ(page.GetMethod().lstCalibSummary.GetHead()->nTOCCalibCnt, 1);
        EXPECT_EQ(page.GetMethod().lstCalibSummary.GetHead()->nMajorVersion, 1);

        // Standard 2's second replicate excluded on the calibration dialog
        // and saved.
        panel.Click(&page, method_editor::kCalibrations);
        auto* dialog = panel.WaitForWindow<CEditorMthCalibDlg>();
        ASSERT_NE(dialog, nullptr);
        CCalibModePage* toc = nullptr;
        panel.OnGui([&] { toc = dialog->GetPage(kTocPage); });
        ASSERT_NE(toc, nullptr);
        panel.Click(toc, kView);
        ASSERT_TRUE(panel.WaitUntil([&] { return !toc->IsSummaryView(); }));
        const short row = ReplicateRow(panel, *toc, 2, 2);
        ASSERT_GT(row, 0);
        // The row chosen by a tap on its heading.
        const auto chosen = [&] {
            std::vector<int> rows;
            panel.OnGui([&] { rows = SelectedGridRows(toc->GetGrid()); });
            return rows == std::vector<int>{row};
        };
        for (int tap = 0; tap < 3 && !chosen(); ++tap) {
            calib_keypad_input::TapCell(panel, *toc, row, kStandardColumn, false);
            panel.WaitUntil(chosen, 1000);
        }
        ASSERT_TRUE(panel.WaitUntil([&] { return toc->GetDlgItem(kExclude)->IsWindowEnabled(); }));
        panel.Click(toc, kExclude);
        ASSERT_TRUE(panel.WaitUntil([&] {
            const TOCMthCalibAnaStd* two = Standard(&toc->GetRecord(), 2);
            return two != nullptr && two->lstReplicates.GetTail()->bExcluded;
        }));
        panel.Click(dialog, IDOK);
        ASSERT_TRUE(
            panel.WaitUntil([] { return ui_testing::FindWindowOf<CEditorMthCalibDlg>() == nullptr; }));
        platform::ui::ClearMessageBoxLog();
        // The questions on the way (unloading the active sequence that uses
        // the method, its volumes) take their first button: Yes.
        panel.Click(&page, method_editor::kSave);
        ASSERT_TRUE(panel.WaitUntil([] { return CountOf(BoxTexts(), kSaved) == 1; }))
            << (BoxTexts().empty() ? std::string("no box") : BoxTexts().back().ToUtf8());

        // Read back from the device: a minor version after the
        // calibration's major one, standard 2 averaged over its first
        // replicate alone.
        Open(panel, page, method);
        TOCMethodStruct read;
        panel.OnGui([&] { read = page.GetMethod(); });
        ASSERT_EQ(read.lstCalibSummary.GetCount(), 1);
        const TOCMthCalibSummary& summary = *read.lstCalibSummary.GetHead();
        EXPECT_EQ(summary.nTOCCalibCnt, 2);
        EXPECT_EQ(summary.nMajorVersion, 1);
        EXPECT_EQ(summary.strReleaseType, CString(_T("Min")));
        const TOCMthCalibAnaStruct* analysis = read.GetMthCalibAnaStruct(PRIMARY_TOC);
        ASSERT_NE(analysis, nullptr);
        EXPECT_EQ(analysis->nCalibVersion, 2);
        const TOCMthCalibAnaStd* two = Standard(analysis, 2);
        ASSERT_NE(two, nullptr);
        ASSERT_EQ(two->lstReplicates.GetCount(), 2);
        EXPECT_FALSE(two->lstReplicates.GetHead()->bExcluded);
        EXPECT_TRUE(two->lstReplicates.GetTail()->bExcluded);
        EXPECT_NEAR(two->dAvgArea, two->lstReplicates.GetHead()->dArea, 1e-9 * two->dAvgArea);
    });
}

} // namespace
