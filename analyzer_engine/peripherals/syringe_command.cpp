/*
 * Builds the text of one pump command step by step and estimates how long the pump will need for
 * it. The text, the estimate and the speed are static and shared by all callers: ClearCommand
 * resets them, AppendCommand adds operations, and GetCommand frames the result. Each method that
 * touches them locks for itself, but a caller must hold Lock over the whole sequence to keep other
 * threads out. Set the speed before movements, because their times are computed from it. The fixed
 * query, reset and terminate commands bypass this shared state.
 */
#include "analyzer_engine/peripherals/syringe_command.h"

#include <array>
#include <climits>
#include <limits>

#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr DWORD kMaxMs = std::numeric_limits<DWORD>::max();

CString& Text() {
    static CString text;
    return text;
}
DWORD& Estimate() {
    static DWORD estimate = 0;
    return estimate;
}
int& Speed() {
    static int speed = 0;
    return speed;
}

bool Logging() {
    return CTOCQ750IniConfig::GetInstance()->EnableSyringeCommandsLogging;
}

template <class... Args> void Log(LPCTSTR format, const Args&... args) {
    if (Logging()) {
        CString line;
        line.Format(format, args...);
        TOCGenUtil::WriteToDebugFile(line);
    }
}

// A time in milliseconds, cut to what a DWORD holds.
DWORD Saturated(double ms) {
    // Written as a negated comparison so that a NaN gives 0 as well as zero and negative times.
    if (!(ms > 0)) {
        return 0;
    }
    return ms >= static_cast<double>(kMaxMs) ? kMaxMs : static_cast<DWORD>(ms);
}

// Comparing with kMaxMs - b avoids the wrap that a + b could suffer before the test.
DWORD SaturatedSum(DWORD a, DWORD b) {
    return a > kMaxMs - b ? kMaxMs : a + b;
}

// The compensation margin the INI adds to every movement.
DWORD Margin() {
    // The setting is added as milliseconds, without scaling; zero and negative values add nothing.
    const int margin = CTOCQ750IniConfig::GetInstance()->SyringeAspDispCompensationTimeInSec;
    return margin > 0 ? static_cast<DWORD>(margin) : 0;
}

// The current speed value, at least 1.
double SpeedForEstimates() {
    // ClearCommand leaves the speed at 0, which would make the estimates divide by zero. The 1 is
    // stored, not just returned, and gives very long times until a kSpeed operation follows.
    if (Speed() < 1) {
        Speed() = 1;
    }
    return Speed();
}

CString PortName(int port) {
    static constexpr std::array<UINT, 8> kNames = {2432, 2207, 2186, 2592, 2046, 1656, 1913, 2523};
    return port >= 1 && port <= 8 ? TOCGenUtil::LoadStringW(kNames[static_cast<std::size_t>(port - 1)])
                                  : CString();
}

// Fills the caller's string and returns it as well, so a query can be passed straight into an
// exchange.
CString Filled(CString& command, LPCTSTR text, LPCTSTR log) {
    command = text;
    if (log != nullptr) {
        Log(log);
    }
    return command;
}

} // namespace

// Methods that hold this lock call others that take it again, such as GetCommand and
// FinishCommand, so it must be re-enterable by its own thread.
CCriticalSection& CSyringeCommand::Lock() {
    static CCriticalSection lock;
    return lock;
}

int CSyringeCommand::ClearCommand() {
    CSingleLock lock(&Lock(), TRUE);
    Text().Empty();
    Estimate() = 0;
    Speed() = 0;
    return 0;
}

// Appends one operation and adds its time to the estimate. The result is 0 in every case, also for
// an unknown operation or a refused speed, which add nothing.
int CSyringeCommand::AppendCommand(int operation, UINT value, int rotation) {
    CSingleLock lock(&Lock(), TRUE);
    // Keeps %d from printing a large UINT as a negative number. The time estimates use the uncut
    // value.
    const int number = static_cast<int>(std::min<UINT>(value, INT_MAX));
    switch (operation) {
    case kRotate: {
        const CString port = PortName(number);
        if (rotation == kSkip) {
            Log(_T("Syringe Command : Rotate to %s Valve skipped since the Valve is already in that ")
                _T("position.\n"),
                port);
            break;
        }
        Log(_T("Syringe Command : Rotate %s to %s Valve \n"),
            TOCGenUtil::LoadStringW(rotation == kClockwise ? 2281 : 2369), port);
        // Each rotation counts as a flat 10 s, whatever the distance. Port 3 is appended as "o3"
        // clockwise and "o-3" otherwise; a skipped rotation adds neither text nor time.
        IncrementSyringeExecutionTime(10000);
        Text().AppendFormat(rotation == kClockwise ? _T("o%d") : _T("o-%d"), number);
        break;
    }
    case kAspirate:
        Text().AppendFormat(_T("P%d"), number);
        Log(_T("Syringe Command : Aspirate %d \n"), number);
        IncrementSyringeExecutionTime(GetStrokeTime(value));
        break;
    case kAbsolute:
        Text().AppendFormat(_T("A%d"), number);
        Log(_T("Syringe Command : Absolute Pos %d \n"), number);
        // The builder does not know where the plunger stands, so an absolute move is counted as a
        // full stroke whatever its target.
        IncrementSyringeExecutionTime(GetStrokeTime(kFullStroke));
        break;
    case kDispense:
        Text().AppendFormat(_T("D%d"), number);
        Log(_T("Syringe Command : Dispense %d \n"), number);
        IncrementSyringeExecutionTime(GetStrokeTime(value));
        break;
    case kSpeed: {
        // The product is formed in double because value * 100 could wrap in a UINT. A value of 50
        // gives "V5000"; from 21474837 on the product exceeds INT_MAX, and the earlier speed stays
        // in force.
        const double speed = static_cast<double>(value) * 100.0;
        if (speed > static_cast<double>(INT_MAX)) {
            break; // no speed the pump could take
        }
        Speed() = static_cast<int>(speed);
        Text().AppendFormat(_T("V%d"), Speed());
        Log(_T("Syringe Command : Speed %d \n"), number);
        break;
    }
    case kDelay:
        Text().AppendFormat(_T("M%d"), number);
        Log(_T("Syringe Command : Syringe Delay of [%d] milliseccond(s)\n"), number);
        IncrementSyringeExecutionTime(value);
        break;
    case kBacklash:
        Text().AppendFormat(_T("K%d"), number);
        Log(_T("Syringe Command : Syringe BACKLASH of [%d] steps\n"), number);
        IncrementSyringeExecutionTime(GetStrokeTime(value));
        break;
    default:
        break;
    }
    return 0;
}

// Leaves the framed text in place, so the next command needs ClearCommand first; a second call
// would frame the frame.
CString CSyringeCommand::GetCommand(int execute) {
    CSingleLock lock(&Lock(), TRUE);
    FinishCommand(execute);
    return Text();
}

// Wraps the text in "/1" and CR, with "R" before the CR only when execute is 1: "K48" becomes
// "/1K48R\r", or "/1K48\r" without it.
int CSyringeCommand::FinishCommand(int execute) {
    CSingleLock lock(&Lock(), TRUE);
    CString framed;
    framed.Format(_T("/1%s%s\r"), Text(), execute == 1 ? _T("R") : _T(""));
    Text() = framed;
    return 0;
}

DWORD CSyringeCommand::GetApproximateSyringeExecutionTime() {
    CSingleLock lock(&Lock(), TRUE);
    const DWORD estimate = Estimate();
    if (Logging()) {
        CString command = Text();
        // Works on a copy: the CR is dropped for the log line while the shared command keeps it.
        command.Remove(_T('\r'));
        Log(_T("CSyringeCommand::GetApproximateSyringeExecutionTime - Estimated Syringe execution time for ")
            _T("[%s] is ")
            _T("%.02f seconds\n"),
            command, estimate * 0.001);
        if (estimate == 0) {
            Log(_T("[ERROR] **** CSyringeCommand::GetApproximateSyringeExecutionTime - The approximate ")
                _T("syringe ")
                _T("execution time is zero. This is not normal. Please check the debug log for possible ")
                _T("errors.\n"));
        }
    }
    return estimate;
}

void CSyringeCommand::IncrementSyringeExecutionTime(DWORD milliseconds) {
    CSingleLock lock(&Lock(), TRUE);
    Estimate() = SaturatedSum(Estimate(), milliseconds);
    Log(_T("*** CSyringeCommand::IncrementSyringeExecutionTime - %u milliseconds\n"), milliseconds);
}

// Equal ports are tested before the range, so even an unknown port asked to go to itself is
// skipped. Any other move with a port outside 1 to 8 goes clockwise.
int CSyringeCommand::GetRotationDirection(int currentPort, int targetPort) {
    if (currentPort == targetPort) {
        return kSkip;
    }
    if (currentPort < 1 || currentPort > 8 || targetPort < 1 || targetPort > 8) {
        return kClockwise;
    }
    // Rows: current port; characters: target port ('c' clockwise, 'a'
    // counterclockwise, '-' skip).
    static constexpr std::array<const char*, 8> kTable = {
        "-ccccaaa", "a-ccaaaa", "ac-caaaa", "aaa-accc", "ccca-ccc", "cccaa-cc", "cccaaa-c", "cccaaaa-",
    };
    // From port 1 to 4 the first row gives 'c', and from 1 to 6 it gives 'a'. Moves 4 to 5 and 5
    // to 4 are both 'a', so a shortest-way formula would not reproduce the table.
    const char kind = kTable[static_cast<std::size_t>(currentPort - 1)][targetPort - 1];
    return kind == 'c' ? kClockwise : kind == 'a' ? kCounterclockwise : kSkip;
}

DWORD CSyringeCommand::GetStrokeTime(UINT steps) {
    CSingleLock lock(&Lock(), TRUE);
    // 5000 ms per full stroke at full speed (V 10000).
    const double ms = static_cast<double>(steps) / (SpeedForEstimates() * 0.01) * (5000.0 / 480.0);
    // At V 5000, 24000 steps give 24000 / 50 * (5000 / 480) = 5000 ms, to which the margin is
    // added.
    return SaturatedSum(Saturated(ms), Margin());
}

DWORD CSyringeCommand::GetMoveTime(double a, double b) {
    CSingleLock lock(&Lock(), TRUE);
    // With a = 100 this equals GetStrokeTime for b steps: at V 10000, b = 48000 gives 5000 ms
    // before the margin.
    const double ms = b * 5000.0 * (1.0 / 48000.0) / (SpeedForEstimates() * 0.01) * a;
    return SaturatedSum(Saturated(ms), Margin());
}

CString CSyringeCommand::GetStatusQueryCommand(CString& command) {
    return Filled(command, _T("/1\r"), _T("- CSyringeCommand:: Query Syringe Status\n"));
}

CString CSyringeCommand::GetPlungerPositionQueryCommand(CString& command) {
    return Filled(command, _T("/1?\r"), nullptr);
}

CString CSyringeCommand::GetValvePortQueryCommand(CString& command) {
    return Filled(command, _T("/1?8\r"), nullptr);
}

CString CSyringeCommand::GetFirmwareVersionQueryCommand(CString& command) {
    return Filled(command, _T("/1&\r"), _T("- CSyringeCommand:: Query Syringe Firmware Version\n"));
}

CString CSyringeCommand::GetResetCommand(CString& command) {
    return Filled(command, _T("/1Y4R\r"), _T("- CSyringeCommand:: Query Syringe Reset Command\n"));
}

CString CSyringeCommand::GetTerminateCommand(CString& command) {
    return Filled(command, _T("/1TR\r"), _T("- CSyringeCommand:: Syringe Terminate Command\n"));
}
