// Before a state machine is paused, the syringe pump and the autosampler
// must have ended what they were doing.
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/peripherals/xy_sampler.h"
#include "platform/os/clock.h"

namespace {

using HR = CTOCHardwareResource;

constexpr DWORD kPollMs = 500;
// Handed to the rotary and solids waits only. The XYZ sampler is asked for its status once per
// pass, so its waiting is done by the caller's loop.
constexpr DWORD kSamplerWaitMs = 20000;
constexpr UINT kSyringeBusyText = 9797;
constexpr UINT kSamplerBusyText = 9798;
constexpr UINT kBothBusyText = 9799;

void Log(LPCTSTR text) {
    HR::WriteDebugLine(CString(_T("[CTOCHardwareResource::ReadyAllPeripherals] - ")) + text);
}

// Makes one attempt and may itself block for up to kSamplerWaitMs. A device without a case counts
// as ready, so it cannot hold up a pause.
bool IsSamplerReady(int device) {
    CString error;
    switch (device) {
    case SI_ROTARY_AS:
        Log(_T("Waiting for Rotary Autosampler to be READY ... \n"));
        return CRotarySampler::GetInstance()->WaitForSamplerReady(kSamplerWaitMs, error) >= 0;
    case SI_XYZ_AS:
        Log(_T("Waiting for XYZ Autosampler to be READY ... \n"));
        return CXYSampler::GetInstance()->GetXYZSamplerStatus(error) == 1;
    case SI_SOLIDS:
        return HR::WaitTillSolidsModuleIdle(kSamplerWaitMs, error) >= 0;
    default:
        return true;
    }
}

} // namespace

// Returns 0 when both are ready, -1 for a busy syringe, -2 for a busy sampler and -3 for both. An
// abort also gives 0, whatever the peripherals are doing.
int CTOCHardwareResource::ReadyAllPeripherals(DWORD timeoutMs, CString& error) {
    Log(_T("Begins ... \n"));
    const int device = GetActiveSampleIntroDevice();
    // No pump object: nothing a pause could catch in the middle of a stroke.
    bool syringeReady = !CSyringe::HasInstance();
    bool samplerReady = device == SI_MANUAL_SYRINGE || device == SI_SIPPER;
    const DWORD start = platform::Clock::GetTickCount();
    for (;;) {
        // Readiness is kept once seen: a peripheral that was ready in one pass is not asked again
        // while the other is waited for.
        if (!syringeReady) {
            Log(_T("Waiting for Syringe to be ready ... \n"));
            syringeReady = CSyringe::IsSyringeReady() == 1;
            if (syringeReady) {
                Log(_T("Syringe is READY ... \n"));
            }
        }
        if (!samplerReady) {
            samplerReady = IsSamplerReady(device);
        }
        if (IsSystemAbort()) {
            return 0;
        }
        // Tested after the checks, so even a timeout of 0 makes one full pass. A blocking sampler
        // wait can carry the call past timeoutMs.
        if ((syringeReady && samplerReady) || platform::Clock::GetTickCount() - start >= timeoutMs) {
            break;
        }
        platform::Clock::Sleep(kPollMs);
    }
    int result = 0;
    if (syringeReady && samplerReady) {
        error.Empty();
    } else if (samplerReady) {
        error = Text(kSyringeBusyText);
        result = -1;
    } else if (syringeReady) {
        error = Text(kSamplerBusyText);
        result = -2;
    } else {
        error = Text(kBothBusyText);
        result = -3;
    }
    Log(_T("ENDS ... \n"));
    return result;
}
