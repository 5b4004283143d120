/*
 * Collects polled pressures in a ring and compares their mean with the set point they were taken
 * at. AddEPCReading restarts the ring when the set point moves, stores the reading and passes on
 * to VerifyEPC, unless another activity controls the pressure. VerifyEPC works on the shared ring
 * under the same lock, then raises or clears the system error after releasing it.
 */
#include "analyzer_engine/maintenance/epc_internal_diagnostics_handler.h"

#include <array>
#include <cmath>
#include <mutex>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "shared_types/status/activity_controller.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kSystemErrorText = 1683;
constexpr UINT kVarianceText = 3100;
constexpr UINT kRunAbortedText = 1684;
constexpr float kVarianceLimitPercent = 20.0F;

// total counts the readings since the last restart and picks the slot, while count stops at 30.
// startIndex is the oldest reading: with total at 31 the new one goes to slot 1 and the oldest is
// in slot 2.
struct Ring {
    std::array<float, CEPCInternalDiagnosticsHandler::kRingSize> readings{};
    int writeIndex = 0;
    int startIndex = 0;
    int count = 0;
    int total = 0;
    float referenceSetPoint = 0.0F;
};

// The poll is the only writer; the lock keeps tests that read the count
// from another thread race-free.
std::mutex& RingLock() {
    static std::mutex lock;
    return lock;
}

Ring& TheRing() {
    static Ring ring;
    return ring;
}

bool SomethingElseSetsThePressure() {
    const CActivityController* activities = CActivityController::GetInstance();
    return activities->IsExecutingActivity(CActivityController::EPC_CALIBRATION) != 0 ||
           activities->IsExecutingActivity(CActivityController::EFC_CALIBRATION) != 0 ||
           activities->IsExecutingActivity(CActivityController::SHUTDOWN) != 0 ||
           RunFlags::gasSaverActive.load();
}

} // namespace

int CEPCInternalDiagnosticsHandler::AddEPCReading(float reading) {
    float setPoint = 0.0F;
    CHardware::GetInstance()->GetEPCPressureSetPoint(setPoint);
    {
        std::lock_guard held(RingLock());
        Ring& ring = TheRing();
        // Only a change of a whole psi or more restarts the ring.
        const auto difference = static_cast<int>(setPoint - ring.referenceSetPoint);
        // The comparison is with the reference, not the previous set point, so small moves add up:
        // from 25.0, a change to 25.9 keeps the ring and 26.0 restarts it.
        if (std::abs(difference) > 0) {
            ring.total = 0;
            ring.count = 0;
            ring.referenceSetPoint = setPoint;
        }
        const int slot = ring.total % kRingSize;
        ring.writeIndex = slot;
        ring.readings[static_cast<std::size_t>(slot)] = reading;
        if (ring.total < kRingSize) {
            ++ring.count;
            ring.startIndex = 0;
        } else {
            ring.startIndex = slot + 1 == kRingSize ? 0 : slot + 1;
        }
        ++ring.total;
        // Drops the whole ring, including the reading just stored, so 15 new ones are needed
        // afterwards. An error already raised is left as it is.
        if (SomethingElseSetsThePressure()) {
            ring.writeIndex = 0;
            ring.startIndex = 0;
            ring.count = 0;
            ring.total = 0;
            return 0;
        }
    }
    // Called after the lock is released, because VerifyEPC takes the same non-recursive mutex.
    return VerifyEPC();
}

int CEPCInternalDiagnosticsHandler::VerifyEPC() {
    float mean = 0.0F;
    float reference = 0.0F;
    {
        std::lock_guard held(RingLock());
        const Ring& ring = TheRing();
        // Too few readings neither raise nor clear the error.
        if (ring.count < kMinimumReadings) {
            return 0;
        }
        float sum = 0.0F;
        for (int i = 0; i < ring.count; ++i) {
            sum += ring.readings[static_cast<std::size_t>((ring.startIndex + i) % kRingSize)];
        }
        mean = sum / static_cast<float>(ring.count);
        reference = ring.referenceSetPoint;
    }
    // No percentage exists of a 0 psi set point: the EPC is not judged then.
    if (reference == 0.0F) {
        return 0;
    }
    // The difference is truncated to whole psi first.
    const auto difference = static_cast<int>(mean - reference);
    // At a set point of 25, a mean of 20.1 is off by 4.9, cut to 4, which is 16 % and passes; a
    // mean of 19.0 gives 6, or 24 %, and raises the error.
    const float deviation = static_cast<float>(std::abs(difference)) / reference * 100.0F;
    if (deviation > kVarianceLimitPercent) {
        CString line;
        line.Format(
            _T("[CEPCInternalDiagnosticsHandler::VerifyEPC] - ERROR!!! EPC verification Failed. Detail(s): ")
            _T("Setpoint=%f Current=%f\n"),
            static_cast<double>(reference), static_cast<double>(mean));
        TOCGenUtil::WriteToDebugFile(line);
        const CString message =
            TOCGenUtil::LoadStringW(kSystemErrorText) + _T(" ") + TOCGenUtil::LoadStringW(kVarianceText);
        CSystemErrorHandler::RaiseSystemError(message,
                                              message + _T("\n") + TOCGenUtil::LoadStringW(kRunAbortedText),
                                              RUNLOG_ERROR, 0, kEPCVarianceBit);
    } else {
        CSystemErrorHandler::ClearSystemError(kEPCVarianceBit);
    }
    return 0;
}

// Also sets the reference back to 0, but leaves a raised system error alone.
void CEPCInternalDiagnosticsHandler::Reset() {
    std::lock_guard held(RingLock());
    TheRing() = Ring{};
}

int CEPCInternalDiagnosticsHandler::GetReadingCount() {
    std::lock_guard held(RingLock());
    return TheRing().count;
}
