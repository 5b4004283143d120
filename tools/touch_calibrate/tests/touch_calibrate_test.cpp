// TouchCalibrate in process, its box answered by script, on a temporary
// flash store's registry.
#include "platform/os/registry.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/os/win_error.h"
#include "platform/ui/messages.h"
#include "platform/ui/testing/gui_program.h"
#include "platform/ui/testing/gui_test.h"
#include "tools/touch_calibrate/touch_calibrate.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr const char* kTouchKey = "HARDWARE\\DEVICEMAP\\TOUCH";
// Repeated here rather than shared with the program, so a change to the user's text fails the
// test.
constexpr const char* kInstructions =
    "Wait five seconds, then remove USB drive. Next, either cycle power off and back on, or press RESET "
    "button to initiate touchscreen calibration.";

// A missing key and a missing value both give nullopt; the test opens the key separately to tell
// them apart.
std::optional<DWORD> ForceCalibration() {
    platform::RegistryKey key;
    DWORD value = 0;
    if (platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, kTouchKey, key) !=
            platform::ERROR_SUCCESS ||
        key.QueryDword("ForceCalibration", value) != platform::ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

// One row holds the registry before the run and everything expected after it. valueBefore counts
// only when keyPresent is true.
struct TouchCase {
    const char* name;
    bool keyPresent;
    std::optional<DWORD> valueBefore;
    int exitCode;
    std::optional<DWORD> valueAfter;
    const char* boxText;
    UINT boxType;
    const char* traces;
};

// GoogleTest finds this by argument lookup and prints the row's name instead of its raw bytes.
void PrintTo(const TouchCase& touch, std::ostream* out) {
    *out << touch.name;
}

class TouchCalibrateTest : public ui_testing::GuiTest, public testing::WithParamInterface<TouchCase> {};

TEST_P(TouchCalibrateTest, RequestsTheCalibrationAndTellsTheUser) {
    // Must come before any registry call, so that the keys land in the temporary root.
    platform::testing::ScopedTempRoot root("qxctoc-touch");
    const TouchCase& touch = GetParam();
    if (touch.keyPresent) {
        platform::RegistryKey key;
        ASSERT_EQ(platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine, kTouchKey, key),
                  platform::ERROR_SUCCESS);
        if (touch.valueBefore) {
            key.SetDword("ForceCalibration", *touch.valueBefore);
        }
    }
    // The answer is set up before Run, which shows its box and returns only after it is answered.
    ui_testing::AnswerMessageBoxes(IDOK);
    testing::internal::CaptureStderr();
    EXPECT_EQ(touch_calibrate::Run(), touch.exitCode);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), touch.traces);
    EXPECT_EQ(ForceCalibration(), touch.valueAfter);
    // Run must not create a missing key, so its presence has to be the same as before.
    platform::RegistryKey key;
    EXPECT_EQ(platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, kTouchKey, key) ==
                  platform::ERROR_SUCCESS,
              touch.keyPresent);
    const auto boxes = platform::ui::MessageBoxLog();
    // An assertion that ends the test, because the lines below index the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.ToUtf8(), touch.boxText);
    EXPECT_EQ(boxes[0].caption.ToUtf8(), "Touch Calibration");
    EXPECT_EQ(boxes[0].type, touch.boxType);
}

constexpr const char* kSetting = "TOUCH_CALIBRATE: Setting REG entry to force new touch cal.\r\n";

// The first three rows differ only in the starting value and all end at 1. In the last, opening
// the key fails with 2, so Run returns -1, the box shows that number and a second trace line
// follows.
const TouchCase kCases[] = {
    {"ValueAlreadySetIsWrittenAgain", true, 1, 1, 1, kInstructions, MB_OK | MB_ICONINFORMATION, kSetting},
    {"ValueClearedIsSet", true, 0, 1, 1, kInstructions, MB_OK | MB_ICONINFORMATION, kSetting},
    {"ValueMissingIsCreated", true, std::nullopt, 1, 1, kInstructions, MB_OK | MB_ICONINFORMATION, kSetting},
    // ERROR_FILE_NOT_FOUND (2) for the key; the thread's last error says the same.
    {"KeyMissingWritesNothingAndSaysSo", false, std::nullopt, -1, std::nullopt,
     "The touchscreen calibration could not be requested (error 2).", MB_OK | MB_ICONERROR,
     "TOUCH_CALIBRATE: Setting REG entry to force new touch cal.\r\n"
     "WriteRegistryDword: ForceCalibration failed with error 2, GetLastError 2\r\n"},
};

// The row names become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Registry, TouchCalibrateTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TouchCase>& info) { return info.param.name; });

} // namespace
