// The CR-terminated text commands of the syringe pump and the XYZ
// autosampler, on the same line and under the same bus lock as Modbus.
#include <cstring>

#include "analyzer_engine/bus/bus_trace.h"
#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/bus/modbus_texts.h"
#include "shared_types/settings/toc_q750_ini_config.h"

using bus_trace::Stamp;
using bus_trace::ThreadId;

namespace {

// Counts the first try as well, so a failed command is repeated once.
constexpr int kTextAttempts = 2;
constexpr std::size_t kMaxCommandBytes = 255; // 256 with the terminator

} // namespace

// One exchange of a text command: clear the buffers, write, read, clear again, all under one hold
// of the bus lock so that no Modbus transfer can come between command and reply. `count` tells how
// many bytes of `reply` were received.
ModbusErrorCode CLocalModbus::TxRxMessage_Generic485_Ascii(const BYTE* command, int length, ByteBuffer& reply,
                                                           DWORD& count) {
    const bool xyz = length > 0 && command[0] == '^';
    // Taken before the lock is requested, so the time traced for the autosampler includes waiting
    // for other users of the bus.
    const DWORD start = platform::Clock::GetTickCount();
    if (!Lock()) {
        // Returns directly because the lock is not held; the helper below would release it.
        return ModbusError::LockFailed;
    }
    const auto fail = [this](ModbusErrorCode code) {
        // The lock is released before the pause, so other threads can use the line meanwhile.
        Unlock();
        PauseAfterFailure();
        return code;
    };
    // Drops bytes left from an earlier exchange, which would otherwise be read as the start of
    // this reply. The call stands first in the condition so that it runs even with logging off;
    // its failure does not stop the command.
    if (!EmptyPortBuffers() && m_bErrorLoggingCopy) {
        bus_trace::Write(_T("%s CLocalModbus::TxRxMessage_Generic485_Ascii - ClearBuffers [1] Error ")
                         _T("{ThreadID - [%08x]}\n"),
                         Stamp(), ThreadId());
    }
    ms_lastTextCommand.assign(command, command + length);
    if (!WriteQuery(command, length)) {
        if (m_bErrorLoggingCopy) {
            bus_trace::Write(
                _T("%s CLocalModbus::TxRxMessage_Generic485_Ascii - WriteQuery Failed {ThreadID - [%08x]}\n"),
                Stamp(), ThreadId());
        }
        return fail(ModbusError::WriteFailed);
    }
    if (xyz) {
        bus_trace::Write(_T("CLocalModbus:: XYZ A/s communication - COM Lock acquiring & WriteQuery took %d ")
                         _T("milliseconds.\n"),
                         static_cast<int>(platform::Clock::GetTickCount() - start));
    }
    const DWORD readStart = platform::Clock::GetTickCount();
    ByteBuffer buffer(kReplyBufferSize, 0);
    count = 0;
    if (!ReadResponse_Generic485_ASCII(buffer.data(), kReplyBufferSize, count)) {
        if (m_bErrorLoggingCopy) {
            bus_trace::Write(
                _T("%s CLocalModbus::TxRxMessage_Generic485_Ascii - ReadResponse_Generic485_ASCII Failed ")
                _T("{ThreadID - [%08x]}\n"),
                Stamp(), ThreadId());
        }
        return fail(ModbusError::ReadFailed);
    }
    if (xyz) {
        bus_trace::Write(
            _T("CLocalModbus:: XYZ A/s communication - ReadResponseGeneric485ASCII took %d milliseconds.\n"),
            static_cast<int>(platform::Clock::GetTickCount() - readStart));
    }
    // The read can succeed without any byte having arrived, and that is what counts as a time-out
    // here.
    if (count == 0) {
        if (m_bErrorLoggingCopy) {
            bus_trace::Write(_T("%s CLocalModbus::TxRxMessage_Generic485_Ascii - Response timed out ")
                             _T("{ThreadID - [%08x]}\n"),
                             Stamp(), ThreadId());
        }
        return fail(ModbusError::TimeOut);
    }
    // Resizes the caller's buffer to 1024 bytes whatever its size was, with zeros after the
    // received part.
    reply.assign(kReplyBufferSize, 0);
    std::memcpy(reply.data(), buffer.data(), count);
    if (!EmptyPortBuffers() && m_bErrorLoggingCopy) {
        bus_trace::Write(_T("%s CLocalModbus::TxRxMessage_Generic485_Ascii - ClearBuffers [2] Error ")
                         _T("{ThreadID - [%08x]}\n"),
                         Stamp(), ThreadId());
    }
    Unlock();
    return ModbusError::Success;
}

int CLocalModbus::SendCommand(CString command, BYTE* reply) {
    std::string bytes = command.ToUtf8();
    // The limit counts UTF-8 bytes, not characters, and what lies beyond 255 bytes is not sent.
    if (bytes.size() > kMaxCommandBytes) {
        bytes.resize(kMaxCommandBytes);
    }
    // Only switches the extra autosampler traces on; the command is sent in the same way without
    // it.
    const bool xyz = command.GetLength() >= 2 && command[0] == _T('^');
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    // Any failure code leads to the second attempt, and the first success ends the loop. Each
    // attempt takes the bus lock anew, so another transfer may run between the two.
    for (int attempt = 1; attempt <= kTextAttempts; ++attempt) {
        if (attempt > 1) {
            bus_trace::Write(_T("[CLocalModbus::SendCommand] - Retrying %d times to execute command %s\n"),
                             attempt - 1, command);
        }
        if (xyz) {
            TOCGenUtil::WriteToDebugFile(_T("CLocalModbus:: Sending request to XYZ A/s ,,,,\n"));
        }
        const DWORD start = platform::Clock::GetTickCount();
        // Fresh for each attempt, so nothing from a failed one can show up in the next answer.
        ByteBuffer answer(kTextReplySize, 0);
        DWORD count = 0;
        const ModbusErrorCode result = TxRxMessage_Generic485_Ascii(data, length, answer, count);
        // After a failure the count is not used, and the traces below show an empty response.
        const int received = result == ModbusError::Success ? static_cast<int>(count) : 0;
        if (xyz) {
            bus_trace::Write(_T("CLocalModbus:: Communication with XYZ A/s took %d milliseconds\n"),
                             static_cast<int>(platform::Clock::GetTickCount() - start));
            CString hex;
            for (int i = 0; i < received; ++i) {
                // Adds the position and the value in four hex digits: a first byte of 47 appears
                // as #0=[002f].
                hex.AppendFormat(_T(" #%d=[%04x] "), i,
                                 static_cast<int>(answer[static_cast<std::size_t>(i)]));
            }
            CString summary;
            summary.Format(
                _T("\nCLocalModbus:: Communication with XYZ A/s \n\t\tRequest (ASCII) => %s\n\t\tResponse ")
                _T("(ASCII) => %s\n\t\tResponse (HEX) => %s\n\n"),
                modbus_texts::CharactersImage(_T("GenericASCII485 -- query (length %d) looks like ["), data,
                                              length, false, _T("]")),
                modbus_texts::CharactersImage(_T("GenericASCII485 -- response (length %d) looks like ["),
                                              answer.data(), received, false, _T("]")),
                hex);
            // The commands end in a carriage return, which would otherwise be able to break up the
            // trace.
            summary.Remove(_T('\r'));
            TOCGenUtil::WriteToDebugFile(summary);
        }
        if (result == ModbusError::Success) {
            // The answer may have grown to 1024 bytes while the caller guarantees only 256, so a
            // reply of 300 bytes is cut to 256. Bytes of `reply` beyond the copied part keep their
            // old content, and the length is not returned.
            std::memcpy(reply, answer.data(), static_cast<std::size_t>(std::min(received, kTextReplySize)));
            return 1;
        }
        // Logged for each failed attempt, so a command that succeeds on the second try can still
        // leave an entry here.
        if (CTOCQ750IniConfig::GetInstance()->EnableModbusErrorLogging) {
            bus_trace::Write(
                _T("\nCLocalModbus::SendCommand() - Failed \n\t\tRequest => %s\n\t\tResponse => %s\n\t\t")
                _T("ERROR=> %s \n\n"),
                modbus_texts::CharactersImage(_T("GenericASCII485 -- query (length %d) looks like <"), data,
                                              length, false, _T(">")),
                modbus_texts::CharactersImage(_T("GenericASCII485 -- response (length %d) looks like <"),
                                              answer.data(), received, false, _T(">")),
                GetErrorText(result));
        }
    }
    // Nothing has been written to `reply` in this case.
    return 0;
}
