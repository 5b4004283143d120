// The method editor against DeviceHost and the simulated instrument as
// processes, at a high time scale: a method built on screen is stored by the
// device and reads back as it was typed.
#include "operator_panel/editors/method/method_dialog_hooks.h"
#include "operator_panel/editors/tests/method_editor_fixture.h"
#include "operator_panel/test_support/device_fixture.h"

namespace {

using namespace method_testing;

constexpr const char* kDevicePassword = "Editor-E2e-1";

class MethodEndToEndTest : public panel_testing::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        StartDevice(kDevicePassword);
    }
    void TearDown() override {
        method_dialogs::SetCalibrationDialog(nullptr);
        DeviceFixture::TearDown();
    }
};

TEST_F(MethodEndToEndTest, AMethodBuiltOnScreenIsStoredAndReadsBackAsTyped) {
    ASSERT_TRUE(WaitUntilReady());
    MethodEditorTest::CalibrateOnScreen();
    RunPanel(DeviceArguments(), [&](PanelDriver& panel) {
        ASSERT_TRUE(panel.LogIn(_T("admin"), CString(kDevicePassword)));
        COperatorPanelDlg* main = panel.WaitForMainWindow(kReadySeconds * 1000);
        ASSERT_NE(main, nullptr);
        CEditorMethodDlg& page = *main->GetMethodPage();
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
        EXPECT_EQ(stored.Find(_T("River Intake - ")), 0) << stored.ToUtf8();
        EXPECT_EQ(MethodEditorTest::TextOf(panel, page, kName), stored);
        // A new page, then the stored method opened from the device's list.
        MethodEditorTest::Press(panel, page, kNew);
        EXPECT_EQ(MethodEditorTest::TextOf(panel, page, kSampleVolume), CString(_T("1.000")));
        panel.Click(&page, kOpen);
        MethodEditorTest::PickFromList(panel, stored);
        ASSERT_TRUE(
            panel.WaitUntil([&] { return page.GetState() == CEditorMethodDlg::METHOD_STATE_STORED; }));
        EXPECT_EQ(MethodEditorTest::TextOf(panel, page, kName), stored);
        EXPECT_EQ(MethodEditorTest::TextOf(panel, page, kSampleVolume), CString(_T("1.500")));
        EXPECT_EQ(MethodEditorTest::TextOf(panel, page, kRinseVolume), CString(_T("12.000")));
        EXPECT_EQ(MethodEditorTest::TextOf(panel, page, kDilutionFactor), CString(_T("5")));
        EXPECT_EQ(page.GetMethod().amActive, AM_ALT_TIC_AND_NPOC);
        EXPECT_EQ(page.GetMethod().lstCalibAna.GetCount(), 2);
        EXPECT_EQ(page.GetMethod().strCreatedBy, CString(_T("admin")));
    });
}

} // namespace
