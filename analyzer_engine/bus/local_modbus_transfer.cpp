// Modbus transfers on the port: writing a frame, reading replies byte by
// byte with their first-byte wait and gaps, and both framings.
#include <optional>

#include "analyzer_engine/bus/bus_trace.h"
#include "analyzer_engine/bus/bus_transaction_log.h"
#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/bus/modbus_texts.h"
#include "shared_types/settings/toc_q750_ini_config.h"

using bus_trace::Stamp;
using bus_trace::ThreadId;

namespace {

// These limits take over once a reply has begun; until its first byte, m_dwTotalTimeout applies.
// The count starts at the first empty read after a byte, not at the byte itself.
constexpr DWORD kModbusGapMs = 200;
constexpr DWORD kTextGapMs = 300;
// A Modbus RTU frame has at most 256 bytes, so a whole one fits with room to spare.
constexpr int kRtuBufferSize = 512;
// Four bytes take in the three that RtuReplyLength looks at, yet are fewer than the shortest
// reply, an exception of five bytes with its CRC. The first read therefore never asks for more
// than a complete reply holds.
constexpr int kRtuFirstRead = 4;

// Reads the setting anew at each call, while m_bErrorLoggingCopy keeps the value from
// construction, so the two can differ after the setting changes.
bool IsModbusErrorLoggingOn() {
    return CTOCQ750IniConfig::GetInstance()->EnableModbusErrorLogging;
}

} // namespace

// How a reader tells a complete reply and what it traces.
struct CLocalModbus::ReplyStyle {
    DWORD gapMs;
    bool text; // CR-terminated text reply, else Modbus ASCII (CR LF, at least 6 characters)
};

// Holds the bus lock over the whole exchange, including the pause after a failure, so that no
// other thread using this bus can send in between. Every path after a successful Lock runs down to
// the single Unlock; a new early return in between would leave the bus locked.
ModbusErrorCode CLocalModbus::TxRxMessage(const ByteBuffer& request, int requestLength, ByteBuffer& reply,
                                          int expectedReplyLength, int& replyLength, ByteBuffer& raw,
                                          int& rawLength) {
    // The reply buffer is only enlarged here, never cut. A negative expected length counts as 0,
    // which keeps the cast from turning it into a huge size.
    if (reply.size() < static_cast<std::size_t>(std::max(expectedReplyLength, 0))) {
        reply.resize(static_cast<std::size_t>(expectedReplyLength));
    }
    if (!Lock()) {
        return ModbusError::LockFailed;
    }
    // The length is held within the request: 10 given for a request of 6 bytes sends 6, and a
    // negative length gives an empty PDU.
    const ByteBuffer pdu(request.begin(),
                         request.begin() +
                             std::clamp<int>(requestLength, 0, static_cast<int>(request.size())));
    // This code stands when the port is closed, and it leads to the same pause as a failed
    // transfer.
    ModbusErrorCode result = ModbusError::PortNotOpen;
    if (IsPortOpen()) {
        result = m_wTransmissionMode == kModeRtu ? TxRxMessageRtu(pdu, reply, replyLength)
                                                 : TxRxMessageAscii(pdu, reply, replyLength, raw, rawLength);
    }
    // The pause comes before Unlock, so the line stays quiet for the other threads of this bus
    // too, not just for the caller.
    if (result != ModbusError::Success) {
        PauseAfterFailure();
    }
    Unlock();
    return result;
}

void CLocalModbus::PauseAfterFailure() {
    if (m_dwPostFailurePause != 0) {
        platform::Clock::Sleep(m_dwPostFailurePause);
    }
}

// Aborts pending reads and writes and drops what both queues hold. Without it, late bytes of an
// earlier reply would be taken for the start of the next one.
bool CLocalModbus::EmptyPortBuffers() {
    return m_hComHandle.PurgeComm(platform::PURGE_TXABORT | platform::PURGE_RXABORT |
                                  platform::PURGE_TXCLEAR | platform::PURGE_RXCLEAR);
}

// Purges, writes, reads and decodes in that order. The raw characters are handed out as soon as a
// reply has been read, before it is decoded, so the caller can trace a reply that fails the
// checks. After a write failure, a read failure or a time-out, raw and rawLength keep what the
// caller put there.
ModbusErrorCode CLocalModbus::TxRxMessageAscii(const ByteBuffer& request, ByteBuffer& reply, int& replyLength,
                                               ByteBuffer& raw, int& rawLength) {
    const ByteBuffer frame = BuildAsciiFrame(request.data(), static_cast<int>(request.size()));
    // A failed purge is traced but does not stop the transfer.
    if (!EmptyPortBuffers()) {
        bus_trace::Write(_T("%s CLocalModbus::TxRxMessageAscii - ClearBuffers Failed {ThreadID - [%06x]}\n"),
                         Stamp(), ThreadId());
    }
    // WriteQuery stores the frame in ms_lastRequest before it touches the port, so the record
    // shows this request even when the write itself failed. An empty record is not written.
    const auto failureRecord = [](BusFailure kind, LPCTSTR line, ModbusErrorCode code) {
        if (!IsModbusErrorLoggingOn()) {
            return;
        }
        bus_trace::Write(line, Stamp(), ThreadId());
        const CString record =
            CBusTransactionLog::FailureRecord(kind, FormatAsciiPacket(ms_lastRequest), GetErrorText(code));
        if (!record.IsEmpty()) {
            TOCGenUtil::WriteToDebugFile(record);
        }
    };
    if (!WriteQuery(frame.data(), static_cast<int>(frame.size()))) {
        failureRecord(BusFailure::WriteQuery,
                      _T("%s CLocalModbus::TxRxMessageAscii - WriteQuery Failed {ThreadID - [%06x]}\n"),
                      ModbusError::WriteFailed);
        return ModbusError::WriteFailed;
    }
    ByteBuffer buffer(kReplyBufferSize, 0);
    DWORD count = 0;
    if (!ReadResponseASCII(buffer.data(), kReplyBufferSize, count)) {
        failureRecord(
            BusFailure::ReadResponse,
            _T("%s CLocalModbus::TxRxMessageAscii - ReadResponseASCII Failed {ThreadID - [%06x]}\n"),
            ModbusError::ReadFailed);
        return ModbusError::ReadFailed;
    }
    // ReadResponseASCII returns true for a silent line as well, so a time-out shows only in the
    // zero count.
    if (count == 0) {
        failureRecord(BusFailure::NoReply,
                      _T("%s CLocalModbus::TxRxMessageAscii - ERROR TIMEOUT {ThreadID - [%06x]}\n"),
                      ModbusError::TimeOut);
        return ModbusError::TimeOut;
    }
    raw.assign(buffer.begin(), buffer.begin() + count);
    rawLength = static_cast<int>(count);
    if (IsModbusErrorLoggingOn()) {
        const CString record =
            CBusTransactionLog::TraceRecord(FormatAsciiPacket(ms_lastRequest), FormatAsciiPacket(raw));
        if (!record.IsEmpty()) {
            TOCGenUtil::WriteToDebugFile(record);
        }
    }
    // A reply cut off by the gap limit also gets here, since the reader returns true for it; the
    // decoder has to judge whether it is complete.
    const ModbusErrorCode result = DecodeAsciiReply(raw.data(), rawLength, reply, replyLength);
    if (result == ModbusError::ChecksumMismatch && m_bErrorLoggingCopy) {
        bus_trace::Write(_T("%s CLocalModbus::TxRxMessageAscii - ERROR LRC {ThreadID - [%06x]}\n"), Stamp(),
                         ThreadId());
    }
    return result;
}

// Unlike the ASCII path, this one hands out no raw characters and has no time-out branch of its
// own: a silent line gives an empty buffer, and DecodeRtuReply settles the code.
ModbusErrorCode CLocalModbus::TxRxMessageRtu(const ByteBuffer& request, ByteBuffer& reply, int& replyLength) {
    ByteBuffer frame = request;
    AppendCrc(frame);
    EmptyPortBuffers();
    if (!WriteQuery(frame.data(), static_cast<int>(frame.size()))) {
        return ModbusError::WriteFailed;
    }
    ByteBuffer buffer(kRtuBufferSize, 0);
    DWORD count = 0;
    if (!ReadResponseRTU(buffer.data(), kRtuBufferSize, count)) {
        return ModbusError::ReadFailed;
    }
    // Cut to the received bytes first, so that the zero filling of the buffer cannot pass for
    // reply data.
    buffer.resize(count);
    const ModbusErrorCode result = DecodeRtuReply(buffer, static_cast<int>(count), replyLength);
    // On a failure the caller's reply buffer keeps its former contents.
    if (result == ModbusError::Success) {
        reply = buffer;
    }
    return result;
}

// Succeeds only once the output queue has been seen empty, so the wait for the reply does not
// begin while the frame is still queued.
bool CLocalModbus::WriteQuery(const BYTE* frame, int length) {
    ms_lastRequest.assign(frame, frame + length);
    DWORD errors = 0;
    platform::COMSTAT stat;
    // Bytes left over from before only draw a warning; the new frame is still written behind them.
    if (m_hComHandle.ClearCommError(&errors, &stat) && stat.cbOutQue != 0) {
        bus_trace::Write(
            _T("[WARNING] CLocalModbus::WriteQuery - Writing to COM port at this point can cause undesired ")
            _T("results.\n\tDetail(s)\n\t\tThe COM Port's Outbound buffer has %d bytes still left.\n\t\t")
            _T("The COM Port's Inbound buffer has %d bytes still left\n\n\n"),
            stat.cbOutQue, stat.cbInQue);
    }
    DWORD written = 0;
    // A short write counts as a failure too, because a slave cannot use part of a frame.
    if (!m_hComHandle.WriteFile(frame, static_cast<DWORD>(length), &written) ||
        written != static_cast<DWORD>(length)) {
        // The call clears the port's error state as well as choosing the trace, so it is needed
        // even if the traces go.
        if (m_hComHandle.ClearCommError(&errors, &stat)) {
            bus_trace::Write(_T("%s CLocalModbus::WriteQuery - WriteFile FAILED!!! {ThreadID - [%06x]}\n"),
                             Stamp(), ThreadId());
        } else {
            bus_trace::Write(
                _T("%s CLocalModbus::WriteQuery - ClearCommError FAILED!!! Error = [%d] {ThreadID - ")
                _T("[%06x]}\n"),
                Stamp(), errors, ThreadId());
        }
        return false;
    }
    // Wait for the line to take the frame, sleeping between looks.
    const platform::LineTimeout drain(m_dwTotalTimeout);
    for (;;) {
        // The queue is looked at before the time limit, so a frame that drains during the last
        // sleep still succeeds. A failed ClearCommError counts as not drained yet.
        if (m_hComHandle.ClearCommError(&errors, &stat) && stat.cbOutQue == 0) {
            return true;
        }
        if (drain.Expired()) {
            return false;
        }
        platform::Clock::Sleep(1);
    }
}

bool CLocalModbus::ReadResponseASCII(BYTE* buffer, int size, DWORD& count) {
    return ReadReply(ReplyStyle{kModbusGapMs, false}, buffer, size, count);
}

bool CLocalModbus::ReadResponse_Generic485_ASCII(BYTE* buffer, int size, DWORD& count) {
    return ReadReply(ReplyStyle{kTextGapMs, true}, buffer, size, count);
}

// Returns true both for a terminated reply and for one ended by silence, even with a count of 0,
// so callers must check count. False means a full buffer or a failed read.
bool CLocalModbus::ReadReply(const ReplyStyle& style, BYTE* buffer, int size, DWORD& count) {
    const DWORD start = platform::Clock::GetTickCount();
    // The wait for the first byte, then for each next one after a byte: a
    // run of empty reads ends the reply once it has lasted the limit.
    DWORD waitLimit = m_dwTotalTimeout;
    // Set only while the line is silent. With a gap of 200 ms, bytes that come every 150 ms do not
    // end the reply, because each one drops the running limit.
    std::optional<platform::LineTimeout> run;
    int blankReads = 0;
    count = 0;
    for (;;) {
        // With a size of 100, a reply whose terminator is its 100th byte has already returned
        // below; 100 bytes without one fail here. The check also leaves at least one free byte for
        // the clamp further down.
        if (count > static_cast<DWORD>(size - 1)) {
            if (m_bErrorLoggingCopy) {
                bus_trace::Write(
                    style.text ? _T("%s CLocalModbus::ReadResponse_Generic485_ASCII - dwRead > ")
                                 _T("DWORD(iRespMaxSize-1) Returning FALSE {ThreadID - [%08x]}\n")
                               : _T("%s CLocalModbus::ReadResponseASCII - dwRead > DWORD(iRespMaxSize-1) ")
                                 _T("-> Returning FALSE {ThreadID - [%06x]}\n"),
                    Stamp(), ThreadId());
            }
            return false;
        }
        DWORD errors = 0;
        platform::COMSTAT stat;
        if (!m_hComHandle.ClearCommError(&errors, &stat)) {
            // Zeroed counts make the round go on as if the queue were empty: it asks for one byte
            // and may then wait for input.
            stat = platform::COMSTAT{};
            if (style.text) {
                TOCGenUtil::WriteToDebugFile(
                    _T("ReadResponse ClearCommError Failed reading -- Generic485\n"));
            } else if (m_bErrorLoggingCopy) {
                bus_trace::Write(
                    _T("%s CLocalModbus::ReadResponseASCII - ClearCommErrors FAILED {ThreadID - [%06x]}\n"),
                    Stamp(), ThreadId());
            }
        }
        // Everything the port holds in one read; one byte when it holds
        // nothing, so that the read still tells a silent line from a dead one.
        const DWORD want = std::clamp<DWORD>(stat.cbInQue, 1, static_cast<DWORD>(size) - count);
        DWORD got = 0;
        if (!m_hComHandle.ReadFile(buffer + count, want, &got)) {
            const bool cleared = m_hComHandle.ClearCommError(&errors, &stat);
            if (style.text) {
                if (m_bErrorLoggingCopy && cleared) {
                    bus_trace::Write(
                        _T("%s CLocalModbus::ReadResponse_Generic485_ASCII - ReadFile Failed with Error ")
                        _T("[%u] {ThreadID - [%08x]}\n"),
                        Stamp(), errors, ThreadId());
                } else if (m_bErrorLoggingCopy) {
                    bus_trace::Write(
                        _T("%s CLocalModbus::ReadResponse_Generic485_ASCII - ::ClearCommError {ThreadID - ")
                        _T("[%06x]}\n"),
                        Stamp(), ThreadId());
                }
                return false;
            }
            if (cleared) {
                bus_trace::Write(
                    _T("%s CLocalModbus::ReadResponseASCII  - ReadFile FAILED!!! {ThreadID - [%06x]}\n"),
                    Stamp(), ThreadId());
            } else {
                bus_trace::Write(
                    _T("%s CLocalModbus::ReadResponseASCII  - ClearCommError FAILED!!! Error = [%d] ")
                    _T("{ThreadID - [%06x]}\n"),
                    Stamp(), errors, ThreadId());
            }
            if (m_bErrorLoggingCopy) {
                bus_trace::Write(
                    _T("%s CLocalModbus::ReadResponseASCII - ::ReadFile failed -> Returning FALSE ")
                    _T("{ThreadID - [%06x]}\n"),
                    Stamp(), ThreadId());
            }
            return false;
        }
        if (got > 0) {
            // The reply ends at its terminator, wherever it falls in what was
            // read; anything after it goes with the next transfer's purge.
            for (const DWORD end = count + got; count < end;) {
                ++count;
                // Outside ASCII mode no terminator is looked for, so only silence, a full buffer
                // or a read failure ends the loop.
                if (m_wTransmissionMode == kModeAscii &&
                    (style.text ? buffer[count - 1] == '\r'
                                : count > 5 && buffer[count - 2] == '\r' && buffer[count - 1] == '\n')) {
                    return true;
                }
            }
            waitLimit = style.gapMs;
            run.reset();
            continue;
        }
        ++blankReads;
        if (!run) {
            run.emplace(waitLimit);
        }
        // The limit is checked only if the queue was empty before the read, so bytes already
        // waiting are not given up to an expired limit.
        if (stat.cbInQue == 0) {
            if (run->Expired()) {
                break;
            }
            // Sleeps on the line until a byte comes or the limit passes;
            // either way the next round reads and looks again.
            m_hComHandle.WaitForInput(*run);
        }
    }
    // Reached only when the silence limit has passed; a terminated reply returned inside the loop.
    if (m_bErrorLoggingCopy) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        const int elapsed = static_cast<int>(platform::Clock::GetTickCount() - start);
        if (style.text) {
            bus_trace::Write(
                _T("\n%s ReadResponse_Generic485_ASCII Timed out. \n\tRequest: %s \n\tResponse: %s \n\t")
                _T("Total Time taken: %d (millisecond) \n\tTotal Blank reads: %d \n"),
                Stamp(),
                modbus_texts::CharactersImage(_T("ASCII -- Generic485-- query (length %d) looks like <"),
                                              ms_lastTextCommand.data(),
                                              static_cast<int>(ms_lastTextCommand.size()), false, _T(">")),
                modbus_texts::CharactersImage(_T("ASCII -- Generic485-- RESPONSE (length %d) looks like <"),
                                              buffer, static_cast<int>(count), true, _T(">")),
                elapsed, blankReads);
        } else {
            const CString request = FormatAsciiPacket(ms_lastRequest);
            const CString response = FormatAsciiPacket(buffer, static_cast<int>(count));
            bus_trace::Write(
                _T("\n%s ReadResponseASCII Timed out. \n\tRequest: %s \n\tResponse: %s \n\tTotal Time ")
                _T("taken: %d (millisecond) \n\tTotal Blank reads: %d \n"),
                Stamp(), request, response, elapsed, blankReads);
            bus_trace::Write(
                _T("\n%s ReadResponseASCII did not find CR_LF in the Response packet. \n\tRequest: %s ")
                _T("\n\tResponse: %s \n\tTotal Time taken: %d (millisecond) \n\tTotal Blank reads: %d \n"),
                Stamp(), request, response, elapsed, blankReads);
        }
    }
    return true;
}

// Reads in at most two steps, the head and then the rest, and leaves the waiting to the port's own
// read time-outs. A short reply is still returned as true with its count.
bool CLocalModbus::ReadResponseRTU(BYTE* buffer, int size, DWORD& count) {
    count = 0;
    // Each read continues at count, so the second lands right behind the head. After a failure the
    // port's error state is cleared for the next transfer.
    const auto read = [&](DWORD wanted) {
        DWORD got = 0;
        if (!m_hComHandle.ReadFile(buffer + count, wanted, &got)) {
            m_hComHandle.ClearCommError(nullptr, nullptr);
            return false;
        }
        count += got;
        return true;
    };
    if (!read(static_cast<DWORD>(std::min(kRtuFirstRead, size)))) {
        return false;
    }
    // Fewer than four bytes means that the read ended early, so there is no full head to take a
    // length from.
    if (count < static_cast<DWORD>(kRtuFirstRead) || size <= kRtuFirstRead) {
        return true;
    }
    // The rest of a reply whose length its head tells is read to that
    // length, so that the frame ends with its last byte; only a frame that
    // stops short, or one of unknown length, ends on the read interval
    // time-out.
    const int length = RtuReplyLength(buffer);
    // A read of two registers is answered with 3 + 4 + 2 = 9 bytes, which leaves 5 to read; an
    // exception leaves 1. An unknown length asks for all the room left, 508 bytes of a 512-byte
    // buffer.
    const int wanted = (length > 0 ? std::min(length, size) : size) - kRtuFirstRead;
    return wanted <= 0 || read(static_cast<DWORD>(wanted));
}
