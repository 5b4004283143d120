// TouchCalibrate: started by Launchpad from a stick or card; reads no
// arguments. Its exit code is 1 when the calibration was requested, else -1.
#include "platform/ui/application.h"
#include "tools/touch_calibrate/touch_calibrate.h"

int main() {
    platform::ui::EnsureApplication();
    return touch_calibrate::Run();
}
