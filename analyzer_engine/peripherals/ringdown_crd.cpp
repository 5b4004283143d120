/*
 * Carries out command and reply exchanges with the analyser over its serial port and turns its
 * error replies into a code and a text. Connect stores the settings and opens the port with them;
 * SendAndReceive then sends a line, gathers the answer byte by byte and repeats the exchange when
 * it fails or the analyser is busy. CheckForError is a separate step for the caller, run on the
 * reply of a finished exchange. The public methods that touch the port take m_linkLock, and the
 * Internal methods beneath them rely on it being held already. Integer results are 0 for success
 * and -1 for failure, while CheckForError returns true when there is an error.
 */
#include "analyzer_engine/peripherals/ringdown_crd.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "analyzer_engine/bus/single_instance.h"
#include "platform/os/clock.h"
#include "platform/os/line_timeout.h"
#include "shared_types/util/toc_gen_util.h"

using platform::Clock;

namespace {

constexpr LPCTSTR kSendFailed = _T("Failed to send command to Ringdown CRD Device : COM Failure");
constexpr LPCTSTR kReceiveFailed = _T("Failed to receive response from Ringdown CRD Device");
constexpr LPCTSTR kBlankReply = _T("Blank Response Message Recieved");
constexpr LPCTSTR kErrorPrefix = _T("ERR:");
// Must stay equal to the length of kErrorPrefix: it decides both the comparison in IsErrorReply
// and where the number starts.
constexpr int kErrorPrefixLength = 4;
constexpr int kMaxExceptionText = 1024;

struct ErrorText {
    RingdownErrorCode code;
    LPCTSTR text;
};

// Searched by code, so the order of the rows is free. A number without a row is reported as
// RINGDOWN_ERR_UNKNOWN.
constexpr ErrorText kErrorTexts[] = {
    {RINGDOWN_ERR_NOT_ESTABLISHED, _T("Instrument communication not yet established")},
    {RINGDOWN_ERR_BUSY, _T("Processing previous command")},
    {RINGDOWN_ERR_NOT_RECOGNIZED, _T("Command not recognized")},
    {RINGDOWN_ERR_GENERAL_SYSTEM, _T("General system error")},
    {RINGDOWN_ERR_THERMAL_NOT_LOCKED, _T("Thermal systems not locked")},
    {RINGDOWN_ERR_AMBIENT_TEMPERATURE, _T("Ambient temperature outside recommended ranges")},
    {RINGDOWN_ERR_GENERAL_MEASUREMENT, _T("General Measurement System error")},
    {RINGDOWN_ERR_MEASUREMENT_DISABLED, _T("Measurement system disabledd")},
    {RINGDOWN_ERR_NO_MEASUREMENT_DATA, _T("No measurement data exists yet")},
    {RINGDOWN_ERR_BUFFERING_RATE, _T("Requested buffering rate out of range")},
    {RINGDOWN_ERR_GENERAL_GAS, _T("General Gas Management System error")},
    {RINGDOWN_ERR_GAS_FLOWING, _T("Gas already flowing")},
    {RINGDOWN_ERR_FLOW_STOPPED, _T("Flow stopped; can't enable measurement system")},
    {RINGDOWN_ERR_PRESSURE_NOT_STABLE, _T("Pressure not stabilized")},
    {RINGDOWN_ERR_PUMP_DISABLED, _T("Pump disabled; can't start flow")},
    {RINGDOWN_ERR_GENERAL_EIF, _T("General EIF System error")},
    {RINGDOWN_ERR_INVALID_DESCRIPTOR, _T("Invalid descriptor specified")},
    {RINGDOWN_ERR_OUTPUT_LEVEL, _T("Requested output level out of range")},
};
constexpr LPCTSTR kUnknownErrorText = _T("Invalid Error Message found in GetErrorMessage");

void Trace(const CString& text) {
    TOCGenUtil::WriteToDebugFile(text);
}

// A reply shorter than four characters cannot equal the prefix, so it counts as an ordinary reply.
bool IsErrorReply(const CString& reply) {
    return reply.Left(kErrorPrefixLength) == CString(kErrorPrefix);
}

} // namespace

CRingdownCRD* CRingdownCRD::GetInstance() {
    return SingleInstance<CRingdownCRD>::Get();
}

void CRingdownCRD::Release() {
    SingleInstance<CRingdownCRD>::Release();
}

// Clears the flag only; the port and the stored settings stay as they are.
void CRingdownCRD::Initialize() {
    m_bConnected = false;
}

// Connect and Disconnect take the link lock so that an exchange in progress
// never sees its port closed or replaced under it.
int CRingdownCRD::Connect(RingdownConnectionSettings settings) {
    CSingleLock lock(&m_linkLock, TRUE);
    // The settings go in first because InitializeTheComPort reads them from m_settings, as does
    // the silence limit of each later receive.
    SetConnectionSettings(settings);
    m_bConnected = InitializeTheComPort();
    return m_bConnected ? 0 : -1;
}

// An open port is closed whatever the flag says (a refused second Connect
// leaves it open), so the link can always connect again.
int CRingdownCRD::Disconnect() {
    CSingleLock lock(&m_linkLock, TRUE);
    if (!m_bConnected && !m_port.IsOpen()) {
        return -1;
    }
    CloseComPort();
    m_bConnected = false;
    return 0;
}

// Hands the stored settings to the port before opening it. The read time-out is the exception: it
// is set afterwards, and only when the port did open.
bool CRingdownCRD::InitializeTheComPort() {
    m_port.SetPortNumber(static_cast<int>(m_settings.dwPortNumber));
    m_port.SetBaudRate(m_settings.dwBaudRate);
    m_port.SetDataBits(m_settings.byDataBits);
    m_port.SetParity(m_settings.byParity);
    m_port.SetFlowControl(m_settings.byFlowControl);
    m_port.SetStopBits(m_settings.byStopBits);
    m_port.SetInputBufferSize(m_settings.dwInputBufferSize);
    m_port.SetOutputBufferSize(m_settings.dwOutputBufferSize);
    const bool opened = m_port.OpenConnection();
    if (opened) {
        // The cast narrows to 16 bits, so lReadTimeout has to lie between 0 and 65535 to arrive
        // unchanged.
        m_port.SetReadTimeout(static_cast<WORD>(m_settings.lReadTimeout));
    }
    return opened;
}

void CRingdownCRD::CloseComPort() {
    m_port.CloseConnection();
}

// The lock covers the sending alone. Another thread's exchange can run between this and a later
// ReceiveCommand; SendAndReceive keeps the two together.
int CRingdownCRD::SendCommand(const CString& command, CString& error) {
    CSingleLock lock(&m_linkLock, TRUE);
    return SendCommandInternal(command, error);
}

int CRingdownCRD::ReceiveCommand(CString& reply, CString& error) {
    CSingleLock lock(&m_linkLock, TRUE);
    return ReceiveCommandInternal(reply, error);
}

// The low byte of each character, up to and including the first CR.
int CRingdownCRD::SendCommandInternal(const CString& command, CString& error) {
    std::vector<BYTE> bytes;
    // Characters beyond kMaxCommandLength are not sent, and a command without a CR goes out
    // without one.
    const int length = std::min(command.GetLength(), kMaxCommandLength);
    for (int i = 0; i < length; ++i) {
        bytes.push_back(static_cast<BYTE>(command[i] & 0xFF));
        // The test comes after the push so that the CR itself is sent: "_Meas_GetConc\r" gives 14
        // bytes.
        if (command[i] == _T('\r')) {
            break;
        }
    }
    return SendCommandInternal(bytes.data(), static_cast<DWORD>(bytes.size()), error);
}

// Whatever arrived before the command (a reply that came too late for the
// one before) is dropped, so the reply read next belongs to this command.
int CRingdownCRD::SendCommandInternal(const BYTE* bytes, DWORD count, CString& error) {
    try {
        m_port.PurgeReceiveBuffer();
        if (!m_port.Send(bytes, count)) {
            error = kSendFailed;
            return -1;
        }
        return 0;
    } catch (const std::exception& exception) {
        // An exception from the purge or the send ends here as an ordinary failed try, which
        // SendAndReceive can repeat.
        error = CString(exception.what()).Left(kMaxExceptionText);
        return -1;
    }
}

int CRingdownCRD::ReceiveCommandInternal(CString& reply, CString& error) {
    DWORD received = 0;
    return ReceiveCommandInternal(reply, received, error);
}

// Reads one byte at a time so that it stops exactly at the CR, which stays in the reply;
// CheckForError counts on it being there. After a failure the reply holds whatever part had
// arrived.
int CRingdownCRD::ReceiveCommandInternal(CString& reply, DWORD& received, CString& error) {
    reply.Empty();
    received = 0;
    // The analyser's silence since its last byte (or since the command).
    std::optional<platform::LineTimeout> silence;
    for (;;) {
        BYTE byte = 0;
        DWORD count = 0;
        if (!m_port.Receive(&byte, 1, count)) {
            break;
        }
        if (count == 1) {
            if (reply.GetLength() == kMaxReplyLength) {
                break; // a line longer than any reply: the analyser is not answering
            }
            reply += static_cast<TCHAR>(byte);
            ++received;
            // Each byte restarts the silence limit, so a slow reply may take longer in total than
            // dwReceiveTimeout as long as no single gap does.
            silence.reset();
            if (byte == '\r') {
                return 0;
            }
            continue;
        }
        // The limit starts at the first empty read after a byte, or after the start of the
        // receive, not at the byte itself.
        if (!silence) {
            silence.emplace(m_settings.dwReceiveTimeout);
        }
        if (silence->Expired()) {
            break;
        }
        Clock::Sleep(kPollMs);
    }
    error = kReceiveFailed;
    return -1;
}

int CRingdownCRD::SendAndReceive(const CString& command, CString& reply, CString& error,
                                 RingdownErrorCode& code) {
    // Held over all tries and the pauses between them, so no other thread's command can come
    // between this command and its reply.
    CSingleLock lock(&m_linkLock, TRUE);
    int result = -1;
    // At most three tries, with 50 ms before the second and the third. The error text of a failed
    // try is not cleared by a later good one, so callers must go by the result.
    for (int attempt = 0; attempt < kTries; ++attempt) {
        if (attempt > 0) {
            Clock::Sleep(kRetryPauseMs);
        }
        result = SendCommandInternal(command, error);
        if (result == 0) {
            result = ReceiveCommandInternal(reply, error);
        }
        CString trace;
        trace.Format(_T("Reties=>%d,\tfor Command=>%s,  nSuccessCode=>%d , strResponse=>%s\n"), attempt,
                     command, result, reply);
        Trace(trace);
        // Done after the trace, which therefore shows the raw result: a busy reply is traced with
        // 0 and only then becomes -1, which brings the next try.
        result = CheckForReties(result, reply, code);
        if (result == 0) {
            break;
        }
    }
    return result;
}

// Turns a received reply into a failed try when the analyser was busy or did not recognise the
// command. "ERR:1001\r" gives 1001, sets the code and returns -1. "ERR:2001\r" keeps its 0, since
// repeating is reserved for those two numbers, and is left for CheckForError to report.
int CRingdownCRD::CheckForReties(int result, const CString& reply, RingdownErrorCode& code) {
    if (result == -1 || reply.GetLength() <= kErrorPrefixLength || !IsErrorReply(reply)) {
        return result;
    }
    const int number = ReadInteger(reply.Mid(kErrorPrefixLength, 4));
    if (number == RINGDOWN_ERR_BUSY || number == RINGDOWN_ERR_NOT_RECOGNIZED) {
        code = static_cast<RingdownErrorCode>(number);
        return -1;
    }
    return result;
}

// Returns true for a blank reply or one starting with "ERR:". A blank reply sets the error text
// but leaves the code alone.
bool CRingdownCRD::CheckForError(const CString& reply, CString& error, RingdownErrorCode& code) {
    Trace(CString(_T("CheckForError::Response String=>")) + reply + _T("\n"));
    if (reply.IsEmpty()) {
        error = kBlankReply;
        return true;
    }
    if (!IsErrorReply(reply)) {
        return false;
    }
    // The number between "ERR:" and the closing CR.
    const int digits = reply.GetLength() - kErrorPrefixLength - 1;
    if (digits > 0) {
        GetErrorMessage(reply.Mid(kErrorPrefixLength, digits), error, code);
    }
    return true;
}

// Returns false only for an empty number, with code and text untouched. A number without a row
// still returns true, with RINGDOWN_ERR_UNKNOWN and the general text; so does text that is no
// number, which reads as 0.
bool CRingdownCRD::GetErrorMessage(const CString& number, CString& error, RingdownErrorCode& code) {
    if (number.IsEmpty()) {
        return false;
    }
    const int value = ReadInteger(number);
    const auto* found = std::find_if(std::begin(kErrorTexts), std::end(kErrorTexts),
                                     [value](const ErrorText& entry) { return entry.code == value; });
    if (found == std::end(kErrorTexts)) {
        code = RINGDOWN_ERR_UNKNOWN;
        error = kUnknownErrorText;
    } else {
        code = found->code;
        error = found->text;
    }
    return true;
}
