#pragma once

// The checks the core runs before it starts a run: one pass over the active
// sequence and configuration, the loaded sequence's pre-load checks and the
// instrument's readiness, each failed check listed in one error text. The
// readiness checks are also used alone by the self test and the power-up state.
// Every member is static; nothing is kept between calls.
#include <cstdint>
#include <functional>

#include "platform/core/cstring.h"
#include "shared_types/records/enums.h"

class TOCConfigStruct;
class RingdownCRDSStatusStruct;

class CCoreUtil {
public:
    // Bits of the failed-check mask of CheckPreRunSanity.
    static constexpr unsigned long kNoActiveConfig = 0x1;
    static constexpr unsigned long kPICBoardFailed = 0x4;
    static constexpr unsigned long kSyringePumpFailed = 0x8;
    static constexpr unsigned long kAutosamplerFailed = 0x10;
    static constexpr unsigned long kSignalFailed = 0x40;
    static constexpr unsigned long kRsxLinkFailed = 0x100;
    static constexpr unsigned long kHeatersFailed = 0x400;
    static constexpr unsigned long kNoActiveSequence = 0x800;
    static constexpr unsigned long kLeakTestWarning = 0x2000;
    static constexpr unsigned long kLeakTestFailed = 0x4000;
    static constexpr unsigned long kPressureFailed = 0x8000;
    static constexpr unsigned long kFlowFailed = 0x10000;
    static constexpr unsigned long kDiskSpaceFailed = 0x20000;
    static constexpr unsigned long kSelfTestWarning = 0x40000;
    static constexpr unsigned long kSelfTestFailed = 0x80000;
    static constexpr unsigned long kSolidsFurnaceFailed = 0x100000;
    // A bit of its own, so that a changed detector type is never read as a
    // missing configuration.
    static constexpr unsigned long kCO2DetectorTypeChanged = 0x200000;

    // Early stops of CheckPreRunSanity.
    static constexpr int kDateNotSet = -15;
    static constexpr int kSolidsFurnaceOff = -50;
    static constexpr int kSolidsPoweredOffOn = -51;
    static constexpr int kSolidsModuleError = -52;
    static constexpr int kSolidsNotAnswering = -53;
    static constexpr int kDispenseSpeedTooHigh = -54;

    // 0 when every check passed, -1 when any failed (texts collected in
    // `error`, one line each), -15 for an unset clock, -50 to -54 for the
    // solids and dispense-speed stops, or the service's code when no active
    // sequence can be read. `failed` receives the failed-check bits;
    // `preLoad` the pre-load check's result, only when it failed.
    static int CheckPreRunSanity(unsigned long& failed, unsigned long& preLoad, CString& error);
    // The run start's entry: the checks above (or the installed replacement).
    static int CheckPreRunSanity(CString& error);
    // Replaces the checks of the run start (null restores them); for the
    // controller's own tests.
    using PreRunSanityCheck = std::function<int(CString& error)>;
    static void SetPreRunSanityCheck(PreRunSanityCheck check);

    // ---- readiness checks ----
    // The zone temperature read's result: negative when the board is silent.
    static int CheckPICBoard(CString& error);
    static int CheckSyringePump(CString& error);
    // 0; -1 not connected; -2 the rotary sampler's cover is off or unknown.
    static int CheckASResponse(SampleIntro intro, CString& error);
    // 0; -1/-2 CO2 out of range/silent; -3/-4 nitrogen out of range/silent.
    static int CheckSignalData(int checkNitrogen, CString& error);
    static int CheckPressure(CString& error);
    static int CheckFlow(CString& error);
    static int CheckHeatedZones(const TOCConfigStruct& config, CString& error);
    static int CheckHeater(const TOCConfigStruct& config, CString& error);
    // 1 when transfer is disabled (not a failure), 0 connected, else negative.
    static int CheckDtsRsx(CString& error);
    // 0; -1 failed; -2 warning; -3 no service; or the service's code.
    static int CheckLastLeakTest(CString& error);
    // 0; -1 failed; -3 no service; or the service's code.
    static int CheckLastSelfTest(CString& error);
    static int GetFreeDiskSpaceAvailable(std::uint64_t& kilobytes);
    static int CheckFreeDiskSpace(CString& error);
    static int CheckForCO2DetectorType(CString& error, int reserved1 = 0, int reserved2 = 0, int reserved3 = 0);
    // 0; -1 below the solids minimum; -54 above the non-solids maximum.
    static int CheckDispenseSpeed(CString& error);
    // 0; -1 XYZ; -2 rotary; -3 at-line.
    static int CheckForVialPositionVsSampleIntro(SampleIntro intro, int vial, CString& error);
    static int CheckCRDSCommunicationStatus(const RingdownCRDSStatusStruct& status, CString& error);
    static int CheckPreRunSanityForSolidsCRDS(CString& error);
    static int CheckASCalibrated(SampleIntro intro, CString& error);
    static int CheckLIMSDirectory(CString& error);

    CCoreUtil() = delete;
};
