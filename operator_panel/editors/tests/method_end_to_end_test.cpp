// The method editor against DeviceHost and the simulated instrument as
// processes, at a high time scale: a method built on screen, its standards
// typed on the calibration pages with the keypad, is stored by the device
// and reads back as it was typed.
#include "operator_panel/editors/calibration/method_calib_dlg.h"
#include "operator_panel/editors/method/method_dialog_hooks.h"
#include "operator_panel/editors/tests/grid_keypad_input.h"
#include "operator_panel/editors/tests/method_editor_fixture.h"
#include "operator_panel/test_support/device_fixture.h"
#include "operator_panel/widgets/keypad/keypad_instance.h"

namespace {

using namespace method_testing;

// Two round trips through a running device: a method is filled in on the method page, saved, and
// opened again under the name the device gave it. Each test waits for the device, logs the panel
// in as admin with the password given at start, and works the page from the script passed to
// RunPanel. Between saving and opening it presses New, so that what is read afterwards comes from
// storage and not from fields left on the page. The stored name is taken from the page after the
// save, because it differs from the typed one. An ASSERT inside a script leaves that script alone.
constexpr const char* kDevicePassword = "Editor-E2e-1";

class MethodEndToEndTest : public panel_testing::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        StartDevice(kDevicePassword);
    }
    void TearDown() override {
        // The hook is set through a free function and so outlives the fixture object; clearing it
        // keeps a replacement made for one test from reaching the next.
        method_dialogs::SetCalibrationDialog(nullptr);
        DeviceFixture::TearDown();
    }
};

TEST_F(MethodEndToEndTest, AMethodBuiltOnScreenIsStoredAndReadsBackAsTyped) {
    ASSERT_TRUE(WaitUntilReady());
    // With this call made, the script below presses Calibrations and goes straight on to Save. The
    // second test leaves the call out, waits for the real calibration dialog and fills it in.
    MethodEditorTest::CalibrateOnScreen();
    RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
        ASSERT_TRUE(panel.LogIn(_T("admin"), CString(kDevicePassword)));
        COperatorPanelDlg* main = panel.WaitForMainWindow(kReadySeconds * 1000);
        ASSERT_NE(main, nullptr);
        CEditorMethodDlg& page = *main->GetMethodPage();
        // Emptied after the login, so that the exact comparison after Save covers every box from
        // New onwards; a stray warning would fail it.
        platform::ui::ClearMessageBoxLog();
        MethodEditorTest::Press(panel, page, kNew);
        MethodEditorTest::Type(panel, page, kName, _T("River Intake"));
        MethodEditorTest::Type(panel, page, kSampleVolume, _T("1.5"));
        MethodEditorTest::Type(panel, page, kRinseVolume, _T("12"));
        MethodEditorTest::Check(panel, page, kDilutionCheck, true);
        MethodEditorTest::Type(panel, page, kDilutionFactor, _T("5"));
        MethodEditorTest::Press(panel, page, kCalibrations);
        MethodEditorTest::Press(panel, page, kSave);
        ASSERT_EQ(BoxTexts(), std::vector<CString>{_T("[N.02.0238] Method has been saved.")});
        // The device names the method with its creation stamp, and the page
        // shows the method as stored.
        const CString stored = page.GetMethod().strName;
        // Find gives 0 when the stored name begins with the typed one and " - ". The stamp after
        // that changes from run to run and is not compared.
        EXPECT_EQ(stored.Find(_T("River Intake - ")), 0) << stored.ToUtf8();
        EXPECT_EQ(MethodEditorTest::TextOf(panel, page, kName), stored);
        // A new page, then the stored method opened from the device's list.
        MethodEditorTest::Press(panel, page, kNew);
        // The new page shows 1.000 and not the 1.5 typed before, so the 1.500 read further down
        // must have come from the stored method.
        EXPECT_EQ(MethodEditorTest::TextOf(panel, page, kSampleVolume), CString(_T("1.000")));
        panel.Click(&page, kOpen);
        MethodEditorTest::PickFromList(panel, stored);
        // The fields may be read once the page reports the stored state; any earlier they could
        // still be those of the new page.
        ASSERT_TRUE(
            panel.WaitUntil([&] { return page.GetState() == CEditorMethodDlg::METHOD_STATE_STORED; }));
        EXPECT_EQ(MethodEditorTest::TextOf(panel, page, kName), stored);
        // Volumes come back with three decimals, 1.5 as 1.500 and 12 as 12.000, while the dilution
        // factor stays a plain 5.
        EXPECT_EQ(MethodEditorTest::TextOf(panel, page, kSampleVolume), CString(_T("1.500")));
        EXPECT_EQ(MethodEditorTest::TextOf(panel, page, kRinseVolume), CString(_T("12.000")));
        EXPECT_EQ(MethodEditorTest::TextOf(panel, page, kDilutionFactor), CString(_T("5")));
        // The script chooses no mode, so this is the one the new page came with, and it brings two
        // calibration entries.
        EXPECT_EQ(page.GetMethod().amActive, AM_ALT_TIC_AND_NPOC);
        EXPECT_EQ(page.GetMethod().lstCalibAna.GetCount(), 2);
        EXPECT_EQ(page.GetMethod().strCreatedBy, CString(_T("admin")));
    });
}

TEST_F(MethodEndToEndTest, StandardsTypedOnTheCalibrationPageAreStoredAndReadBack) {
    ASSERT_TRUE(WaitUntilReady());
    constexpr short kStock = 1072;
    constexpr int kNpoc = 26, kToc = 2;
    // The table's cells, reagent water's replicates then standards 1 and 2.
    const std::vector<CString> typed = {_T("2"), _T("5.000"), _T("3"), _T("20.000"), _T("3")};
    // Reads the cells in the order of `typed`: (1,2), (2,1), (2,2), (3,1), (3,2). Cell (1,1) is
    // neither typed nor read. Both lists must change together if a cell is added.
    const auto table = [](PanelDriver& panel, CCalibModePage& toc) {
        std::vector<CString> cells;
        panel.OnGui([&] {
            cells = {toc.GetGrid().GetItemTextEx(1, 2), toc.GetGrid().GetItemTextEx(2, 1),
                     toc.GetGrid().GetItemTextEx(2, 2), toc.GetGrid().GetItemTextEx(3, 1),
                     toc.GetGrid().GetItemTextEx(3, 2)};
        });
        return cells;
    };
    RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
        ASSERT_TRUE(panel.LogIn(_T("admin"), CString(kDevicePassword)));
        COperatorPanelDlg* main = panel.WaitForMainWindow(kReadySeconds * 1000);
        ASSERT_NE(main, nullptr);
        CEditorMethodDlg& page = *main->GetMethodPage();
        CKeyPadDlg* keypad = GetKeypadWindow();
        ASSERT_NE(keypad, nullptr);
        MethodEditorTest::Press(panel, page, kNew);
        MethodEditorTest::Type(panel, page, kName, _T("Lake Standards"));
        MethodEditorTest::ChooseMode(panel, page, kNpoc);
        panel.Click(&page, kCalibrations);
        auto* dialog = panel.WaitForWindow<CEditorMthCalibDlg>();
        ASSERT_NE(dialog, nullptr);
        CCalibModePage* toc = dialog->GetPage(kToc);
        ASSERT_NE(toc, nullptr);
        using calib_keypad_input::TypeIntoCell;
        // Column 1 takes a standard's value and column 2 its replicates: "5" is read back as
        // 5.000, whereas "3" stays 3.
        TypeIntoCell(panel, *toc, *keypad, 1, 2, "2");
        TypeIntoCell(panel, *toc, *keypad, 2, 1, "5");
        TypeIntoCell(panel, *toc, *keypad, 2, 2, "3");
        TypeIntoCell(panel, *toc, *keypad, 3, 1, "20");
        TypeIntoCell(panel, *toc, *keypad, 3, 2, "3");
        panel.Type(toc, kStock, _T("100"));
        // Cleared before OK, so that the last box, if the dialog stays open, tells why, and so
        // that the count after Save includes whatever OK raised.
        platform::ui::ClearMessageBoxLog();
        panel.Click(dialog, IDOK);
        ASSERT_TRUE(panel.WaitUntil([] { return ui_testing::FindWindowOf<CEditorMthCalibDlg>() == nullptr; }))
            << (BoxTexts().empty() ? std::string() : BoxTexts().back().ToUtf8());
        // The shipped minimum volume asks about NPOC's default volumes; Yes.
        MethodEditorTest::Press(panel, page, kSave);
        // Asserted before the indexing below: first the question about volumes, then the notice
        // that the method was saved.
        ASSERT_EQ(BoxTexts().size(), 2u);
        EXPECT_EQ(BoxTexts()[0].Find(_T("[W.03.0445]")), 0);
        EXPECT_EQ(BoxTexts()[1], CString(_T("[N.02.0238] Method has been saved.")));
        const CString stored = page.GetMethod().strName;
        // A new page, then the stored method opened from the device's list
        // and its calibration shown again.
        MethodEditorTest::Press(panel, page, kNew);
        panel.Click(&page, kOpen);
        MethodEditorTest::PickFromList(panel, stored);
        ASSERT_TRUE(
            panel.WaitUntil([&] { return page.GetState() == CEditorMethodDlg::METHOD_STATE_STORED; }));
        panel.Click(&page, kCalibrations);
        // The earlier dialog has closed, so both `dialog` and `toc` must be fetched again before
        // they are used.
        dialog = panel.WaitForWindow<CEditorMthCalibDlg>();
        ASSERT_NE(dialog, nullptr);
        toc = dialog->GetPage(kToc);
        ASSERT_NE(toc, nullptr);
        EXPECT_EQ(table(panel, *toc), typed);
        EXPECT_EQ(MethodEditorTest::TextOf(panel, *toc, kStock), CString(_T("100.000")));
        // Nothing was changed this time, so Cancel closes the dialog, and the wait keeps the
        // script from ending while it is still up.
        panel.Click(dialog, IDCANCEL);
        ASSERT_TRUE(
            panel.WaitUntil([] { return ui_testing::FindWindowOf<CEditorMthCalibDlg>() == nullptr; }));
    });
}

} // namespace
