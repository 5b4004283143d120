/*
 * Requests a touch calibration by writing one registry value, then tells the user how it went. Run
 * and WriteRegistryDword share WriteValue, which returns 1 or -1 and hands back the registry
 * error; Run puts that error into its message box, while WriteRegistryDword drops it.
 */
#include "tools/touch_calibrate/touch_calibrate.h"

#include "platform/core/cstring.h"
#include "platform/os/registry.h"
#include "platform/os/win_error.h"
#include "platform/ui/message_box.h"
#include "tools/common/debug_output.h"

namespace touch_calibrate {
namespace {

constexpr const char* kInstructions =
    "Wait five seconds, then remove USB drive. Next, either cycle power off and back on, or press RESET "
    "button to initiate touchscreen calibration.";
constexpr const char* kFailure = "The touchscreen calibration could not be requested (error %u).";

void Trace(const CString& text) {
    tools::DebugOutput((text + _T("\r\n")).ToUtf8());
}

// The write, with the error of the step that failed.
int WriteValue(LONG& error) {
    platform::RegistryKey key;
    LONG result =
        platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, "HARDWARE\\DEVICEMAP\\TOUCH", key);
    // Each step runs only if the one before succeeded, so the result keeps the first error.
    if (result == platform::ERROR_SUCCESS) {
        result = key.SetDword("ForceCalibration", 1);
    }
    if (result == platform::ERROR_SUCCESS) {
        // The user is told to cycle the power next, so the value must be stored before success is
        // reported.
        result = key.Flush();
    }
    error = result;
    if (result != platform::ERROR_SUCCESS) {
        // The registry layer reports through its results only.
        platform::SetLastError(static_cast<DWORD>(result));
        CString text;
        text.Format(_T("WriteRegistryDword: ForceCalibration failed with error %u, GetLastError %u"),
                    static_cast<unsigned>(result), static_cast<unsigned>(platform::GetLastError()));
        Trace(text);
        return -1;
    }
    return 1;
}

} // namespace

int WriteRegistryDword() {
    LONG error = 0;
    return WriteValue(error);
}

int Run() {
    Trace(_T("TOUCH_CALIBRATE: Setting REG entry to force new touch cal."));
    LONG error = 0;
    const int result = WriteValue(error);
    CString text(kInstructions);
    // The instructions are replaced on failure, so nobody is told to restart for a calibration
    // that was not requested.
    if (result != 1) {
        text.Format(CString(kFailure), static_cast<unsigned>(error));
    }
    MessageBox(nullptr, text, _T("Touch Calibration"),
               MB_OK | (result == 1 ? MB_ICONINFORMATION : MB_ICONERROR));
    return result;
}

} // namespace touch_calibrate
