// The wait for the syringe pump that every syringe command ends with.
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "platform/os/clock.h"

int CTOCHardwareResource::WaitTillSyringeReady(DWORD milliseconds, CString /*text*/) {
    const DWORD timeout = milliseconds == 0 ? 300000 : milliseconds;
    if (!CSyringe::HasInstance()) {
        return -1;
    }
    const DWORD start = platform::Clock::GetTickCount();
    while (CSyringe::IsSyringeReady() != 1) {
        if (platform::Clock::GetTickCount() - start >= timeout) {
            return -1;
        }
        platform::Clock::Sleep(1000);
    }
    return 0;
}
