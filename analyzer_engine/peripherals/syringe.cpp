/*
 * Drives the syringe pump over a shared bus with text commands and turns its replies into result
 * codes, numbers and texts. Exchange clears the reply buffer and sends a command, then
 * ProcessCommand judges the status character: ready and busy are zero or above, failures are
 * negative. SendCommand first polls until the pump is ready, while queries, settings, terminate
 * and reset go out directly. The bus pointer and the status text are static, outside the object,
 * and only the text has a lock. SetLocalModbus must come before the first GetInstance, because
 * that call also initialises the pump.
 */
#include "analyzer_engine/peripherals/syringe.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>

#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/bus/single_instance.h"
#include "analyzer_engine/peripherals/syringe_command.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "shared_types/records/sample_intro_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// Ten status queries have nine pauses of 2000 ms between them, so SendCommand spends at most 18 s
// in pauses, plus the time of the exchanges.
constexpr int kSendTries = 10;
constexpr DWORD kSendPauseMs = 2000;
constexpr int kMaxData = 252;
constexpr int kDefaultBacklash = 48;
constexpr DWORD kInitWaitMs = 600000;

// The pointer is borrowed: nothing here deletes it, and while it is null Exchange fails at once.
CLocalModbus*& Bus() {
    static CLocalModbus* bus = nullptr;
    return bus;
}

CCriticalSection& StatusLock() {
    static CCriticalSection lock;
    return lock;
}

CString& StatusText() {
    static CString text;
    return text;
}

// Writes whatever the INI switch says; the initialisation steps use it so that they show up even
// with command logging off.
template <class... Args> void Always(LPCTSTR format, const Args&... args) {
    CString line;
    line.Format(format, args...);
    TOCGenUtil::WriteToDebugFile(line);
}

template <class... Args> void Log(LPCTSTR format, const Args&... args) {
    if (CTOCQ750IniConfig::GetInstance()->EnableSyringeCommandsLogging) {
        Always(format, args...);
    }
}

// Bytes of the reply up to its first CR or NUL, at most `length`.
int ReplyLength(const BYTE* reply, int length) {
    // The clamp works both ways: a negative length reads nothing, and a length above kReplySize is
    // cut to 256.
    const int limit = std::clamp(length, 0, CSyringe::kReplySize);
    int n = 0;
    while (n < limit && reply[n] != '\r' && reply[n] != '\0') {
        ++n;
    }
    return n;
}

// The leading signed decimal number of the data, saturated; 0 without digits.
int DataNumber(const BYTE* data, int length) {
    int i = 0;
    while (i < length && (data[i] == ' ' || data[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < length && (data[i] == '+' || data[i] == '-')) {
        negative = data[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < length && data[i] >= '0' && data[i] <= '9'; ++i) {
        // Capping at INT_MAX + 1 on each digit keeps the product far from the limit of long long,
        // however many digits arrive. The extra 1 lets "-2147483648" come out exactly, while
        // "99999999999" ends as 2147483647 after the final clamp.
        value = std::min<long long>(value * 10 + (data[i] - '0'), static_cast<long long>(INT_MAX) + 1);
    }
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

CString Characters(const BYTE* bytes, int length) {
    CString text;
    for (int i = 0; i < length; ++i) {
        text += static_cast<TCHAR>(bytes[i]);
    }
    return text;
}

// Ports count from 1, so port 3 takes kNames[2]; 0, 9 or a negative port gives the caller's text
// instead.
CString PortName(int port, LPCTSTR unknown) {
    static constexpr std::array<LPCTSTR, 8> kNames = {
        _T("Sparge"), _T("Chamber1"), _T("Chamber2/TC Furnace"), _T("Persulfate"), _T("Acid"),
        _T("Sample"), _T("Waste"),    _T("Rinse/Loopfill"),
    };
    return port >= 1 && port <= 8 ? CString(kNames[static_cast<std::size_t>(port - 1)]) : CString(unknown);
}

bool BeginsWithStatusPrefix(const BYTE* reply, int length) {
    return length >= 2 && reply[0] == '/' && reply[1] == '0';
}

// The dynamic_cast yields null both for a missing structure and for one of another type, so either
// case falls back to 48 steps. The error text of the lookup is dropped.
int Backlash() {
    CString error;
    const auto* header = dynamic_cast<CTOCCnfgSyringePumpHeader*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(SyringePumpSettings, error));
    return header != nullptr ? header->nBacklashSteps : kDefaultBacklash;
}

} // namespace

float GetMinimumSyringeVolume() {
    return 0.1f;
}

CLocalModbus* CSyringe::SetLocalModbus(CLocalModbus* bus) {
    Bus() = bus;
    return bus;
}

CSyringe* CSyringe::GetInstance() {
    // Published before the initialisation, whose waits ask for it.
    return SingleInstance<CSyringe>::Get([] { return new CSyringe; },
                                         [](CSyringe* syringe) { syringe->InitializeSyringePump(); });
}

void CSyringe::Release() {
    SingleInstance<CSyringe>::Release();
}

bool CSyringe::HasInstance() {
    return SingleInstance<CSyringe>::Peek() != nullptr;
}

// Zeroing the whole buffer first ends a short reply with a NUL, so ReplyLength cannot run on into
// bytes of the previous exchange. A missing bus and a bus result other than 1 both count as no
// reply.
bool CSyringe::Exchange(const CString& command, BYTE* reply) {
    std::fill(reply, reply + kReplySize, BYTE{0});
    return Bus() != nullptr && Bus()->SendCommand(command, reply) == 1;
}

// The format must take exactly one value, the thread number for its %08x. The text is built before
// the lock is taken, so the lock covers just the assignment.
void CSyringe::SetSyringeStatus(LPCTSTR format) {
    CString text;
    text.Format(format, platform::CurrentThreadId());
    {
        CSingleLock lock(&StatusLock(), TRUE);
        StatusText() = text;
    }
    Log(_T("%s"), text);
}

CString CSyringe::GetSyringeStatus() {
    CSingleLock lock(&StatusLock(), TRUE);
    return StatusText();
}

// Without the "/0" prefix the result is kInvalid, and value and error stay as the caller set them.
// For example, "/0@1234\r" has n = 7, so four data bytes give the value 1234 and the result is
// kBusy.
int CSyringe::ProcessCommand(const BYTE* reply, int* value, CString* error, int length) {
    const int n = ReplyLength(reply, length);
    if (!BeginsWithStatusPrefix(reply, n)) {
        Log(_T("- CSyringe::ProcessCommand: Invalid Syringe Response packet\n"));
        return kInvalid;
    }
    const int dataLength = std::clamp(n - 3, 0, kMaxData);
    // The number is stored before the status is judged, so the caller gets it with a busy or error
    // status too. Data without digits stores 0.
    if (value != nullptr) {
        *value = DataNumber(reply + 3, dataLength);
    }
    // A reply of just "/0" has no status character; the zero used here matches neither case below
    // and ends as kError with an empty text.
    const TCHAR status = n > 2 ? static_cast<TCHAR>(reply[2]) : TCHAR{0};
    if (status == '@') {
        Log(_T("- CSyringe::ProcessCommand: Syringe is BUSY\n"));
        return kBusy;
    }
    if (status == '`') {
        Log(_T("- CSyringe::ProcessCommand: Syringe is READY\n"));
        return kReady;
    }
    const CString text = GetDetailErrorMessage(status);
    if (error != nullptr) {
        *error = text;
    }
    Log(_T("- CSyringe::ProcessCommand: (Fails) Syringe ERROR Status = /0%c%s\n"), status, text);
    return kError;
}

// A version comes with a busy pump as well as a ready one: "/0@P12345" has n = 9 and gives
// "12.345" with kBusy. A ready or busy reply of another shape gives kNoVersion and leaves version
// unchanged.
int CSyringe::ProcessCommandForFWVersion(const BYTE* reply, CString& version, CString& status, int length) {
    const int n = ReplyLength(reply, length);
    if (!BeginsWithStatusPrefix(reply, n)) {
        status = _T("Invalid Syringe Response packet");
        Log(_T("- CSyringe::ProcessCommandForFWVersion: %s\n"), status);
        return kInvalid;
    }
    const BYTE code = n > 2 ? reply[2] : 0;
    int result = kError;
    CString word = _T("FAILS");
    if (code == '@' || code == '`') {
        result = code == '@' ? kBusy : kReady;
        word = code == '@' ? _T("BUSY") : _T("READY");
        // "P" and five characters: two before the point, three after.
        if (n >= 9 && reply[3] == 'P') {
            version = Characters(reply + 4, 2) + _T(".") + Characters(reply + 6, 3);
            status = word;
        } else {
            result = kNoVersion;
        }
    }
    // Every reply that passed the prefix check puts its raw text into status, success included, so
    // callers must judge by the result and not by whether status is empty.
    status.Format(_T("Syringe return status = %s\n"), Characters(reply, std::min(n, 255)));
    Log(_T("- CSyringe::ProcessCommandForFWVersion: (%s) %s\n"), result < 0 ? CString(_T("ERROR")) : word,
        status);
    return result;
}

// Both cases of a letter share one text: 'b' and 'B' load 4165. 'M' loads 4176 and 'O' 4177, since
// 'N' takes no number; other characters give an empty text.
CString CSyringe::GetDetailErrorMessage(TCHAR status) {
    TCHAR upper = status >= 'a' && status <= 'z' ? static_cast<TCHAR>(status - 'a' + 'A') : status;
    if (upper == '@' || upper == '`') {
        return TOCGenUtil::LoadStringW(4163);
    }
    if (upper >= 'A' && upper <= 'Z' && upper != 'N') {
        // 'N' has no text, so the letters after it sit one number lower.
        const UINT offset = static_cast<UINT>(upper - 'A') - (upper > 'N' ? 1 : 0);
        return TOCGenUtil::LoadStringW(4164 + offset);
    }
    Log(_T("- CSyringe::GetDetailErrorMessage: Invalid Error code.\n"));
    return CString();
}

// Returns 0 once the pump has accepted the command, which may still be running, because a busy
// reply counts as accepted. A caller that needs the movement finished must wait for it separately,
// as InitializeSyringePump does.
int CSyringe::SendCommand(CString command) {
    Log(_T("- CSyringe::SendCommand: Command [%s] being attemped to be executed.\n"), command);
    BYTE reply[kReplySize];
    CString query;
    CSyringeCommand::GetStatusQueryCommand(query);
    for (int attempt = 1;; ++attempt) {
        SetSyringeStatus(_T("CSyringe::SendCommand - {ThreadID - [%08x]} Sent a command to Syringe Pump.\n"));
        const bool answered = Exchange(query, reply);
        SetSyringeStatus(_T("CSyringe::SendCommand - {ThreadID - [%08x]} had last used the syringe.\n"));
        // Only kReady ends the polling; a busy or error status, a garbled reply and silence each
        // use up one attempt.
        if (answered && ProcessCommand(reply, nullptr, nullptr) == kReady) {
            break;
        }
        // Tested before the pause, so the last attempt fails without another 2 s of waiting.
        if (attempt == kSendTries) {
            Log(_T("- CSyringe::SendCommand: Syringe Command was Timed out after 10 retries.\n"));
            return -1;
        }
        platform::Clock::Sleep(kSendPauseMs);
    }
    // A pump that refuses the command (error status or garbled reply) has
    // not taken it: that is a failure, not a sent command.
    if (Exchange(command, reply) && ProcessCommand(reply, nullptr, nullptr) >= 0) {
        Log(_T("- CSyringe::SendCommand: [%s] Successfully Executed ... \n"), command);
        return 0;
    }
    Log(_T("- CSyringe::SendCommand: [%s] Failed during Execution ... \n"), command);
    return -1;
}

// The order is fixed: clear errors, check and write the two settings, reset, send the backlash,
// then wait until the pump is ready. Silence during the settings does not stop the sequence, but
// an unanswered reset or a failed backlash command does.
int CSyringe::InitializeSyringePump() {
    BYTE* reply = m_initReply;
    Always(_T("[SYRINGE INITIALIZATION] Clearing Syringe Errors.\n"));
    Exchange(_T("/1\r"), reply);

    struct Setting {
        LPCTSTR query, querying, skipping, needs, set;
        int value;
    };
    static constexpr std::array<Setting, 2> kSettings = {{
        {_T("/1~V\r"), _T("[SYRINGE INITIALIZATION] Querying for ~V\n"),
         _T("[SYRINGE INITIALIZATION] ~V is already initialized to 10. Skipping...\n"),
         _T("[SYRINGE INITIALIZATION] ~V needs to be initialized to 10.\n"), _T("/1~V10\r"), 10},
        {_T("/1~Y\r"), _T("[SYRINGE INITIALIZATION] Querying for ~Y\n"),
         _T("[SYRINGE INITIALIZATION] ~Y is already initialized to 6. Skipping...\n"),
         _T("[SYRINGE INITIALIZATION] ~Y needs to be initialized to 6.\n"), _T("/1~Y6\r"), 6},
    }};
    // Both values are queried before either is written. A silent pump or a garbled reply, which
    // leaves value at 0, also marks the setting, so doubt leads to a write; a pump that reports 10
    // and 6 gets none.
    std::array<bool, 2> marked{};
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
        Always(kSettings[i].querying);
        int value = 0;
        const bool answered = Exchange(kSettings[i].query, reply);
        if (answered) {
            ProcessCommand(reply, &value, nullptr);
        }
        marked[i] = !answered || value != kSettings[i].value;
        Always(marked[i] ? kSettings[i].needs : kSettings[i].skipping);
        platform::Clock::Sleep(1000);
    }
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
        if (marked[i]) {
            if (Exchange(kSettings[i].set, reply)) {
                ProcessCommand(reply, nullptr, nullptr);
            }
            platform::Clock::Sleep(1000);
        }
    }

    Always(_T("[SYRINGE INITIALIZATION] Attempting to apply Syringe initialization parameters.\n"));
    CString command;
    if (!Exchange(CSyringeCommand::GetResetCommand(command), reply)) {
        Always(_T("[SYRINGE INITIALIZATION] Failed to Initialize the Syringe Pump\n"));
        return -1;
    }
    platform::Clock::Sleep(2000);
    // This answer only decides whether the success line is logged; the backlash is sent either
    // way.
    if (Exchange(_T("/1\r"), reply) && ProcessCommand(reply, nullptr, nullptr) >= 0) {
        Always(_T("[SYRINGE INITIALIZATION] Syringe Pump successfully initialized\n"));
    }

    {
        // The command text is shared by the whole process, so the lock is held from the first
        // clear to the last. Otherwise another thread could append to this command or clear it
        // half built. The calls inside take the same lock again, so it must admit its own thread
        // repeatedly.
        CSingleLock builder(&CSyringeCommand::Lock(), TRUE);
        CSyringeCommand::ClearCommand();
        // A negative setting is sent as 0. With the default of 48 the finished command is
        // "/1K48R\r".
        CSyringeCommand::AppendCommand(CSyringeCommand::kBacklash, static_cast<UINT>(std::max(0, Backlash())),
                                       0);
        Always(_T("[SYRINGE INITIALIZATION] Setting Syringe Backlash\n"));
        command = CSyringeCommand::GetCommand(1);
        CSyringeCommand::ClearCommand();
    }
    // Sent after the builder lock is released, because the polling in SendCommand can take many
    // seconds and would hold up other threads that build commands.
    const int sent = SendCommand(command);
    if (sent < 0) {
        // Both outcomes return a negative code: the one from RaiseSystemError if it fails itself,
        // otherwise the -1 from SendCommand.
        const int raised = CSystemErrorHandler::RaiseSystemError(
            TOCGenUtil::LoadStringW(3218), TOCGenUtil::LoadStringW(3219), RUNLOG_ERROR, 3, kSystemErrorBit);
        return raised < 0 ? raised : sent;
    }
    CSystemErrorHandler::ClearSystemError(kSystemErrorBit);
    // Allows up to ten minutes. A negative result raises the timeout error and is also returned to
    // the caller.
    const int waited = CTOCHardwareResource::WaitTillSyringeReady(kInitWaitMs, CString());
    if (waited < 0) {
        RaiseSyringeTimeoutError();
    }
    return waited;
}

// Asks HasInstance and not GetInstance, so a mere status question never creates the object and
// starts the initialisation.
int CSyringe::IsSyringeReady() {
    if (!HasInstance()) {
        return 0;
    }
    BYTE reply[kReplySize];
    CString query;
    return Exchange(CSyringeCommand::GetStatusQueryCommand(query), reply) &&
                   ProcessCommand(reply, nullptr, nullptr) == kReady
               ? 1
               : 0;
}

// A busy pump still yields its position: "/0@1200\r" returns 1200. An error status returns -1 with
// its text in error; silence returns -1 and leaves error alone.
int CSyringe::GetPlungerPosition(CString& error) {
    BYTE reply[kReplySize];
    CString query;
    int value = 0;
    if (!Exchange(CSyringeCommand::GetPlungerPositionQueryCommand(query), reply)) {
        return -1;
    }
    // Only a proper reply carries a position; anything else is no answer,
    // never an empty syringe.
    const int code = ProcessCommand(reply, &value, &error);
    return code >= 0 ? value : -1;
}

int CSyringe::GetValvePort(int& port, CString& error) {
    BYTE reply[kReplySize];
    CString query;
    // Port 7 is what the caller gets when the pump is silent or the reply is garbled. Check the
    // result before using port, since an error status also stores the number from its data.
    port = 7;
    if (!Exchange(CSyringeCommand::GetValvePortQueryCommand(query), reply)) {
        error = TOCGenUtil::LoadStringW(4157);
        return -1;
    }
    int value = port;
    const int code = ProcessCommand(reply, &value, &error);
    if (code != kInvalid) {
        port = value;
    }
    Log(_T("Syringe Command : Current Syringe Valve Port is [%s] \n"), PortName(port, _T("")));
    return code;
}

// Unlike GetValvePort, this keeps the caller's own port value after silence or a garbled reply,
// and sets no error text when the pump is silent.
int CSyringe::GetSyringeValvePosition(int /*ignored*/, int& port, CString& error) {
    BYTE reply[kReplySize];
    CString query;
    if (!Exchange(CSyringeCommand::GetValvePortQueryCommand(query), reply)) {
        return -1;
    }
    int value = port;
    const int code = ProcessCommand(reply, &value, &error);
    if (code != kInvalid) {
        port = value;
    }
    Log(_T("Syringe Command : Current Syringe Valve Port is [%s] \n"), PortName(port, _T("UNKNOWN")));
    return code;
}

int CSyringe::IsSyringePumpPresent() {
    if (!HasInstance()) {
        return 0;
    }
    BYTE reply[kReplySize];
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Codes above kInvalid include kError, because a pump that reports an error is still
        // there. Silence or a reply without the prefix costs an attempt and a 1 s pause.
        if (Exchange(_T("/1\r"), reply) && ProcessCommand(reply, nullptr, nullptr) > kInvalid) {
            return 1;
        }
        platform::Clock::Sleep(1000);
    }
    return 0;
}

int CSyringe::GetSyringeFWVersion(CString& version, CString& error) {
    BYTE reply[kReplySize];
    CString query;
    Log(_T(" - CSyringe::GetSyringeFWVersion: Begin....\n"));
    CSyringeCommand::GetFirmwareVersionQueryCommand(query);
    Log(_T("- CSyringe::GetSyringeFWVersion: Send Command - [%s]\n"), query);
    int result = -1;
    if (!Exchange(query, reply)) {
        Log(_T("- CSyringe::GetSyringeFWVersion: Fails to get Firmware Version\n"));
    } else {
        // Called just for its log lines; the result comes from ProcessCommandForFWVersion.
        ProcessCommand(reply, nullptr, nullptr);
        result = ProcessCommandForFWVersion(reply, version, error);
    }
    Log(_T(" - CSyringe::GetSyringeFWVersion: End....\n"));
    return result;
}

// Stops a pump that is not ready, then tries the reset up to three times. A failed stop raises the
// timeout error, but the reset is still attempted; a terminate command without a reply leads
// straight to it.
int CSyringe::Reset() {
    BYTE reply[kReplySize];
    CString command;
    if (IsSyringeReady() != 1 && Exchange(CSyringeCommand::GetTerminateCommand(command), reply)) {
        int code = ProcessCommand(reply, nullptr, nullptr);
        if (code == kBusy) {
            code = CTOCHardwareResource::WaitTillSyringeReady(10000, CString());
        }
        if (code < 0) {
            RaiseSyringeTimeoutError();
        }
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (Exchange(CSyringeCommand::GetResetCommand(command), reply)) {
            const int code = ProcessCommand(reply, nullptr, nullptr);
            if (code == kReady) {
                return 0;
            }
            // Busy means the reset has been taken, so it is not sent again; the outcome of a wait
            // of up to 2000 ms becomes the result.
            if (code == kBusy) {
                return CTOCHardwareResource::WaitTillSyringeReady(2000, CString());
            }
        }
        platform::Clock::Sleep(1000);
    }
    Log(_T("- CSyringe::Reset: Syringe can not be initialized.\n"));
    return -1;
}

// Shares its error bit with the send failure in InitializeSyringePump, so the ClearSystemError
// call there clears either one.
void CSyringe::RaiseSyringeTimeoutError() {
    CSystemErrorHandler::RaiseSystemError(TOCGenUtil::LoadStringW(3216), TOCGenUtil::LoadStringW(3217),
                                          RUNLOG_ERROR, 3, kSystemErrorBit);
}
