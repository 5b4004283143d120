/*
 * Drives a turning tray, needle, stirrer and pumps through single Modbus registers, and confirms
 * motion by polling rather than by trusting a successful write. Vial, needle and homing moves are
 * described as a Movement and run by RunMovement, which waits for a ready sampler, writes, and
 * then waits for the expected register value. Pumps and the stirrer go through Switch, which has
 * no ready check and no retry. The bus pointer and the snapshot are shared by the whole process,
 * so SetLocalModbus has to be called first; without a bus these operations return -100.
 */
#include "analyzer_engine/peripherals/rotary_sampler.h"

#include <atomic>
#include <functional>
#include <mutex>

#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/bus/single_instance.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "platform/os/clock.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kNoBusText = 4075;
constexpr UINT kErrorOccurredText = 2501;
constexpr UINT kTrayText = 2184;
constexpr UINT kThetaText = 2214;
constexpr UINT kAndThetaText = 2064;
constexpr UINT kNeedleText = 2675;
constexpr UINT kAndNeedleText = 2063;
constexpr UINT kTimeoutText = 2498;
constexpr UINT kStatusUnreadableText = 2503;
constexpr UINT kWaitTimeoutText = 2504;
constexpr UINT kFirmwareText = 2516;
constexpr UINT kCommandText = 2773;
constexpr UINT kGoToVialText = 2515;
constexpr UINT kNeedleDownText = 2514;
constexpr UINT kStirrerSpeedText = 2513;
constexpr UINT kSpeedRangeText = 4155;
constexpr UINT kWashPumpText = 2511;
constexpr UINT kWastePumpText = 2510;
constexpr UINT kStirrerText = 2512;
constexpr UINT kOffText = 2655;

constexpr int kAttempts = 3;
constexpr DWORD kPollMs = 1000;
constexpr DWORD kRespondingMs = 5000;
constexpr DWORD kReadyMs = 30000;
constexpr DWORD kTestAllVialsMs = 120000;
constexpr DWORD kAbortMs = 30000;
constexpr DWORD kGoToVialMs = 35000;
constexpr DWORD kNeedleMs = 10000;
constexpr DWORD kHomeNeedleMs = 10000;
constexpr DWORD kHomeTrayXMs = 20000;
constexpr DWORD kHomeTrayThetaMs = 25000;
constexpr DWORD kExtendTrayMs = 10000;
constexpr DWORD kPumpMs = 2000;
constexpr DWORD kStirrerMs = 5000;

// Borrowed, not owned: nothing here deletes it. Read and Write load it afresh for each register
// access, so clearing it during a long wait makes the next access fail instead of using the old
// pointer.
std::atomic<CLocalModbus*> g_bus{nullptr};

// Written by whichever thread reads the registers: the run, the maintenance
// thread, the poller and the cover watcher.
std::mutex g_snapshotLock;
RotaryAsInfo g_snapshot;

CString Load(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

// Formatting and file output are skipped while the setting is off, but the caller has still
// evaluated the arguments.
template <class... Args> void Log(LPCTSTR format, const Args&... args) {
    if (CTOCQ750IniConfig::GetInstance()->EnableRotaryASCommandsLogging) {
        CString line;
        line.Format(format, args...);
        TOCGenUtil::WriteToDebugFile(line);
    }
}

// Callers turn false into -100, which keeps a missing bus apart from the -1 of a failed transfer.
// Read and Write test the pointer again because it can be cleared after this check.
bool Bound(CString& error) {
    if (g_bus.load() != nullptr) {
        return true;
    }
    error = Load(kNoBusText);
    return false;
}

// 0, or -1 with the bus text in `busText`.
int Read(int reg, WORD& value, CString& busText) {
    CLocalModbus* bus = g_bus.load();
    if (bus == nullptr) {
        busText = Load(kNoBusText);
        return -1;
    }
    const ModbusErrorCode code = bus->ReadSingleRegister(CRotarySampler::kSlave, reg, value);
    if (code != ModbusError::Success) {
        busText = CModbus::GetErrorText(code);
        return -1;
    }
    return 0;
}

int Write(int reg, WORD value, CString& busText) {
    CLocalModbus* bus = g_bus.load();
    if (bus == nullptr) {
        busText = Load(kNoBusText);
        return -1;
    }
    const ModbusErrorCode code = bus->WriteSingleRegister(CRotarySampler::kSlave, reg, value);
    if (code != ModbusError::Success) {
        busText = CModbus::GetErrorText(code);
        return -1;
    }
    return 0;
}

// A register write whose failure text is the operation's text followed by
// the bus text.
int WriteOrExplain(int reg, WORD value, UINT failureText, CString& error) {
    CString busText;
    if (Write(reg, value, busText) != 0) {
        error = Load(failureText) + busText;
        return -1;
    }
    return 0;
}

// A failed read sets its flag and leaves the stored register value alone, so the snapshot keeps
// the last good reading beside a mark that it is stale. With byStatus at 0x02, a failed status
// read gives 0x03, and the next good one clears just 0x01 and returns it to 0x02.
void StoreReading(int reg, bool read, WORD value) {
    const BYTE failedFlag = reg == CRotarySampler::kStatusRegister ? CRotarySampler::kStatusReadFailed
                                                                   : CRotarySampler::kPositionReadFailed;
    std::lock_guard lock(g_snapshotLock);
    if (!read) {
        g_snapshot.byStatus = static_cast<BYTE>(g_snapshot.byStatus | failedFlag);
        return;
    }
    g_snapshot.byStatus = static_cast<BYTE>(g_snapshot.byStatus & ~failedFlag);
    if (reg == CRotarySampler::kStatusRegister) {
        g_snapshot.wRegister1 = value;
    } else if (reg == CRotarySampler::kVialRegister) {
        g_snapshot.wRegister2 = value;
    } else {
        // The snapshot keeps the low byte of the depth; a wait on the depth register compares the
        // full word from ReadStatusRegisters instead.
        g_snapshot.byRegister3 = static_cast<BYTE>(value & 0xFF);
    }
}

RotaryAsInfo Snapshot() {
    std::lock_guard lock(g_snapshotLock);
    return g_snapshot;
}

// Subtracting before comparing keeps the test right when a 32-bit tick count wraps: a start of
// 0xFFFFFF00 and a current tick of 0x00000100 give 0x200, or 512 ms. Comparing against start +
// milliseconds would fail there.
bool Elapsed(DWORD start, DWORD milliseconds) {
    return platform::Clock::GetTickCount() - start >= milliseconds;
}

} // namespace

// One retryable move: how to start it, and which register content proves that it finished. The
// callers fill it by position, so a change in the order of the fields has to be made in each of
// those initialisers too.
struct CRotarySampler::Movement {
    const char* function; // the operation, in the log lines' lead
    const char* name;     // the command, inside the log lines
    // Returns 0 once the write is accepted. It may run up to three times for one move, so it must
    // be repeatable and must not depend on state that the first call uses up.
    std::function<int(CString& error)> start;
    int reg;
    DWORD milliseconds;
    WORD value;
    // TRUE accepts a register that shares at least one bit with value, as the home flags need;
    // FALSE demands that the whole register equals value, as vial numbers and depths need.
    BOOL bitwise;
};

CRotarySampler* CRotarySampler::GetInstance() {
    return SingleInstance<CRotarySampler>::Get();
}

// The snapshot lives outside the object, so it has to be reset separately or the next instance
// would start with old readings. The bus pointer is left as it is.
void CRotarySampler::Release() {
    SingleInstance<CRotarySampler>::Release();
    std::lock_guard lock(g_snapshotLock);
    g_snapshot = RotaryAsInfo{};
}

// Hands back the pointer just stored, not the previous one.
CLocalModbus* CRotarySampler::SetLocalModbus(CLocalModbus* bus) {
    g_bus.store(bus);
    return bus;
}

// The joining texts depend on what was already added. 0x3000 gives the lead, the tray text and the
// "and theta" form; 0x4000 alone gives the lead and the plain needle text; 0x5000 uses the "and
// needle" form after the tray.
CString CRotarySampler::ErrorBitsText(WORD status) {
    if ((status & kErrorMask) == 0) {
        return CString();
    }
    CString text = Load(kErrorOccurredText);
    const bool tray = (status & kTrayError) != 0;
    if (tray) {
        text += Load(kTrayText);
    }
    if ((status & kThetaError) != 0) {
        text += Load(tray ? kAndThetaText : kThetaText);
    }
    if ((status & kNeedleError) != 0) {
        text += Load((status & (kTrayError | kThetaError)) != 0 ? kAndNeedleText : kNeedleText);
    }
    return text;
}

// The sleep comes before the time check, so with quick reads the tries fall at about 0, 1, 2, 3
// and 4 s and the fifth sleep ends the loop. Without a bus it returns 0 at once, since waiting
// could not help a read that has nowhere to go.
int CRotarySampler::IsResponding() {
    const DWORD start = platform::Clock::GetTickCount();
    for (;;) {
        WORD version = 0;
        CString busText;
        if (Read(kFirmwareRegister, version, busText) == 0) {
            return 1;
        }
        if (g_bus.load() == nullptr) {
            return 0;
        }
        platform::Clock::Sleep(kPollMs);
        if (Elapsed(start, kRespondingMs)) {
            return 0;
        }
    }
}

// An unreadable status is reported as cover off, so a caller that looks just at the flag errs
// towards stopping. The snapshot is not updated here.
int CRotarySampler::IsCoverOff(BYTE& off) {
    WORD status = 0;
    CString busText;
    if (Read(kStatusRegister, status, busText) != 0) {
        off = 1;
        return -1;
    }
    off = (status & kCoverOff) != 0 ? 1 : 0;
    return 0;
}

int CRotarySampler::GetFirmwareVersion(int& major, int& minor, CString& error) {
    if (!Bound(error)) {
        return -100;
    }
    WORD version = 0;
    CString busText;
    if (Read(kFirmwareRegister, version, busText) != 0) {
        error = Load(kFirmwareText) + busText;
        return -1;
    }
    // The word packs both parts in decimal: 215 becomes major 2 and minor 15. On a failed read
    // neither output is touched.
    major = version / 100;
    minor = version % 100;
    return 0;
}

// All three registers are read whichever one is asked for, so each poll of a wait also refreshes
// the snapshot. A failure on one does not stop the others, and the result reflects the requested
// register alone.
int CRotarySampler::ReadStatusRegisters(int reg, WORD& value) {
    static constexpr int kSources[] = {kStatusRegister, kVialRegister, kDepthRegister};
    int result = 1;
    for (const int source : kSources) {
        WORD read = 0;
        CString busText;
        const bool ok = Read(source, read, busText) == 0;
        StoreReading(source, ok, read);
        if (source == reg) {
            value = read;
            result = ok ? 0 : -1;
        }
    }
    return result;
}

void CRotarySampler::GetStatusSnapshot(RotaryAsInfo& info) {
    WORD ignored = 0;
    // Register 0 matches none of the three sources, so the result is 1 and carries nothing; failed
    // reads reach the caller through the flags in byStatus.
    ReadStatusRegisters(0, ignored);
    info = Snapshot();
}

// The time-out text is loaded in advance and replaced by the error bits' text or emptied on
// success. A failed read is not an error here: it is retried until the time runs out, and its bus
// text is dropped.
int CRotarySampler::WaitForSamplerReady(DWORD milliseconds, CString& error) {
    if (!Bound(error)) {
        return -100;
    }
    error = Load(kTimeoutText);
    const DWORD start = platform::Clock::GetTickCount();
    for (;;) {
        WORD status = 0;
        CString busText;
        if (Read(kStatusRegister, status, busText) == 0) {
            // Error bits are tested before busy and cover, so a faulted sampler ends the wait at
            // once instead of using up the whole time.
            if ((status & kErrorMask) != 0) {
                error = ErrorBitsText(status);
                return -1;
            }
            // A removed cover keeps the loop waiting, which gives the operator the rest of the
            // time to put it back. A status of 0x0040 is ready, while 0x0044 has a busy bit and
            // 0x0042 has the cover off.
            if ((status & kBusyMask) == 0 && (status & kCoverOff) == 0) {
                error.Empty();
                return 0;
            }
        }
        // With 0 ms there is one check and no pause, because the time test below is then true
        // immediately and returns -2.
        if (milliseconds > 0) {
            platform::Clock::Sleep(kPollMs);
        }
        if (Elapsed(start, milliseconds)) {
            return -2;
        }
    }
}

// A register other than 1, 4 or 7 makes ReadStatusRegisters return 1, so such a wait can end just
// by time-out. A needle error does not cut the wait short, but it is named in the final text if
// its bit is still set.
int CRotarySampler::WaitForRegisterValue(int reg, DWORD milliseconds, WORD value, BOOL bitwise,
                                         CString& error, BOOL clear) {
    if (!Bound(error)) {
        return -100;
    }
    const DWORD start = platform::Clock::GetTickCount();
    for (;;) {
        WORD read = 0;
        if (ReadStatusRegisters(reg, read) == 0) {
            // Bitwise, the test "no common bit" must agree with clear. For value 0x0200 and a
            // reading of 0x0240 the AND is non-zero, so the wait is done when the bit should be
            // set and goes on when it should be cleared.
            const bool done = bitwise ? ((read & value) == 0) == (clear != FALSE) : read == value;
            if (done) {
                return 0;
            }
            const RotaryAsInfo snapshot = Snapshot();
            // The stored status keeps its old value after a failed read, so its error bits count
            // just when the flag shows that this poll really read them.
            if ((snapshot.byStatus & kStatusReadFailed) == 0 &&
                (snapshot.wRegister1 & (kTrayError | kThetaError)) != 0) {
                break;
            }
        }
        // The time is tested after the pause, so a 2000 ms wait polls at about 0 and 1 s and then
        // gives up without a third comparison.
        platform::Clock::Sleep(kPollMs);
        if (Elapsed(start, milliseconds)) {
            break;
        }
    }
    WORD status = 0;
    // The status is read once more because the loop may have been watching another register, and
    // the text should tell the current state. If that read fails, the caller gets the
    // unreadable-status text instead of a guess.
    if (ReadStatusRegisters(kStatusRegister, status) != 0) {
        error = Load(kStatusUnreadableText);
        return -1;
    }
    error = (status & kErrorMask) != 0 ? ErrorBitsText(status) : Load(kWaitTimeoutText);
    return -1;
}

int CRotarySampler::SendCommand(int command, CString& error) {
    if (!Bound(error)) {
        return -100;
    }
    // The command register takes one bit per command: 6 becomes 1 << 5, or 0x0020. The range check
    // also keeps the shift within the 16 bits of the word.
    const WORD value = command >= 1 && command <= 16 ? static_cast<WORD>(1U << (command - 1)) : 0;
    Log(_T("Attempting to execute Rotary A/s command .....\n"));
    if (WriteOrExplain(kCommandRegister, value, kCommandText, error) != 0) {
        Log(_T("%s\n"), error);
        return -1;
    }
    Log(_T("Successfully sent the Rotary A/s command to hardware\n"));
    return 0;
}

// The result and error text are those of the last attempt; success empties the text. The call
// blocks its thread: a vial move that fails by time-out can take three rounds of 30 s and 35 s
// plus two 1 s pauses, about 197 s before bus time.
int CRotarySampler::RunMovement(const Movement& movement, CString& error) {
    if (!Bound(error)) {
        return -100;
    }
    const CString lead = CString(_T("[CRotarySampler::")) + CString(movement.function) + _T("] - ");
    const CString name(movement.name);
    Log(_T("%sBegin...\n"), lead);
    int result = -1;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        // No move is started until the status shows no error, no busy bit and the cover on. A
        // standing error bit therefore uses up the attempts quickly, with no register written. Its
        // -1 or -2 is kept as the result if no later attempt gets further.
        result = WaitForSamplerReady(kReadyMs, error);
        if (result != 0) {
            Log(_T("%sCover OFF or Sampler NOT Ready...\n"), lead);
        } else {
            Log(_T("%sCover ON and Sampler Ready...\n"), lead);
            result = movement.start(error);
            if (result != 0) {
                // Failures of the start step are flattened to -1, even a -100 from SendCommand
                // when the bus was cleared in between.
                result = -1;
                Log(_T("%sFailed to execute %s command. Detail(s): %s ...\n"), lead, name, error);
            } else {
                Log(_T("%sModbus %s command accepted by hardware...\n"), lead, name);
                result = WaitForRegisterValue(movement.reg, movement.milliseconds, movement.value,
                                              movement.bitwise, error, FALSE);
                if (result == 0) {
                    error.Empty();
                    break;
                }
                result = -1;
                Log(_T("%s%s command not applied. Detail(s): %s ...\n"), lead, name, error);
            }
        }
        // The pause belongs between attempts, so the last failure returns without it.
        if (attempt < kAttempts) {
            platform::Clock::Sleep(kPollMs);
            Log(_T("%sRetrying %d time\n"), lead, attempt);
        }
    }
    Log(_T("%sEnd...\n"), lead);
    return result;
}

// The target goes to one register and arrival is read from another: the move is done when the vial
// register equals the number written, not when the write succeeds.
int CRotarySampler::GoToVialPos(WORD vial, CString& error) {
    const auto start = [vial](CString& text) {
        if (WriteOrExplain(kGoToVialRegister, vial, kGoToVialText, text) != 0) {
            return -1;
        }
        Log(_T("[CRotarySampler::GoToVialPos] - Sent Move Sampler command to %u...\n"),
            static_cast<unsigned>(vial));
        return 0;
    };
    return RunMovement({"GoToVialPos", "GoToVial", start, kVialRegister, kGoToVialMs, vial, FALSE}, error);
}

// Completion needs the depth register to match the set point exactly; a needle that stops one unit
// short runs into the time-out and is retried.
int CRotarySampler::NeedleDown(WORD depth, CString& error) {
    const auto start = [depth](CString& text) {
        if (WriteOrExplain(kDepthSetPointRegister, depth, kNeedleDownText, text) != 0) {
            return -1;
        }
        Log(_T("[CRotarySampler::NeedleDown] - Sent NeedleDown command...\n"));
        return 0;
    };
    return RunMovement({"NeedleDown", "NeedleDown", start, kDepthRegister, kNeedleMs, depth, FALSE}, error);
}

namespace {

// The start of a movement that is one command.
std::function<int(CString&)> CommandStart(CRotarySampler* sampler, int command, LPCTSTR sentLine) {
    return [sampler, command, sentLine](CString& text) {
        if (sampler->SendCommand(command, text) != 0) {
            return -1;
        }
        Log(sentLine);
        return 0;
    };
}

} // namespace

// Success is the needle's home bit in the status word, not the end of the busy state.
int CRotarySampler::HomeNeedle(CString& error) {
    return RunMovement({"HomeNeedle", "NeedleGoHome",
                        CommandStart(this, kHomeNeedleCommand,
                                     _T("[CRotarySampler::HomeNeedle] - Sent Move Needle command...\n")),
                        kStatusRegister, kHomeNeedleMs, kNeedleHome, TRUE},
                       error);
}

int CRotarySampler::HomeTrayX(CString& error) {
    return RunMovement(
        {"HomeTrayX", "GoHomeX",
         CommandStart(this, kHomeTrayXCommand, _T("[CRotarySampler::HomeTrayX] - Sent GoHomeX command...\n")),
         kStatusRegister, kHomeTrayXMs, kTrayXHome, TRUE},
        error);
}

int CRotarySampler::HomeTrayTheta(CString& error) {
    return RunMovement({"HomeTrayTheta", "GoHomeTheta",
                        CommandStart(this, kHomeTrayThetaCommand,
                                     _T("[CRotarySampler::HomeTrayTheta] - Sent GoHomeTheta command...\n")),
                        kStatusRegister, kHomeTrayThetaMs, kThetaHome, TRUE},
                       error);
}

int CRotarySampler::ExtendTray(CString& error) {
    // Out when some vial (register 4 AND 0x03E7) is under the needle.
    return RunMovement({"ExtendTray", "ExtendTray",
                        CommandStart(this, kExtendTrayCommand,
                                     _T("[CRotarySampler::ExtendTray] - Sent ExtendTray command...\n")),
                        kVialRegister, kExtendTrayMs, kWashStation, TRUE},
                       error);
}

// Retracted and X home are the same position to this driver, so the retries and the home bit check
// of HomeTrayX apply.
int CRotarySampler::RetractTray(CString& error) {
    return HomeTrayX(error);
}

// The wash station is addressed as vial 999, and the vial register has to read back 999 for the
// move to count.
int CRotarySampler::MoveToWashStation(CString& error) {
    return GoToVialPos(kWashStation, error);
}

// Sent once, without RunMovement's retries. The result can be -100 or -1 from sending, or -1 or -2
// from the wait of up to 120 s.
int CRotarySampler::TestAllVials(CString& error) {
    const int sent = SendCommand(kTestAllVialsCommand, error);
    return sent != 0 ? sent : WaitForSamplerReady(kTestAllVialsMs, error);
}

// Bypasses RunMovement on purpose of order: that would first wait for the busy bits to clear, and
// an abort has to go out while the sampler is still moving.
int CRotarySampler::AbortMovement(CString& error) {
    const int sent = SendCommand(kAbortCommand, error);
    return sent != 0 ? sent : WaitForSamplerReady(kAbortMs, error);
}

// The register takes 1 or 0 and the matching status bit is the proof. Switching off passes clear
// as TRUE: for the wash pump the wait then lasts until 0x0400 drops out of the status.
int CRotarySampler::Switch(int reg, BOOL on, WORD bit, DWORD milliseconds, UINT failureText, CString& error) {
    if (!Bound(error)) {
        return -100;
    }
    if (WriteOrExplain(reg, on ? 1 : 0, failureText, error) != 0) {
        return -1;
    }
    return WaitForRegisterValue(kStatusRegister, milliseconds, bit, TRUE, error, on ? FALSE : TRUE);
}

int CRotarySampler::SetWashPump(BOOL on, CString& error) {
    return Switch(kWashPumpRegister, on, kWashPumpOn, kPumpMs, kWashPumpText, error);
}

int CRotarySampler::SetWastePump(BOOL on, CString& error) {
    return Switch(kWastePumpRegister, on, kWastePumpOn, kPumpMs, kWastePumpText, error);
}

int CRotarySampler::SetStirrerStatus(BOOL on, CString& error) {
    Log(_T("CRotarySampler::SetStirrerStatus - Setting Rotary A/s Stirrer %s\n\n"),
        on ? CString(_T("ON")) : Load(kOffText));
    return Switch(kStirrerRegister, on, kStirrerOn, kStirrerMs, kStirrerText, error);
}

// The range is tested before the bus, so 11 gives -1 and the range text even when no bus is set.
// Success means that the write was accepted; no register is read back.
int CRotarySampler::SetStirrerSpeed(WORD speed, CString& error) {
    if (speed > kMaxStirrerSpeed) {
        error = Load(kSpeedRangeText);
        return -1;
    }
    if (!Bound(error)) {
        return -100;
    }
    return WriteOrExplain(kStirrerSpeedRegister, speed, kStirrerSpeedText, error);
}

// Each step needs the one before, so the tray is not sent home unless the needle has reached its
// home bit. Turning the order round would move the tray with the needle possibly still down.
int CRotarySampler::HomeAll(CString& error) {
    int result = HomeNeedle(error);
    if (result >= 0) {
        result = HomeTrayX(error);
    }
    if (result >= 0) {
        result = HomeTrayTheta(error);
    }
    return result;
}

// Homes in the same order as HomeAll and sets the stirrer speed after that; a failed home returns
// early and leaves the speed as it was.
int CRotarySampler::InitializeRotarySampler(CString& error) {
    int result = HomeNeedle(error);
    if (result == 0) {
        result = HomeTrayX(error);
    }
    if (result == 0) {
        result = HomeTrayTheta(error);
    }
    if (result != 0) {
        return result;
    }
    CString configError;
    const auto* settings = dynamic_cast<const CTOCCnfgRotaryAS*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(UCT_CnfgRotaryAS, configError));
    // Without rotary settings the homing result, 0 at this point, is returned and the speed stays
    // unchanged. A configured speed above 10 makes the whole initialisation return -1 although the
    // homing succeeded.
    return settings == nullptr ? result : SetStirrerSpeed(settings->wSmplStirringSpeed, error);
}
