#pragma once

// A serial port in the shape of the Win32 communications API, so that the
// device's port code maps one to one: a device control block (DCB), time-outs
// (COMMTIMEOUTS), queue state (COMSTAT), purge, clear-error, escape functions
// and modem status, over a host terminal device (a tty or the device side of
// a pseudo-terminal) in raw mode.
//
// Results: every operation returns true on success and false on failure,
// with the Win32 error number in the calling thread's last error
// (platform::GetLastError(), platform/os/win_error.h). An operation on a
// closed port fails with ERROR_INVALID_HANDLE.
//
// Names: "COM1:" and "\\.\COM1" name the same port; it leads to a host device
// through the registry (platform/serial/port_map.h). An unmapped name fails
// with ERROR_FILE_NOT_FOUND. Ports are exclusive, as on Windows, whatever the
// share mode: a second open of the same device, by this or another process,
// fails with ERROR_ACCESS_DENIED.
//
// Time-outs count as line time-outs (platform/os/line_timeout.h): each ends
// once its span has passed on the platform clock and on the host's, so that
// a peer or reader held off the processor at a high time scale does not lose
// its answer.
//
// One object is used by one thread at a time (callers serialise their calls,
// as the bus lock and the port owners do); distinct objects are independent.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/os/line_timeout.h"
#include "platform/os/win_error.h"
#include "platform/os/wintypes.h"
#include "platform/serial/port_map.h"

namespace platform {

inline constexpr DWORD MAXDWORD = 0xFFFFFFFFu;

// Access and share flags of Open (the Win32 values).
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;

// DCB::Parity.
inline constexpr BYTE NOPARITY = 0;
inline constexpr BYTE ODDPARITY = 1;
inline constexpr BYTE EVENPARITY = 2;
inline constexpr BYTE MARKPARITY = 3;  // through CMSPAR
inline constexpr BYTE SPACEPARITY = 4; // through CMSPAR

// DCB::StopBits. A host line knows one or two stop bits: one and a half is
// sent as two (and read back as one and a half).
inline constexpr BYTE ONESTOPBIT = 0;
inline constexpr BYTE ONE5STOPBITS = 1;
inline constexpr BYTE TWOSTOPBITS = 2;

// DCB::fDtrControl.
inline constexpr DWORD DTR_CONTROL_DISABLE = 0;
inline constexpr DWORD DTR_CONTROL_ENABLE = 1;
inline constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;

// DCB::fRtsControl.
inline constexpr DWORD RTS_CONTROL_DISABLE = 0;
inline constexpr DWORD RTS_CONTROL_ENABLE = 1;
inline constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;
inline constexpr DWORD RTS_CONTROL_TOGGLE = 3; // refused: ERROR_NOT_SUPPORTED

// PurgeComm flags.
inline constexpr DWORD PURGE_TXABORT = 0x1;
inline constexpr DWORD PURGE_RXABORT = 0x2;
inline constexpr DWORD PURGE_TXCLEAR = 0x4;
inline constexpr DWORD PURGE_RXCLEAR = 0x8;

// ClearCommError error bits (line errors counted by the host driver since the
// last call; a pseudo-terminal has none).
inline constexpr DWORD CE_RXOVER = 0x1;
inline constexpr DWORD CE_OVERRUN = 0x2;
inline constexpr DWORD CE_RXPARITY = 0x4;
inline constexpr DWORD CE_FRAME = 0x8;
inline constexpr DWORD CE_BREAK = 0x10;
inline constexpr DWORD CE_TXFULL = 0x100;

// EscapeCommFunction functions.
inline constexpr DWORD SETXOFF = 1;
inline constexpr DWORD SETXON = 2;
inline constexpr DWORD SETRTS = 3;
inline constexpr DWORD CLRRTS = 4;
inline constexpr DWORD SETDTR = 5;
inline constexpr DWORD CLRDTR = 6;
inline constexpr DWORD SETBREAK = 8;
inline constexpr DWORD CLRBREAK = 9;

// GetCommModemStatus bits.
inline constexpr DWORD MS_CTS_ON = 0x10;
inline constexpr DWORD MS_DSR_ON = 0x20;
inline constexpr DWORD MS_RING_ON = 0x40;
inline constexpr DWORD MS_RLSD_ON = 0x80;

// The device control block, field for field and bit for bit as on Windows
// (28 bytes). Fields with an effect on the host line: BaudRate (a standard
// rate, 50 to 4000000), ByteSize (5 to 8), Parity, StopBits, fParity (input
// parity check), fOutxCtsFlow / fRtsControl == RTS_CONTROL_HANDSHAKE (RTS/CTS
// flow control), fOutX / fInX with XonChar / XoffChar (XON/XOFF), fDtrControl
// and fRtsControl (the DTR and RTS lines), fOutxDsrFlow (writes wait for DSR).
// The modem-line settings are no-ops where the device has no modem lines (a
// pseudo-terminal). The other fields are kept and read back unchanged; the
// line is always binary. Values out of range fail with
// ERROR_INVALID_PARAMETER.
struct DCB {
    DWORD DCBlength = sizeof(DCB);
    DWORD BaudRate = 0;
    DWORD fBinary : 1 = 0;
    DWORD fParity : 1 = 0;
    DWORD fOutxCtsFlow : 1 = 0;
    DWORD fOutxDsrFlow : 1 = 0;
    DWORD fDtrControl : 2 = 0;
    DWORD fDsrSensitivity : 1 = 0;
    DWORD fTXContinueOnXoff : 1 = 0;
    DWORD fOutX : 1 = 0;
    DWORD fInX : 1 = 0;
    DWORD fErrorChar : 1 = 0;
    DWORD fNull : 1 = 0;
    DWORD fRtsControl : 2 = 0;
    DWORD fAbortOnError : 1 = 0;
    DWORD fDummy2 : 17 = 0;
    WORD wReserved = 0;
    WORD XonLim = 0;
    WORD XoffLim = 0;
    BYTE ByteSize = 0;
    BYTE Parity = 0;
    BYTE StopBits = 0;
    char XonChar = 0;
    char XoffChar = 0;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
    WORD wReserved1 = 0;
};
static_assert(sizeof(DCB) == 28);

// Time-outs in milliseconds, with the Windows meaning:
// - ReadIntervalTimeout MAXDWORD and both read totals 0: a read returns at
//   once with what has arrived, possibly nothing.
// - ReadIntervalTimeout and ReadTotalTimeoutMultiplier MAXDWORD, constant
//   between 1 and MAXDWORD-1: bytes waiting are returned at once; with none,
//   the read waits up to the constant for the first and returns with it.
// - Otherwise a read ends when the count has arrived, when the total
//   (multiplier x count + constant; 0 and 0 = no total limit) has passed, or,
//   once a byte has arrived, when the gap after the last byte exceeds the
//   interval (0 = no interval limit). All zero: wait for the full count.
// - Writes end when all is written or the write total (multiplier x count +
//   constant; 0 and 0 = no limit) has passed.
// A read or write that times out succeeds with the count transferred.
struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout = 0;
    DWORD ReadTotalTimeoutMultiplier = 0;
    DWORD ReadTotalTimeoutConstant = 0;
    DWORD WriteTotalTimeoutMultiplier = 0;
    DWORD WriteTotalTimeoutConstant = 0;
};

// Queue state: bytes received and not yet read, bytes written and not yet sent.
struct COMSTAT {
    DWORD cbInQue = 0;
    DWORD cbOutQue = 0;
};

class SerialPort {
public:
    SerialPort();
    ~SerialPort(); // closes an open port
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens a port by its device name ("COM1:", "\\.\COM1") in raw mode: the
    // line keeps its baud rate and framing, flow control off, DTR and RTS on,
    // time-outs all zero (reads wait for the full count). desiredAccess is
    // GENERIC_READ and/or GENERIC_WRITE; shareMode is accepted and ignored
    // (ports are exclusive). Errors: ERROR_FILE_NOT_FOUND (unmapped name or
    // missing device), ERROR_ACCESS_DENIED (the port is open elsewhere),
    // ERROR_NOT_SUPPORTED (the mapped path is not a terminal device),
    // ERROR_INVALID_PARAMETER (no access asked). An object already open is
    // closed first.
    bool Open(std::string_view portName, DWORD desiredAccess = GENERIC_READ | GENERIC_WRITE,
              DWORD shareMode = 0);

    // Closes the port (DTR and RTS drop, as on Windows). False when not open.
    bool Close();

    bool IsOpen() const { return m_fd >= 0; }

    // The block in force: what SetCommState last stored, or after Open the
    // line's settings as found (binary, no flow control, DTR and RTS enabled,
    // XonChar 17, XoffChar 19).
    bool GetCommState(DCB& dcb) const;

    // Applies a block to the line (see DCB for the fields with an effect).
    // Nothing changes when it fails.
    bool SetCommState(const DCB& dcb);

    bool GetCommTimeouts(COMMTIMEOUTS& timeouts) const;
    bool SetCommTimeouts(const COMMTIMEOUTS& timeouts);

    // Recommended queue sizes; the host driver's queues are fixed, so this
    // only checks that the port is open.
    bool SetupComm(DWORD inQueue, DWORD outQueue);

    // PURGE_RXCLEAR discards received input, PURGE_TXCLEAR unsent output.
    // The abort flags end nothing, since no read or write of this object can
    // be pending while another call runs.
    bool PurgeComm(DWORD flags);

    // *errors (if given) gets the CE_* bits of line errors since the last
    // call; *stat (if given) the queue counts.
    bool ClearCommError(DWORD* errors, COMSTAT* stat);

    // Reads up to toRead bytes under the time-outs; *read gets the count
    // (may be less, 0 included, after a time-out). A hang-up of the device
    // (the peer of a pseudo-terminal gone) fails with ERROR_READ_FAULT.
    bool ReadFile(void* buffer, DWORD toRead, DWORD* read);

    // Waits until received input is waiting or the time-out expires (timeoutMs
    // INFINITE: no limit), returning at once when some already is, so that a
    // reader can sleep on the line instead of polling it. True when input is
    // waiting or the device hung up (the next read reports that); false after
    // the time-out (ERROR_TIMEOUT) or when the wait failed. The read
    // time-outs do not apply.
    bool WaitForInput(DWORD timeoutMs);
    bool WaitForInput(const LineTimeout& limit);

    // Writes up to toWrite bytes under the write time-outs; *written gets the
    // count. A failed device gives ERROR_WRITE_FAULT.
    bool WriteFile(const void* data, DWORD toWrite, DWORD* written);

    // SETDTR, CLRDTR, SETRTS, CLRRTS, SETBREAK, CLRBREAK, SETXOFF (hold
    // output as if XOFF had come), SETXON (release it). Others:
    // ERROR_INVALID_PARAMETER.
    bool EscapeCommFunction(DWORD function);

    // MS_* bits of the modem input lines. A device without modem lines (a
    // pseudo-terminal, whose peer is always there) reports CTS, DSR and RLSD on.
    bool GetCommModemStatus(DWORD* status) const;

    // Waits until everything written has been sent.
    bool FlushFileBuffers();

private:
    // Line error totals of the host driver (all 0 where it keeps none).
    struct LineErrorCounts {
        int frame = 0, overrun = 0, parity = 0, brk = 0, bufferOverrun = 0;
    };

    bool RequireOpen() const;
    bool ApplyBlock(const DCB& dcb);
    void ReadLineErrorCounts(LineErrorCounts& counts);
    bool WaitForDsr(const LineTimeout& limit);
    DWORD TakeReadAhead(unsigned char* bytes, DWORD count);
    void DropReadAhead();

    int m_fd = -1;
    bool m_readable = false;
    bool m_writable = false;
    DCB m_dcb;
    COMMTIMEOUTS m_timeouts;
    LineErrorCounts m_errorCounts;
    bool m_keepsLineErrorCounts = false; // until the driver says it keeps none
    // Output only queues by a write, so once the queue was seen empty it stays
    // empty until the next write and need not be asked again.
    bool m_outputSeenEmpty = false;
    // Input taken from the host driver beyond what a read asked for, handed
    // out first by the next reads: a caller reading byte by byte then costs
    // one system call per burst, not per byte. It counts as received input.
    std::vector<unsigned char> m_readAhead;
    std::size_t m_readAheadFirst = 0;
    std::size_t m_readAheadEnd = 0;
};

} // namespace platform
