/*
 * Runs one serial port from opening to closing. Opening creates the port object, then applies the
 * time-outs, clears old input and writes the line settings; a failure in any of these steps closes
 * the port again. Sending and receiving work only while it is open and clear the port's error
 * state when a transfer fails. Settings changed on an open port are not pushed to it by their
 * setters, so line settings take effect at the next opening.
 */
#include "report_printer/com_port.h"

#include "platform/os/line_timeout.h"

#include <string>

namespace {

constexpr BYTE kFlowDsrDtr = 0x1;
constexpr BYTE kFlowCtsRts = 0x2;
constexpr BYTE kFlowXonXoff = 0x4;

} // namespace

CComPort::CComPort() = default;

CComPort::~CComPort() {
    CloseConnection();
}

bool CComPort::IsOpen() const {
    return m_port != nullptr && m_port->IsOpen();
}

bool CComPort::OpenConnection() {
    if (IsOpen()) {
        return false;
    }
    const std::string name = "COM" + std::to_string(m_nPortNumber) + ":";
    auto port = std::make_unique<platform::SerialPort>();
    if (!port->Open(name, platform::GENERIC_READ | platform::GENERIC_WRITE,
                    platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE)) {
        return false;
    }
    // The new port must be in the member before the next steps, because they reach it through
    // m_port. Until Open has succeeded it stays local, so a failed opening leaves nothing behind.
    m_port = std::move(port);
    if (!ApplyTimeouts() || !m_port->PurgeComm(platform::PURGE_RXCLEAR) || !SetupConnection()) {
        CloseConnection();
        return false;
    }
    return true;
}

// Reads return at once with what has arrived; a write waits at most the
// write bound, which Send also holds over all its writes.
bool CComPort::ApplyTimeouts() {
    platform::COMMTIMEOUTS timeouts;
    timeouts.ReadIntervalTimeout = platform::MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = m_dwWriteTimeout;
    return m_port->SetCommTimeouts(timeouts);
}

bool CComPort::SetupConnection() {
    platform::DCB dcb;
    // The current state is read first so that fields not assigned below keep the driver's values.
    if (!m_port->GetCommState(dcb)) {
        CloseConnection();
        return false;
    }
    dcb.BaudRate = m_dwBaudRate;
    dcb.ByteSize = m_byDataBits;
    dcb.Parity = m_byParity;
    dcb.StopBits = m_byStopBits;
    if (m_byFlowControl & kFlowDsrDtr) {
        dcb.fOutxDsrFlow = 1;
        dcb.fDtrControl = platform::DTR_CONTROL_HANDSHAKE;
    } else {
        dcb.fOutxDsrFlow = 0;
        dcb.fDtrControl = platform::DTR_CONTROL_DISABLE;
        dcb.fDsrSensitivity = 0;
    }
    if (m_byFlowControl & kFlowCtsRts) {
        dcb.fOutxCtsFlow = 1;
        dcb.fRtsControl = platform::RTS_CONTROL_HANDSHAKE;
    } else {
        dcb.fOutxCtsFlow = 0;
        dcb.fRtsControl = platform::RTS_CONTROL_DISABLE;
    }
    const DWORD xonXoff = (m_byFlowControl & kFlowXonXoff) ? 1 : 0;
    dcb.fOutX = xonXoff;
    dcb.fInX = xonXoff;
    dcb.fBinary = 1;
    dcb.fParity = 0; // received characters are never tested for parity
    dcb.fNull = 0;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.XonLim = 100;
    dcb.XoffLim = 100;
    if (!m_port->SetCommState(dcb)) {
        CloseConnection();
        return false;
    }
    return true;
}

void CComPort::CloseConnection() {
    // An object that is present but not open is dropped too, so m_port is null after each path.
    // That makes a second call harmless, as when SetupConnection has already closed the port and
    // OpenConnection closes it again.
    if (!IsOpen()) {
        m_port.reset();
        return;
    }
    m_port->PurgeComm(platform::PURGE_TXABORT | platform::PURGE_RXABORT | platform::PURGE_TXCLEAR |
                      platform::PURGE_RXCLEAR);
    m_port->Close();
    m_port.reset();
}

bool CComPort::Send(const BYTE* data, DWORD count) const {
    if (data == nullptr || count == 0 || !IsOpen()) {
        return false;
    }
    const platform::LineTimeout bound(m_dwWriteTimeout);
    DWORD sent = 0;
    while (sent < count) {
        DWORD written = 0;
        // A partial write continues where it stopped: if 60 of 100 bytes go out, the next call
        // starts at data + 60 with 40 left. The time limit is tested only while bytes remain, so a
        // last write that finishes late still counts as sent.
        const bool ok = m_port->WriteFile(data + sent, count - sent, &written);
        sent += ok ? written : 0;
        if (!ok || (sent < count && bound.Expired())) {
            m_port->ClearCommError(nullptr, nullptr);
            return false;
        }
    }
    return true;
}

bool CComPort::Receive(BYTE* buffer, DWORD capacity, DWORD& received) const {
    if (buffer == nullptr || capacity == 0 || !IsOpen()) {
        return false;
    }
    if (!m_port->ReadFile(buffer, capacity, &received)) {
        m_port->ClearCommError(nullptr, nullptr);
        return false;
    }
    return true;
}

void CComPort::PurgeReceiveBuffer() const {
    if (IsOpen()) {
        m_port->PurgeComm(platform::PURGE_RXABORT | platform::PURGE_RXCLEAR);
    }
}

bool CComPort::SetReadTimeout(WORD /*timeout*/) {
    if (!IsOpen()) {
        return false;
    }
    if (!ApplyTimeouts()) {
        // A failure here closes the port, so the caller has to open it again before any further
        // transfer.
        CloseConnection();
        return false;
    }
    return true;
}

bool CComPort::GetLineSettings(platform::DCB& dcb) const {
    return IsOpen() && m_port->GetCommState(dcb);
}
