/*
 * Reads and writes a solids module's registers over Modbus and keeps the last values read in a
 * cache that can be queried without bus traffic. Register reads update the cache, and the loader
 * position and output states are decoded from its status mask, so they are as fresh as the last
 * status read. Writes are traced with their outcome and report a failure code of their own per
 * register, with -100 for a missing bus. SetLocalModbus should come before GetInstance, because
 * the constructor already reads the module.
 */
#include "analyzer_engine/peripherals/solids_module.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/bus/single_instance.h"
#include "analyzer_engine/bus/small_board_access.h"
#include "analyzer_engine/bus/firmware_text.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "platform/os/clock.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kNoBusText = 4075;
constexpr UINT kSqueezeTimeText = 4082;
constexpr UINT kFillTimeText = 4083;
constexpr UINT kFlushCycleText = 4084;
constexpr UINT kNoSettingsText = 4086;
// The position in the array is the bit number in the error mask, so entries must not be reordered.
constexpr UINT kErrorBitTexts[] = {4116, 4117, 4118, 4119, 4120, 4121, 4242};

// Gates the error register: RefreshModuleInfo reads that register just when this status bit is
// set.
constexpr WORD kErrorPending = 0x1;
constexpr WORD kLoaderMoving = 0x2;
constexpr WORD kMacroRunning = 0x4;
constexpr DWORD kConnectWindowMs = 5000;
constexpr DWORD kConnectRetryMs = 1000;

// Borrowed, not owned, and separate from other drivers' pointers because it is local to this
// source.
std::atomic<CLocalModbus*> g_bus{nullptr};

// The last values read, for the status poll; kept apart from the object so
// that they survive it. One lock keeps a snapshot of the five consistent.
std::mutex g_cacheLock;
SolidsModuleInfo g_cache;

// The change runs with the lock held and the mutex is not recursive, so it must not call
// UpdateCache or CachedInfo. Bus transfers belong outside it, or a slow read would block the
// status poll.
template <class Change> void UpdateCache(Change change) {
    std::lock_guard lock(g_cacheLock);
    change(g_cache);
}

// Returns a copy, so the caller can use the values after the lock is gone.
SolidsModuleInfo CachedInfo() {
    std::lock_guard lock(g_cacheLock);
    return g_cache;
}

int NoBus(CString& error) {
    error = TOCGenUtil::LoadStringW(kNoBusText);
    return -100;
}

// One register read: 0, or `failure` with the bus's text.
int Read(CLocalModbus* bus, int reg, WORD& value, CString& error, int failure) {
    return small_board::ReadRegister(bus, CSolidsModule::kSlave, reg, value, error) == 0 ? 0 : failure;
}

// The format must take one integer and then one string, in that order. The error text is used just
// on failure, so text left over from an earlier call does not show up beside a success.
void TraceOutcome(LPCTSTR format, int value, int result, const CString& error) {
    CString line;
    line.Format(format, value, result == 0 ? CString(_T("Success")) : error);
    small_board::Trace(line);
}

// One register write followed by its trace line with `traceValue`: 0, or
// `failure` with the bus's text; -100 without a bus, untraced.
int WriteTraced(int reg, WORD value, int failure, LPCTSTR traceFormat, int traceValue, CString& error) {
    CLocalModbus* bus = g_bus.load();
    if (bus == nullptr) {
        return NoBus(error);
    }
    const int result =
        small_board::WriteRegister(bus, CSolidsModule::kSlave, reg, value, error) == 0 ? 0 : failure;
    TraceOutcome(traceFormat, traceValue, result, error);
    return result;
}

// Looked up at each call, so a change of the active configuration takes effect at the next
// temperature access. Null covers both a missing record and one of another type, and the callers
// have to test for it.
const CTOCCnfgSolids* SolidsSettings() {
    CString ignored;
    return dynamic_cast<const CTOCCnfgSolids*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgSolids, ignored));
}

// A register holds 16 bits: larger requests are held at its top.
WORD RegisterValue(long long value) {
    return static_cast<WORD>(std::clamp(value, 0LL, 65535LL));
}

} // namespace

// Fills the cache once so that cached queries have something to show. Errors are dropped because a
// constructor has no result to give; a version of 0 marks that the first refresh did not complete,
// which includes the case of missing solids settings.
CSolidsModule::CSolidsModule() {
    CString ignored;
    if (RefreshModuleInfo(ignored) != 0) {
        UpdateCache([](SolidsModuleInfo& cache) { cache.nFirmwareVersion = 0; });
        return;
    }
    DWORD word = 0;
    ReadFirmwareVersion(word, ignored);
}

CSolidsModule* CSolidsModule::GetInstance() {
    return SingleInstance<CSolidsModule>::Get();
}

void CSolidsModule::Release() {
    SingleInstance<CSolidsModule>::Release();
}

CLocalModbus* CSolidsModule::SetLocalModbus(CLocalModbus* bus) {
    g_bus.store(bus);
    return bus;
}

// Returns 1, 0 or -100. The time is tested after a failed read and before the pause, so quick
// failures give about six tries, at 0 to 5 s. The pointer is loaded once for the whole loop, so
// the bus object must stay alive that long.
int CSolidsModule::IsConnected() {
    CLocalModbus* bus = g_bus.load();
    if (bus == nullptr) {
        return -100;
    }
    const DWORD start = platform::Clock::GetTickCount();
    for (;;) {
        WORD value = 0;
        CString ignored;
        if (Read(bus, kFirmwareRegister, value, ignored, -1) == 0) {
            UpdateCache([value](SolidsModuleInfo& cache) { cache.nFirmwareVersion = value; });
            return 1;
        }
        if (platform::Clock::GetTickCount() - start >= kConnectWindowMs) {
            return 0;
        }
        platform::Clock::Sleep(kConnectRetryMs);
    }
}

// The cache changes just on success, so GetLoaderPosition and GetOutputStates go on using the last
// good mask after a failed read.
int CSolidsModule::GetStatusMask(WORD& mask, CString& error) {
    CLocalModbus* bus = g_bus.load();
    if (bus == nullptr) {
        return NoBus(error);
    }
    const int result = Read(bus, kStatusRegister, mask, error, -1);
    if (result == 0) {
        UpdateCache([mask](SolidsModuleInfo& cache) { cache.wStatusMask = mask; });
    }
    return result;
}

int CSolidsModule::ReadFirmwareVersion(DWORD& word, CString& error) {
    CLocalModbus* bus = g_bus.load();
    if (bus == nullptr) {
        return NoBus(error);
    }
    WORD value = 0;
    if (Read(bus, kFirmwareRegister, value, error, -1) != 0) {
        return -1;
    }
    word = value;
    UpdateCache([value](SolidsModuleInfo& cache) { cache.nFirmwareVersion = value; });
    return 0;
}

int CSolidsModule::GetFirmwareVersion(CString& version, CString& error) {
    // Emptied first, so a failed read cannot leave an older version text in the caller's string.
    version.Empty();
    DWORD word = 0;
    const int result = ReadFirmwareVersion(word, error);
    if (result == 0) {
        version = FirmwareText(word);
    }
    return result;
}

// A 0 means that the write was accepted, not that the loader has arrived; GetLoaderMoveState tells
// when the movement is over.
int CSolidsModule::SetLoaderCommand(int command, CString& error) {
    return WriteTraced(kLoaderRegister, static_cast<WORD>(command), -4,
                       _T("SolidsModule:: Loader Command = %d  [%s]\n"), command, error);
}

// Like the loader command, this returns before the macro has finished. The trace shows the command
// in hexadecimal.
int CSolidsModule::RunMacroCommands(int command, CString& error) {
    return WriteTraced(kMacroRegister, static_cast<WORD>(command), -6,
                       _T("SolidsModule:: RunMacroCommands = %x  [%s]\n"), command, error);
}

// Without settings the thermocouple offset is unknown, so nothing is written and the refusal is
// traced with the requested temperature.
int CSolidsModule::SetTCFurnaceTemp(int temperature, CString& error) {
    if (g_bus.load() == nullptr) {
        return NoBus(error);
    }
    LPCTSTR trace = _T("SolidsModule:: Set TC Furnace temp = %d  [%s]\n");
    const CTOCCnfgSolids* settings = SolidsSettings();
    if (settings == nullptr) {
        error = TOCGenUtil::LoadStringW(kNoSettingsText);
        TraceOutcome(trace, temperature, -1, error);
        return -1;
    }
    // The module works in uncorrected thermocouple values: with an offset of 25, a request of 900
    // is written as 875, and GetTCFurnaceTemp adds the 25 back. The subtraction is done in long
    // long so that it cannot overflow an int; a request of 10 gives -15 and is held at 0. The
    // trace shows the written value.
    const WORD value = RegisterValue(static_cast<long long>(temperature) - settings->nThermoCoupleOffset);
    return WriteTraced(kFurnaceSetRegister, value, -8, trace, value, error);
}

// The two failures differ. An unreadable register gives 0 and leaves the cache alone; missing
// settings give the uncorrected reading, which is still cached, together with -1 and the settings
// text.
int CSolidsModule::GetTCFurnaceTemp(int& temperature, CString& error) {
    CLocalModbus* bus = g_bus.load();
    if (bus == nullptr) {
        return NoBus(error);
    }
    WORD raw = 0;
    if (Read(bus, kFurnaceTempRegister, raw, error, -1) != 0) {
        temperature = 0;
        return -1;
    }
    int result = 0;
    temperature = raw;
    if (const CTOCCnfgSolids* settings = SolidsSettings()) {
        temperature = raw + settings->nThermoCoupleOffset;
    } else {
        error = TOCGenUtil::LoadStringW(kNoSettingsText);
        result = -1;
    }
    UpdateCache([temperature](SolidsModuleInfo& cache) { cache.wTCTemp = static_cast<WORD>(temperature); });
    return result;
}

int CSolidsModule::GetAuxTemp(int& temperature, CString& error) {
    CLocalModbus* bus = g_bus.load();
    if (bus == nullptr) {
        return NoBus(error);
    }
    WORD value = 0;
    const int result = Read(bus, kAuxTempRegister, value, error, -1);
    // No offset applies here. A failed read gives 0 and also caches 0, unlike the furnace
    // temperature, whose last value stays.
    temperature = result == 0 ? value : 0;
    UpdateCache([temperature](SolidsModuleInfo& cache) { cache.wAuxTemp = static_cast<WORD>(temperature); });
    return result;
}

// Zero is a valid time. A negative one returns -18 without touching the bus, while -14 means that
// the write itself failed. A request of 70000 is written as 65535, but the trace shows 70000.
int CSolidsModule::SetPurgeBagSqueezeTime(int seconds, CString& error) {
    if (g_bus.load() == nullptr) {
        return NoBus(error);
    }
    if (seconds < 0) {
        error = TOCGenUtil::LoadStringW(kSqueezeTimeText);
        return -18;
    }
    return WriteTraced(kSqueezeTimeRegister, RegisterValue(seconds), -14,
                       _T("CSolidsModule::SetPurgeBagSqueezeTime = %d [%s]\n"), seconds, error);
}

int CSolidsModule::SetPurgeBagFillTime(int seconds, CString& error) {
    if (g_bus.load() == nullptr) {
        return NoBus(error);
    }
    if (seconds < 0) {
        error = TOCGenUtil::LoadStringW(kFillTimeText);
        return -19;
    }
    return WriteTraced(kFillTimeRegister, RegisterValue(seconds), -15,
                       _T("CSolidsModule::SetPurgeBagFillTime = %d [%s]\n"), seconds, error);
}

// At least one cycle is required, so 0 is refused here although the two times accept it.
int CSolidsModule::SetPurgeBagFlushCycle(int cycles, CString& error) {
    if (g_bus.load() == nullptr) {
        return NoBus(error);
    }
    if (cycles < 1) {
        error = TOCGenUtil::LoadStringW(kFlushCycleText);
        return -20;
    }
    return WriteTraced(kFlushCycleRegister, RegisterValue(cycles), -16,
                       _T("CSolidsModule::SetPurgeBagFlushCycle = %d [%s]\n"), cycles, error);
}

// Stops at the first failure and does not undo what was already written, so a bad cycle count
// leaves the new squeeze and fill times in the module. The code tells which step failed: -18 or
// -14 for squeeze, -19 or -15 for fill, -20 or -16 for cycles. The parameters take fill first,
// though squeeze is written first.
int CSolidsModule::SetPurgeBagConfig(int fillSeconds, int squeezeSeconds, int cycles, CString& error) {
    int result = SetPurgeBagSqueezeTime(squeezeSeconds, error);
    if (result == 0) {
        result = SetPurgeBagFillTime(fillSeconds, error);
    }
    if (result == 0) {
        result = SetPurgeBagFlushCycle(cycles, error);
    }
    return result;
}

int CSolidsModule::GetErrorMask(WORD& mask, CString& error) {
    CLocalModbus* bus = g_bus.load();
    if (bus == nullptr) {
        return NoBus(error);
    }
    const int result = Read(bus, kErrorRegister, mask, error, -7);
    if (result == 0) {
        UpdateCache([mask](SolidsModuleInfo& cache) { cache.wErrorMask = mask; });
    }
    return result;
}

// The door is one bit of the error register. A failed read also sets open to 0, so the flag means
// something just when the result is 0.
int CSolidsModule::IsDoorOpen(int& open) {
    WORD mask = 0;
    CString ignored;
    const int result = GetErrorMask(mask, ignored);
    open = result == 0 && (mask & kDoorOpenBit) != 0 ? 1 : 0;
    return result;
}

// Returns 1 while something runs, 0 when idle and a negative code on failure; state says what
// runs. The loader bit wins over the macro bit, so a status of 0x6 gives state 1, not 2.
int CSolidsModule::GetLoaderMoveState(int& state) {
    state = 0;
    WORD status = 0;
    CString ignored;
    const int result = GetStatusMask(status, ignored);
    if (result != 0) {
        return result;
    }
    if ((status & kLoaderMoving) != 0) {
        state = 1;
    } else if ((status & kMacroRunning) != 0) {
        state = 2;
    }
    return state != 0 ? 1 : 0;
}

int CSolidsModule::GetLoaderPosition(int& position) {
    // The position sits in bits 4 and 5 of the cached mask: 0x0025 shifted right by 4 is 2. No bus
    // access happens here, so refresh the status first if the current position matters.
    position = (CachedInfo().wStatusMask >> 4) & 0x3;
    return 0;
}

// Outputs 0 to 6 are bits 8 to 14 of the cached status: 0x0500 reports outputs 0 and 2 as on and
// the rest as off.
int CSolidsModule::GetOutputStates(int& output0, int& output1, int& output2, int& output3, int& output4,
                                   int& output5, int& output6) {
    const WORD status = CachedInfo().wStatusMask;
    int* outputs[kOutputCount] = {&output0, &output1, &output2, &output3, &output4, &output5, &output6};
    for (int n = 0; n < kOutputCount; ++n) {
        *outputs[n] = (status >> (8 + n)) & 0x1;
    }
    return 0;
}

// One register holds all seven outputs, so a change has to start from the present state. An
// argument of -1 leaves that output alone. With status 0x0500 the start value is 0x05; output0 =
// 0, output1 = 1 and -1 elsewhere give 0x06.
int CSolidsModule::SetIOCommand(CString& error, int output0, int output1, int output2, int output3,
                                int output4, int output5, int output6) {
    if (g_bus.load() == nullptr) {
        return NoBus(error);
    }
    WORD value = 0;
    int result = 0;
    {
        // Held from the status read to the write. Otherwise two threads changing different outputs
        // could both start from the same state, and the later write would undo the earlier one.
        CSingleLock lock(&m_outputLock, TRUE);
        WORD status = 0;
        if (GetStatusMask(status, error) != 0) {
            result = -1;
        } else {
            // The status reports the outputs in bits 8 to 14, while the output register expects
            // them in bits 0 to 6.
            value = static_cast<WORD>((status >> 8) & 0x7F);
            const int requests[kOutputCount] = {output0, output1, output2, output3,
                                                output4, output5, output6};
            for (int n = 0; n < kOutputCount; ++n) {
                if (requests[n] == -1) {
                    continue;
                }
                const auto bit = static_cast<WORD>(1U << n);
                // Just the low 16 bits of a request decide, so 1 and 0xFF both switch on and
                // 0x10000 counts as off.
                value = static_cast<WORD>((requests[n] & 0xFFFF) != 0 ? value | bit : value & ~bit);
            }
            if (small_board::WriteRegister(g_bus.load(), kSlave, kOutputRegister, value, error) != 0) {
                result = -5;
            }
        }
    }
    // Traced after the lock is released, so that logging does not hold up another output change.
    // If the status read failed, the traced value is 0 and nothing was written; -5 marks a failed
    // write.
    TraceOutcome(_T("SolidsModule:: IO Command = %x  [%s]\n"), value, result, error);
    return result;
}

// The status comes first because it decides whether the error register is read. The first failure
// ends the refresh, so values further down the sequence keep their earlier cached state. Results
// go to the cache, not to the caller.
int CSolidsModule::RefreshModuleInfo(CString& error) {
    WORD status = 0;
    int result = GetStatusMask(status, error);
    if (result != 0) {
        return result;
    }
    if ((status & kErrorPending) != 0) {
        WORD mask = 0;
        result = GetErrorMask(mask, error);
        if (result != 0) {
            return result;
        }
    } else {
        // With no error pending the cached mask is cleared without a transfer; otherwise an error
        // that has gone would stay visible.
        UpdateCache([](SolidsModuleInfo& cache) { cache.wErrorMask = 0; });
    }
    int temperature = 0;
    result = GetTCFurnaceTemp(temperature, error);
    if (result != 0) {
        return result;
    }
    return GetAuxTemp(temperature, error);
}

int CSolidsModule::GetModuleInfo(SolidsModuleInfo& info, CString& error) {
    const int result = RefreshModuleInfo(error);
    // On -1 the caller's structure is left untouched. Other codes, such as -7 from the error
    // register or -100 without a bus, still fill it from the cache, so the result has to be
    // checked to know whether the values are new.
    if (result != -1) {
        info = CachedInfo();
    }
    return result;
}

// Involves no bus access and returns 0 whatever the age of the values, which suits frequent
// polling.
int CSolidsModule::GetCachedModuleInfo(SolidsModuleInfo& info) {
    info = CachedInfo();
    return 0;
}

// Valid bits are 0 to 6; a number outside that range gives an empty text instead of reading past
// the table.
CString CSolidsModule::GetErrorBitText(int bit) {
    if (bit < 0 || bit >= static_cast<int>(std::size(kErrorBitTexts))) {
        return CString();
    }
    return TOCGenUtil::LoadStringW(kErrorBitTexts[bit]);
}

// Joins one line per set bit, lowest first: 0x05 gives the texts of bits 0 and 2, both ending in a
// newline. Bits above 6 have no text and are passed over.
CString CSolidsModule::GetErrorMaskText(WORD mask) {
    CString text;
    for (int bit = 0; bit < static_cast<int>(std::size(kErrorBitTexts)); ++bit) {
        if ((mask & (1U << bit)) != 0) {
            text += GetErrorBitText(bit) + _T("\n");
        }
    }
    return text;
}
