/*
 * Drives the autosampler by exchanging one text command and one reply at a time over the bus given
 * to SetLocalModbus; until a bus is set, exchanges fail. Movement methods format their command and
 * end in Move, which runs ExecuteCommand (wait for ready, send, interpret the reply) and then
 * waits again, because an accepted command is not yet a finished movement. If that second wait
 * finds a fault, GetDetailedError fetches the reason. Version and status queries skip the waits,
 * and status must, since the wait itself is built on it.
 */
#include "analyzer_engine/peripherals/xy_sampler.h"

#include <algorithm>
#include <array>

#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/bus/single_instance.h"
#include "analyzer_engine/state_machine/state_wait_record.h"
#include "platform/os/clock.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

constexpr UINT kInvalidResponse = 2737;
constexpr UINT kInvalidCommand = 2739;
constexpr UINT kNoCommunication = 2772;
constexpr UINT kInvalidNeedleDown = 2801;
constexpr UINT kUnknownStatus = 1969;
constexpr UINT kWaitTimedOut = 2905;
constexpr UINT kUnverified = 2104;
constexpr UINT kNoDetail = 2901;
constexpr UINT kXyzPrefix = 1907;
constexpr int kMaxPercent = 100;
constexpr int kFirstStandard = 1000;
// The sampler's status is asked again this long after a busy answer.
constexpr DWORD kReadyPollMs = 1000;
constexpr LPCTSTR kNotInitialized =
    _T("Failed to communicate with XYZ autosampler or XYZ autosampler is not initialized");

CLocalModbus*& Bus() {
    static CLocalModbus* bus = nullptr;
    return bus;
}

template <class... Args> void Log(LPCTSTR format, const Args&... args) {
    CString line;
    line.Format(format, args...);
    TOCGenUtil::WriteToDebugFile(line);
}

CString Load(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

// White space trimmed, CR and LF removed.
CString Cleaned(CString text) {
    text.Trim();
    text.Remove(_T('\r'));
    text.Remove(_T('\n'));
    return text;
}

bool IsReplyPrefix(const CString& reply) {
    return reply.GetLength() >= 2 && reply[0] == _T('^') && reply[1] == _T('0');
}

// The counted part of a reply's data: what follows the first '|', if any.
CString Counted(const CString& data) {
    const int bar = data.Find(_T('|'));
    return bar < 0 ? data : data.Mid(bar + 1);
}

} // namespace

CXYSampler* CXYSampler::GetInstance() {
    return SingleInstance<CXYSampler>::Get();
}

CLocalModbus* CXYSampler::SetLocalModbus(CLocalModbus* bus) {
    Bus() = bus;
    return bus;
}

void CXYSampler::Release() {
    SingleInstance<CXYSampler>::Release();
}

CString CXYSampler::ReplyText(const BYTE* reply, int length) {
    CString text;
    const int limit = std::clamp(length, 0, kReplySize);
    for (int i = 0; i < limit && reply[i] != '\r' && reply[i] != '\0'; ++i) {
        text += static_cast<TCHAR>(reply[i]);
    }
    return text;
}

bool CXYSampler::Exchange(const CString& command, CString& reply) {
    std::array<BYTE, kReplySize> bytes{};
    // The buffer starts as zeros, so a reply without a CR still ends at a NUL in ReplyText. On
    // failure reply is left as it was.
    if (Bus() == nullptr || Bus()->SendCommand(command, bytes.data()) != 1) {
        return false;
    }
    reply = ReplyText(bytes.data());
    return true;
}

// Both outputs are cleared first, so text an earlier step left in error is gone after a good
// reply. "^07|Error-002" loses "^0" and then "7|", leaving "Error-002"; the result is -3, and data
// and error both hold the prefixed text.
int CXYSampler::ProcessResponse(const CString& reply, CString& data, CString& error) {
    data.Empty();
    error.Empty();
    if (reply.GetLength() < 2) {
        error = Load(kInvalidResponse);
        return -1;
    }
    if (!IsReplyPrefix(reply)) {
        error = Load(kInvalidResponse);
        return -2;
    }
    data = Counted(reply.Mid(2));
    if (data.Left(6) == CString(_T("Error-")) || data.Left(6) == CString(_T("ERROR-"))) {
        error = Load(kXyzPrefix) + data;
        data = error;
        return -3;
    }
    return 0;
}

int CXYSampler::ExecuteCommand(CString command, CString& error) {
    Log(_T("CXYSampler::ExecuteCommand - Starts ...\n"));
    const int ready = WaitForSamplerReady(kReadyTimeoutMs);
    if (ready < 0) {
        Log(_T("CXYSampler::ExecuteCommand - Failed to send command to XYZ Sampler. Wait timed out ...\n"));
        error = Load(kWaitTimedOut);
        return -1;
    }
    // A fault does not hold the command back, so Home can still be sent to a sampler in that
    // state.
    if (ready == 1) {
        CString detail;
        GetDetailedError(detail, error);
    }
    Log(_T("Execute Command for XYZ A/s: [%s]\n"), command);
    CString reply;
    int result = -1;
    if (!Exchange(command, reply)) {
        error = Load(kNoCommunication);
    } else {
        Log(_T("Response from XYZ A/s: [%s]\n"), reply);
        CString data;
        result = ProcessResponse(reply, data, error);
    }
    Log(_T("CXYSampler::ExecuteCommand - Ends ...\n"));
    return result;
}

int CXYSampler::QueryCommand(CString command, CString& data, CString& error) {
    Log(_T("Quering XYZ A/s: [%s]\n"), command);
    CString reply;
    if (!Exchange(command, reply)) {
        error = Load(kNoCommunication);
        return -1;
    }
    Log(_T("Response from XYZ A/s: [%s]\n"), reply);
    return ProcessResponse(reply, data, error);
}

// Translates the sampler's answer into the driver's constants, whose numbers differ: the sampler's
// 0 is busy (kBusy, 2) and its 1 is ready. No reply, a rejected reply and any other text all give
// kUnknown.
int CXYSampler::GetXYZSamplerStatus(CString& error) {
    const CString command = _T("^1STATUS\r");
    Log(_T("CXYSampler::GetXYZSamplerStatus - Starts ...\n"));
    Log(_T("Query XYZ A/s Status: [%s]\n"), command);
    CString reply;
    int status = kUnknown;
    if (!Exchange(command, reply)) {
        error = Load(kNoCommunication);
    } else {
        Log(_T("Response from XYZ A/s: [%s]\n"), reply);
        CString data;
        if (ProcessResponse(reply, data, error) >= 0) {
            data = Cleaned(data);
            if (data == CString(_T("0"))) {
                status = kBusy;
            } else if (data == CString(_T("1"))) {
                status = kReady;
            } else if (data.CompareNoCase(_T("E")) == 0) {
                status = kFault;
            } else {
                error = Load(kUnknownStatus);
            }
        }
    }
    Log(_T("CXYSampler::GetXYZSamplerStatus - Ends ...\n"));
    return status;
}

// Returns 0 when ready, 1 on a fault and -1 when the time runs out. An unknown status is polled
// again like busy, so a silent sampler uses up the full time.
int CXYSampler::WaitForSamplerReady(DWORD milliseconds) {
    Log(_T("Waiting for the XYZ Sampler to be ready...\n"));
    const DWORD start = platform::Clock::GetTickCount();
    for (;;) {
        // With a limit of 20000 ms, an elapsed time of exactly 20000 still allows one more query.
        if (platform::Clock::GetTickCount() - start > milliseconds) {
            Log(_T("XYZ Sampler wait timed out...\n"));
            return -1;
        }
        CString error;
        const int status = GetXYZSamplerStatus(error);
        if (status == kReady) {
            Log(_T("XYZ Sampler is READY...\n"));
            return 0;
        }
        if (status == kFault) {
            Log(_T("XYZ Sampler has an ERROR...\n"));
            return 1;
        }
        state_wait_record::Note({platform::Clock::GetTickCount(), kReadyPollMs, 0, 0,
                                 state_wait_record::Kind::kDevicePoll});
        platform::Clock::Sleep(kReadyPollMs);
    }
}

// An empty result means no error, while empty data is reported as a communication failure. The
// comparison ignores case but covers the whole text, so anything beyond the listed codes ends at
// kNotInitialized.
CString CXYSampler::LastErrorText(const CString& data) {
    if (data.CompareNoCase(_T("Error-000")) == 0 || data.CompareNoCase(_T("Error-000 No Error")) == 0) {
        return CString();
    }
    if (data.IsEmpty()) {
        return Load(kNoCommunication);
    }
    // The index is the code less one: Error-002 is found at index 1, X-axis out of range.
    // Inserting or removing an entry shifts the codes after it; the time-out text stands twice,
    // for 010 and 011.
    static constexpr std::array<LPCTSTR, 14> kTexts = {
        _T("Illegal or missing parameter"),
        _T("X-axis out of range"),
        _T("Y-axis out of range"),
        _T("Z-axis out of range"),
        _T("Illegal command"),
        _T("X-axis position fault"),
        _T("Port number not valid"),
        _T("Y-axis position fault"),
        _T("Dilution position out of range"),
        _T("Serial time-out"),
        _T("Serial time-out"),
        _T("Max down = 160"),
        _T("Max Y-position = 2700"),
        _T("Max X-position = 4100"),
    };
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
        CString code;
        code.Format(_T("Error-%03d"), static_cast<int>(i + 1));
        if (data.CompareNoCase(code) == 0) {
            return kTexts[i];
        }
    }
    return kNotInitialized;
}

// Reads the reply itself instead of using ProcessResponse, which would turn the expected "Error-"
// data into a failure of -3. A result of 0 only says that the question was answered; the sampler's
// error is in detail, which is empty for Error-000.
int CXYSampler::GetDetailedError(CString& detail, CString& error) {
    const CString command = _T("^1LASTERR\r");
    Log(_T("CXYSampler::GetDetailedError - Starts ...\n"));
    Log(_T("Retrieve the Last XYZ A/s Error: [%s]\n"), command);
    CString reply;
    if (!Exchange(command, reply)) {
        error = Load(kNoCommunication);
        return -1;
    }
    Log(_T("Response from XYZ A/s: [%s]\n"), reply);
    reply = Cleaned(reply);
    if (reply.GetLength() < 2 || !IsReplyPrefix(reply)) {
        Log(_T("CXYSampler::GetDetailedError - Invalid XYZ response. ...\n"));
        error = Load(kInvalidResponse);
        return reply.GetLength() < 2 ? -1 : -2;
    }
    // Only a reply with a '|' carries an error code.
    const CString data = reply.Mid(2);
    const int bar = data.Find(_T('|'));
    detail = bar < 0 ? CString(kNotInitialized) : LastErrorText(data.Mid(bar + 1));
    Log(_T("CXYSampler::GetDetailedError - END ...\n"));
    return 0;
}

int CXYSampler::GetVersion(CString& version, CString& error) {
    return QueryCommand(_T("^1VER\r"), version, error);
}

int CXYSampler::IsConnected(CString& error) {
    CString version;
    return GetVersion(version, error) == 0 ? 1 : 0;
}

// Waits up to kReadyTimeoutMs twice, before and after the command. Both -1 and -2 can come from
// ExecuteCommand or from the second wait, so the text in error tells the cases apart, not the
// number.
int CXYSampler::Move(const CString& command, CString& error) {
    const int result = ExecuteCommand(command, error);
    if (result < 0) {
        return result;
    }
    switch (WaitForSamplerReady(kReadyTimeoutMs)) {
    case 0:
        return result;
    case 1: {
        CString detail;
        CString failure;
        if (GetDetailedError(detail, failure) < 0) {
            error = Load(kNoDetail) + failure;
        } else {
            error = detail;
        }
        return -2;
    }
    default:
        error = Load(kUnverified);
        return -1;
    }
}

int CXYSampler::Home(CString& error) {
    return Move(_T("^1HOME\r"), error);
}

int CXYSampler::SetTrayType(int type, CString& error) {
    CString command;
    command.Format(_T("^1TRAY=%d\r"), type);
    return Move(command, error);
}

// The tray type is sent only after homing has succeeded; a failed Home is returned with its own
// code and text.
int CXYSampler::InitializeXYZSampler(CString& error) {
    const int homed = Home(error);
    return homed < 0 ? homed : SetTrayType(kTrayType, error);
}

// The depth goes out in sampler units, rounded down: 50 percent gives 50 * 160 / 100 = 80 and 33
// gives 52. Multiplying before dividing matters, as 33 / 100 would be 0 in integers.
int CXYSampler::MoveToTube(int first, int second, int depthPercent, CString& error) {
    if (depthPercent < 0 || depthPercent > kMaxPercent) {
        error = Load(kInvalidCommand);
        return -1;
    }
    CString command;
    command.Format(_T("^1TUBE-%d-%d-%d\r"), first, second, depthPercent * kMaxDepth / kMaxPercent);
    return Move(command, error);
}

int CXYSampler::MoveToStandard(int standard, CString& error) {
    CString command;
    command.Format(_T("^1STD=%d\r"), standard);
    return Move(command, error);
}

// Tubes are counted in eights from zero: vial 1 becomes 0-0, vial 8 becomes 0-7 and vial 10
// becomes 1-1. Vial 1000 is still a tube; above it the excess is the standard, so 1003 goes to
// standard 3.
int CXYSampler::MoveToVial(int vial, int depthPercent, CString& error) {
    if (vial < 1) {
        error = Load(kInvalidCommand);
        return -1;
    }
    if (vial <= kFirstStandard) {
        return MoveToTube((vial - 1) / 8, (vial - 1) % 8, depthPercent, error);
    }
    // Checked ahead of the move, so a bad depth is refused before the sampler is sent anywhere.
    if (depthPercent < 0 || depthPercent > kMaxPercent) {
        error = Load(kInvalidNeedleDown);
        return -1;
    }
    const int moved = MoveToStandard(vial - kFirstStandard, error);
    // The standard command carries no depth, unlike the tube command, so lowering the needle is a
    // second movement, made only when the first succeeded and the depth is not 0.
    if (moved < 0 || depthPercent == 0) {
        return moved;
    }
    return NeedleDown(depthPercent, error);
}

int CXYSampler::NeedleDown(int depthPercent, CString& error) {
    // Checked before scaling, so nothing past the sampler's maximum is sent.
    if (depthPercent < 0 || depthPercent > kMaxPercent) {
        error = Load(kInvalidNeedleDown);
        return -1;
    }
    CString command;
    command.Format(_T("^1DOWN=%d\r"), depthPercent * kMaxDepth / kMaxPercent);
    return Move(command, error);
}

int CXYSampler::NeedleUp(CString& error) {
    return Move(_T("^1UP\r"), error);
}

int CXYSampler::Park(CString& error) {
    return Move(_T("^1PARK\r"), error);
}

// Any nonzero value switches the pump on. The switch passes through Move, so it too waits for
// ready on both sides.
int CXYSampler::RunWashPump(int on, CString& error) {
    return Move(on != 0 ? _T("^1PMP ON\r") : _T("^1PMP OFF\r"), error);
}
