#pragma once

// One serial port of the device ("COM2:") for byte-oriented, polled input and
// output, shared by the report printer and the CRDS analyser's driver. The
// settings are kept here and applied when the port opens; reads never wait
// (they return what has arrived, possibly nothing), and a write that cannot
// finish within the write bound (the peer holding the line, e.g. by XOFF)
// fails. No lock: one owner uses a port object at a time.
#include "platform/os/wintypes.h"
#include "platform/serial/serial_port.h"

#include <memory>

class CComPort {
public:
    CComPort();
    virtual ~CComPort();
    CComPort(const CComPort&) = delete;
    CComPort& operator=(const CComPort&) = delete;

    void SetPortNumber(int port) { m_nPortNumber = port; }
    void SetBaudRate(DWORD rate) { m_dwBaudRate = rate; }
    void SetDataBits(BYTE bits) { m_byDataBits = bits; }
    void SetParity(BYTE parity) { m_byParity = parity; }
    void SetStopBits(BYTE stopBits) { m_byStopBits = stopBits; }
    // Bit 0 DSR/DTR, bit 1 CTS/RTS, bit 2 XON/XOFF.
    void SetFlowControl(BYTE flowControl) { m_byFlowControl = flowControl; }
    // Kept with the settings; the host driver's queues are fixed.
    void SetInputBufferSize(DWORD size) { m_dwInputBufferSize = size; }
    void SetOutputBufferSize(DWORD size) { m_dwOutputBufferSize = size; }
    // How long one Send may take in all, in platform milliseconds (10 s).
    void SetWriteTimeout(DWORD ms) { m_dwWriteTimeout = ms; }

    bool IsOpen() const;
    // False, leaving the port as it was, when already open; false with the
    // port closed when opening or configuring fails.
    bool OpenConnection();
    void CloseConnection();
    // The whole count is written, or false (the port's error state cleared).
    bool Send(const BYTE* data, DWORD count) const;
    // What has arrived, up to the capacity, at once (0 bytes when none).
    bool Receive(BYTE* buffer, DWORD capacity, DWORD& received) const;
    void PurgeReceiveBuffer() const;
    // Re-applies the open port's time-outs; the value is not used.
    bool SetReadTimeout(WORD timeout);
    // The line settings in force, for diagnostics; false when closed.
    bool GetLineSettings(platform::DCB& dcb) const;

private:
    bool SetupConnection();
    bool ApplyTimeouts();

    int m_nPortNumber = 2;
    DWORD m_dwBaudRate = 38400;
    BYTE m_byParity = 0;
    BYTE m_byFlowControl = 0;
    BYTE m_byDataBits = 8;
    BYTE m_byStopBits = 0;
    DWORD m_dwInputBufferSize = 2048;
    DWORD m_dwOutputBufferSize = 0;
    DWORD m_dwWriteTimeout = 10000;
    // The handle: open exactly when the port is.
    std::unique_ptr<platform::SerialPort> m_port;
};
