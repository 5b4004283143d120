// The bus object's life, its stored settings and the set-up of its port.
#include "analyzer_engine/bus/local_modbus.h"

#include "analyzer_engine/bus/bus_trace.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "platform/core/archive.h"

constinit const CRuntimeClass CLocalModbus::classCLocalModbus = {
    "CLocalModbus", static_cast<int>(sizeof(CLocalModbus)), 0xFFFF, nullptr, RUNTIME_CLASS(CModbus)};

const CRuntimeClass* CLocalModbus::GetThisClass() {
    return RUNTIME_CLASS(CLocalModbus);
}

const CRuntimeClass* CLocalModbus::GetRuntimeClass() const {
    return RUNTIME_CLASS(CLocalModbus);
}

CLocalModbus* CLocalModbus::ms_pInstance = nullptr;
ByteBuffer CLocalModbus::ms_lastTextCommand;

namespace {

// Port and baud rate use 0 for "keep the stored value", but 0 is a real parity setting (none), so
// parity needs a marker of its own.
constexpr BYTE kKeepParity = 255;
constexpr int kHighestPort = 8;

// The Modbus port of the device's other settings; 1 without that block, and
// an out-of-range number stays out of range (the port then stays closed).
BYTE ConfiguredPort() {
    CString error;
    auto* settings = dynamic_cast<CDeviceConfigOtherSettings*>(
        CUnnamedActiveConfigHandler::GetInstance()->GetUnnamedConfigStruct(DeviceConfigOtherSettings, error));
    // The cast also gives null when the block is of another type, so that case falls back to port
    // 1 as well.
    if (settings == nullptr) {
        return 1;
    }
    // Casting without this range test would wrap: 257 would become 1 and open the wrong port. The
    // 0 returned instead fails the port check in UpdateSerialConfig.
    return settings->nModbusPort >= 0 && settings->nModbusPort <= 255
               ? static_cast<BYTE>(settings->nModbusPort)
               : 0;
}

} // namespace

CLocalModbus::CLocalModbus() {
    // Must be stored before the call below. UpdateSerialConfig takes port 0 as "keep", so an
    // invalid setting has to replace the default 1 first, or port 1 would be opened. A failed
    // opening still leaves a constructed object, and IsPortOpen tells the difference.
    m_byPortNumber = ConfiguredPort();
    UpdateSerialConfig(m_byPortNumber, 9600, platform::NOPARITY);
}

CLocalModbus::~CLocalModbus() {
    ClosePort();
}

CLocalModbus* CLocalModbus::GetInstance() {
    if (ms_pInstance == nullptr) {
        ms_pInstance = new CLocalModbus;
    }
    return ms_pInstance;
}

int CLocalModbus::Release() {
    // Deleting a null pointer does nothing, so a repeated call is harmless. Resetting the pointer
    // lets the next GetInstance build a new object; pointers handed out earlier are no longer
    // valid.
    delete ms_pInstance;
    ms_pInstance = nullptr;
    return 0;
}

bool CLocalModbus::IsPortOpen() {
    return m_hComHandle.IsOpen();
}

CString CLocalModbus::GetErrorDescription(ModbusErrorCode code) {
    return CModbus::GetErrorDescription(code);
}

ModbusErrorCode CLocalModbus::ReadSingleRegister(int slave, int registerAddress, WORD& value) {
    CWordArray words;
    words.SetSize(1);
    const ModbusErrorCode result = ReadOutputRegisters(slave, registerAddress, 1, words, -1);
    // A register can hold 0 itself, so callers must look at the returned code to tell a reading
    // from a failure.
    value = result == ModbusError::Success ? words[0] : 0;
    return result;
}

ModbusErrorCode CLocalModbus::WriteSingleRegister(int slave, int registerAddress, WORD value) {
    return PresetSingleRegister(slave, registerAddress, value);
}

// Both branches must name the fields in the same order and widths, after the base class part, or
// stored settings would be read into the wrong members. The open state travels as a DWORD between
// baud rate and stop bits.
void CLocalModbus::Serialize(CArchive& ar) {
    CModbus::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_dwReadIntervalTimeout << m_dwTotalTimeout << m_byPortNumber << m_byParity << m_dwBaudRate
           << static_cast<DWORD>(IsPortOpen() ? 1 : 0) << m_byStopBits << m_byFlowControl
           << m_wTransmissionMode << m_wByteSize;
        return;
    }
    DWORD wasOpen = 0;
    ar >> m_dwReadIntervalTimeout >> m_dwTotalTimeout >> m_byPortNumber >> m_byParity >> m_dwBaudRate >>
        wasOpen >> m_byStopBits >> m_byFlowControl >> m_wTransmissionMode >> m_wByteSize;
    // Loading only fills the fields; they reach the hardware here, and only if the port was open
    // when the settings were stored.
    if (wasOpen != 0) {
        UpdateSerialConfig(m_byPortNumber, m_dwBaudRate, m_byParity);
    }
}

// A port that is already closed counts as success, so the destructor and UpdateSerialConfig can
// call this in any state.
bool CLocalModbus::ClosePort() {
    return !m_hComHandle.IsOpen() || m_hComHandle.Close();
}

bool CLocalModbus::SetTimeouts(bool rtu) {
    TOCGenUtil::WriteToDebugFile(_T("CLocalModbus::SetTimeouts - ...\n"));
    platform::COMMTIMEOUTS timeouts;
    if (rtu) {
        TOCGenUtil::WriteToDebugFile(
            _T("CLocalModbus::SetTimeouts - Setting Timeout for COMMTIMEOUTS != NULL (RTU mode)\n"));
        timeouts.ReadIntervalTimeout = m_dwReadIntervalTimeout;
        // Milliseconds per byte, at least 1, with four bits added to the byte size. Eight bits at
        // 9600 baud give 12000 / 9600, cut to 1; at 19200 the division gives 0 and is raised to 1.
        // The baud rate must not be 0.
        timeouts.ReadTotalTimeoutMultiplier = std::max<DWORD>((m_wByteSize + 4u) * 1000u / m_dwBaudRate, 1u);
        timeouts.ReadTotalTimeoutConstant = m_dwTotalTimeout;
        timeouts.WriteTotalTimeoutMultiplier = m_dwReadIntervalTimeout;
        timeouts.WriteTotalTimeoutConstant = m_dwTotalTimeout;
    } else {
        TOCGenUtil::WriteToDebugFile(
            _T("CLocalModbus::SetTimeouts - Setting Timeout for COMMTIMEOUTS == NULL (ASCII mode)\n"));
        // A read returns at once with whatever has arrived.
        timeouts.ReadIntervalTimeout = platform::MAXDWORD;
    }
    return m_hComHandle.IsOpen() && m_hComHandle.SetCommTimeouts(timeouts);
}

// Runs under the bus lock from start to end, so no transfer that takes the lock sees a
// half-configured port. The order is close, open, store the settings, set the time-outs, then
// apply the line settings; each later exit has to release the lock.
bool CLocalModbus::UpdateSerialConfig(BYTE port, DWORD baudRate, BYTE parity) {
    using bus_trace::Stamp;
    using bus_trace::ThreadId;
    bus_trace::Write(_T("%s CLocalModbus::UpdateSerialConfig - Starting ... {ThreadID - [%06x]}\n"), Stamp(),
                     ThreadId());
    if (!Lock()) {
        return false;
    }
    // Every failure after the lock was taken leaves through this helper; a plain return would keep
    // the bus locked.
    const auto fail = [this] {
        Unlock();
        return false;
    };
    if (!ClosePort()) {
        bus_trace::Write(
            _T("%s CLocalModbus::UpdateSerialConfig - Failed to CLOSE COM PORT before Initializing ")
            _T("{ThreadID - [%06x]}\n"),
            Stamp(), ThreadId());
        return fail();
    }
    // The number is stored before it is checked, so a rejected port replaces the earlier one.
    if (port != 0) {
        m_byPortNumber = port;
    }
    if (m_byPortNumber < 1 || m_byPortNumber > kHighestPort) {
        return fail();
    }
    CString name;
    name.Format(_T("COM%d:"), static_cast<int>(m_byPortNumber));
    // Tries the plain device name with sharing first, for example "COM3:", and then the device
    // path form "\\.\COM3" without sharing. Only when both fail is the port given up.
    if (!m_hComHandle.Open(name.ToUtf8(), platform::GENERIC_READ | platform::GENERIC_WRITE,
                           platform::FILE_SHARE_READ | platform::FILE_SHARE_WRITE)) {
        name.Format(_T("\\\\.\\COM%d"), static_cast<int>(m_byPortNumber));
        if (!m_hComHandle.Open(name.ToUtf8(), platform::GENERIC_READ | platform::GENERIC_WRITE, 0)) {
            bus_trace::Write(
                _T("%s CLocalModbus::UpdateSerialConfig - m_hComHandle == INVALID_HANDLE_VALUE ... ")
                _T("{ThreadID - [%06x]}\n"),
                Stamp(), ThreadId());
            return fail();
        }
    }
    // Baud rate and parity are taken over only once the port is open, so a failed opening leaves
    // the stored ones unchanged.
    if (baudRate != 0) {
        m_dwBaudRate = baudRate;
    }
    if (parity != kKeepParity) {
        m_byParity = parity;
    }

    platform::DCB dcb;
    // Starts from the port's current state, so that members not assigned below keep the driver's
    // values.
    m_hComHandle.GetCommState(dcb);
    // The three flow control bits are independent: 3 turns on both hardware handshakes, 0 leaves
    // all of them off and simply holds the DTR and RTS lines enabled.
    const bool dtrDsr = (m_byFlowControl & 0x1) != 0;
    const bool rtsCts = (m_byFlowControl & 0x2) != 0;
    const bool xonXoff = (m_byFlowControl & 0x4) != 0;
    dcb.BaudRate = m_dwBaudRate;
    dcb.fBinary = 1;
    dcb.fParity = 0;
    dcb.fOutxCtsFlow = rtsCts ? 1 : 0;
    dcb.fOutxDsrFlow = dtrDsr ? 1 : 0;
    dcb.fDtrControl = dtrDsr ? platform::DTR_CONTROL_HANDSHAKE : platform::DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = 0;
    dcb.fTXContinueOnXoff = 0;
    dcb.fOutX = xonXoff ? 1 : 0;
    dcb.fInX = xonXoff ? 1 : 0;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    dcb.fRtsControl = rtsCts ? platform::RTS_CONTROL_HANDSHAKE : platform::RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = 0;
    dcb.XonLim = 100;
    dcb.XoffLim = 100;
    dcb.ByteSize = static_cast<BYTE>(m_wByteSize);
    dcb.Parity = m_byParity;
    dcb.StopBits = m_byStopBits;
    dcb.XonChar = 17;
    dcb.XoffChar = 19;
    dcb.ErrorChar = 0;
    dcb.EofChar = 0;
    dcb.EvtChar = 0;

    // The character time raises the gap allowed between bytes of an RTU reply.
    const DWORD characterTime = (m_wByteSize + 4u) * 4000u / m_dwBaudRate;
    // Only ever raises the stored gap, and must come before SetTimeouts, which reads it in RTU
    // mode. Eight bits at 9600 baud give 48000 / 9600 = 5, below the default 10; at 2400 baud the
    // result is 20 and replaces it.
    if (characterTime != 0 && characterTime > m_dwReadIntervalTimeout) {
        m_dwReadIntervalTimeout = characterTime;
    }
    if (m_wTransmissionMode == kModeRtu) {
        bus_trace::Write(
            _T("%s CLocalModbus::UpdateSerialConfig - Transmit mode is RTU {ThreadID - [%06x]}\n"), Stamp(),
            ThreadId());
        if (!SetTimeouts(true)) {
            bus_trace::Write(
                _T("%s CLocalModbus::UpdateSerialConfig - Failed to set TIMEOUTS {ThreadID - [%06x]}\n"),
                Stamp(), ThreadId());
            return fail();
        }
    } else {
        bus_trace::Write(
            _T("%s CLocalModbus::UpdateSerialConfig - Transmit mode is ASCII {ThreadID - [%06x]}\n"), Stamp(),
            ThreadId());
        if (!SetTimeouts(false)) {
            bus_trace::Write(
                _T("%s CLocalModbus::UpdateSerialConfig - Failed to set TIMEOUTS for NON RTU MODE ")
                _T("(ASCII){ThreadID - [%06x]}\n"),
                Stamp(), ThreadId());
            return fail();
        }
    }
    // The line settings gathered above take effect only here.
    if (!m_hComHandle.SetCommState(dcb)) {
        bus_trace::Write(
            _T("%s CLocalModbus::UpdateSerialConfig - SetCommState FAILED!!! {ThreadID - [%06x]}\n"), Stamp(),
            ThreadId());
        return fail();
    }
    Unlock();
    return true;
}
