/*
 * Drives the serial printer through one shared instance and a background thread that reads away
 * its replies. Print and the mode commands take the printer lock and pass their text to
 * SendCommand, which converts it, sends it through SendBytes and restarts the reply timer. That
 * wakes DrainProcedure, which reads replies under the same lock with ReceiveCommand. IsConnected
 * sends its own query and reads the answer itself, holding the lock throughout. Port number and
 * write timeout must be set before GetInstance creates the instance, as they are read only then.
 */
#include "report_printer/serial_printer.h"

#include "platform/os/clock.h"
#include "platform/os/directory.h"
#include "platform/os/file.h"
#include "report_printer/printer_code_page.h"
#include "shared_types/settings/toc_q750_ini_config.h"

#include <mutex>

using platform::Clock;

namespace {

constexpr BYTE ESC = 0x1B;
constexpr BYTE GS = 0x1D;
constexpr DWORD kReplyTimerMs = 1000;
constexpr DWORD kPresenceRetryMs = 1000;
constexpr int kPresenceAttempts = 3;
// A reply that runs on this long without its NUL is noise.
constexpr size_t kMaxReplyLength = 4096;
// Replies drained in one pass of the timer, so that a babbling line cannot
// hold the printer lock.
constexpr int kMaxRepliesPerDrain = 64;

USHORT g_printerPort = 2;
DWORD g_writeTimeout = 10000;
CSerialPrinter* g_instance = nullptr;
std::mutex g_instanceMutex;

// The value goes out as decimal digits, not as a raw byte: Command('-', 1) gives ESC, '-', the
// character '1' and a carriage return.
std::string Command(char letter, int value) {
    std::string text{static_cast<char>(ESC), letter};
    text += std::to_string(value);
    text += '\r';
    return text;
}

} // namespace

CCriticalSection& CSerialPrinter::PrinterLock() {
    static CCriticalSection lock;
    return lock;
}

void CSerialPrinter::SetPrinterPort(USHORT port) {
    std::lock_guard guard(g_instanceMutex);
    g_printerPort = port;
}

void CSerialPrinter::SetWriteTimeout(DWORD ms) {
    std::lock_guard guard(g_instanceMutex);
    g_writeTimeout = ms;
}

// The mutex stays held while the port opens, so two threads cannot create two instances, and
// InitializeTheComPort reads the port number and timeout under it. g_instance is set only after
// success, which is why a failed open can be tried again.
CSerialPrinter* CSerialPrinter::GetInstance() {
    std::lock_guard guard(g_instanceMutex);
    if (g_instance == nullptr) {
        auto* printer = new CSerialPrinter();
        if (!printer->InitializeTheComPort()) {
            delete printer;
            return nullptr;
        }
        g_instance = printer;
    }
    return g_instance;
}

// Pointers handed out by GetInstance dangle after this, so callers must have finished with them.
void CSerialPrinter::Release() {
    std::lock_guard guard(g_instanceMutex);
    delete g_instance;
    g_instance = nullptr;
}

CSerialPrinter::CSerialPrinter() = default;

CSerialPrinter::~CSerialPrinter() {
    // The thread is not valid when the port never opened. m_stopping is set before the wake, so
    // the drain sees it when it returns to its loop test. The wait must come before taking the
    // printer lock: the drain may need that lock to finish its pass, and holding it here would
    // deadlock.
    if (m_drain.IsValid()) {
        m_stopping = true;
        m_wake.Set();
        m_drain.Wait(INFINITE);
    }
    // A transmission in progress ends before the port closes.
    CSingleLock lock(&PrinterLock(), TRUE);
    m_port.CloseConnection();
}

bool CSerialPrinter::InitializeTheComPort() {
    const CTOCQ750IniConfig* ini = CTOCQ750IniConfig::GetInstance();
    m_port.SetPortNumber(g_printerPort);
    m_port.SetBaudRate(static_cast<DWORD>(ini->PrinterBaudRate));
    m_port.SetDataBits(static_cast<BYTE>(ini->PrinterDataBits));
    m_port.SetParity(static_cast<BYTE>(ini->PrinterParity));
    m_port.SetStopBits(static_cast<BYTE>(ini->PrinterStopBits));
    m_port.SetFlowControl(static_cast<BYTE>(ini->PrinterFlowControl));
    m_port.SetInputBufferSize(static_cast<DWORD>(ini->PrinterInputBufferSize));
    m_port.SetOutputBufferSize(static_cast<DWORD>(ini->PrinterOutputBufferSize));
    m_port.SetWriteTimeout(g_writeTimeout);
    // A setting of 0 means the default of 200 ms, so it does not turn pacing off.
    m_nLineDelay = ini->PrinterLinePacing == 0 ? 200 : ini->PrinterLinePacing;
    m_bMirror = ini->UsePrintDataLog;
    if (!m_port.OpenConnection()) {
        return false;
    }
    // Started last, once the port is open and the settings are in place, because the thread uses
    // this object from then on.
    m_drain = platform::Thread("printer reply drain", [this] { return DrainProcedure(); });
    return true;
}

int CSerialPrinter::Print(CString text, int addLineEnd) {
    if (addLineEnd != 0) {
        text += u"\r\n";
    }
    int result;
    {
        // The lock ends before the pacing sleep, so the drain and other senders can use the port
        // meanwhile. The mirror gets the text with its "~" and "^" marks unconverted, and gets it
        // even when the transmission failed.
        CSingleLock lock(&PrinterLock(), TRUE);
        result = SendCommand(text);
        MirrorLine(text);
    }
    if (m_nLineDelay > 0) {
        Clock::Sleep(static_cast<DWORD>(m_nLineDelay));
    }
    return result;
}

int CSerialPrinter::PrintOneBlankLine() {
    CSingleLock lock(&PrinterLock(), TRUE);
    return SendCommand(CString(u"\r\r\n"));
}

int CSerialPrinter::ResetThePrinter() {
    CSingleLock lock(&PrinterLock(), TRUE);
    return SendCommand(CString(std::string{static_cast<char>(ESC), '@', '\r'}));
}

int CSerialPrinter::SetUnderLineMode(bool on) {
    CSingleLock lock(&PrinterLock(), TRUE);
    return SendCommand(CString(Command('-', on ? 1 : 0)));
}

int CSerialPrinter::SetColorMode(COLORMODE color) {
    CSingleLock lock(&PrinterLock(), TRUE);
    return SendCommand(CString(Command('r', color)));
}

int CSerialPrinter::SetCharacterSet(CHARACTERSET charset) {
    CSingleLock lock(&PrinterLock(), TRUE);
    return SendCommand(CString(Command('R', charset)));
}

// Needs the printer lock.
int CSerialPrinter::SendCommand(const CString& text) {
    CString marked = text;
    // The literals are split because E and F are hex digits: written together, "\x1BE" would be
    // read as one character, 0x1BE.
    marked.Replace(u"~", u"\x1B"
                         u"E");
    marked.Replace(u"^", u"\x1B"
                         u"F");
    std::string bytes = ToPrinterCodePage(marked);
    // The transmission ends at the text's first NUL, as a C string would.
    bytes.resize(bytes.find('\0') == std::string::npos ? bytes.size() : bytes.find('\0'));
    if (!SendBytes(bytes)) {
        return -1;
    }
    // Only a successful transmission moves the drain's deadline; a failed one leaves it as it was.
    RestartReplyTimer();
    return 0;
}

bool CSerialPrinter::SendBytes(const std::string& bytes) {
    std::string transmission = bytes;
    transmission.push_back('\0');
    return m_port.Send(reinterpret_cast<const BYTE*>(transmission.data()),
                       static_cast<DWORD>(transmission.size()));
}

// Needs the printer lock. A reply is "/0" and bytes up to a NUL; it may come
// in pieces, so a reply in progress is continued by the next call.
CSerialPrinter::ReplyRead CSerialPrinter::ReceiveCommand(ReplyBuffer& buffer) {
    if (!buffer.inReply) {
        BYTE start[2] = {0, 0};
        DWORD received = 0;
        if (!m_port.Receive(start, 2, received)) {
            return ReplyRead::Failed;
        }
        if (received == 0) {
            return ReplyRead::Nothing;
        }
        if (received != 2 || start[0] != '/' || start[1] != '0') {
            m_port.PurgeReceiveBuffer();
            return ReplyRead::Discarded;
        }
        buffer.bytes[0] = start[0];
        buffer.bytes[1] = start[1];
        buffer.length = 2;
        buffer.total = 2;
        buffer.inReply = true;
    }
    for (;;) {
        BYTE byte = 0;
        DWORD received = 0;
        if (!m_port.Receive(&byte, 1, received)) {
            buffer.inReply = false;
            return ReplyRead::Failed;
        }
        if (received == 0) {
            return ReplyRead::Incomplete;
        }
        if (byte == 0) {
            buffer.bytes[buffer.length] = 0;
            buffer.inReply = false;
            return ReplyRead::Complete;
        }
        // Keeps the last slot free for the NUL: length stops at 255 of 256, while total goes on
        // counting the dropped bytes.
        if (buffer.length + 1 < buffer.bytes.size()) {
            buffer.bytes[buffer.length++] = byte;
        }
        if (++buffer.total > kMaxReplyLength) {
            m_port.PurgeReceiveBuffer();
            buffer.inReply = false;
            return ReplyRead::Discarded;
        }
    }
}

bool CSerialPrinter::IsConnected() {
    CSingleLock lock(&PrinterLock(), TRUE);
    // The lock is held through all the attempts, so the drain cannot take the answer. The query
    // bypasses SendCommand and therefore does not restart the reply timer.
    const std::string query{static_cast<char>(GS), 'I', '1', '\r'};
    if (!SendBytes(query)) {
        return false;
    }
    m_presenceBuffer = ReplyBuffer{};
    // Reads at about 0, 1 and 2 seconds. The buffer is cleared once before the loop and not
    // between attempts, so a reply cut short in one attempt can be completed in the next. Without
    // an answer the caller is blocked for about three seconds.
    for (int failed = 0;;) {
        if (ReceiveCommand(m_presenceBuffer) == ReplyRead::Complete) {
            return true;
        }
        Clock::Sleep(kPresenceRetryMs);
        if (++failed >= kPresenceAttempts) {
            return false;
        }
    }
}

void CSerialPrinter::RestartReplyTimer() {
    // The flag must be set before the event; otherwise the drain could wake, find it clear and go
    // back to waiting without a new deadline.
    m_timerArmed = true;
    m_wake.Set();
}

// The reply timer: waits 1000 ms from the last (re)start, drains, and goes on
// draining every 1000 ms. Replies are read only to keep the line clear.
DWORD CSerialPrinter::DrainProcedure() {
    DWORD due = 0;
    bool armed = false;
    while (!m_stopping) {
        DWORD timeout = INFINITE;
        if (armed) {
            // The signed difference stays right when the tick count wraps: with due at 500 and the
            // clock still at 0xFFFFFF00, 756 ms are left.
            const LONG left = static_cast<LONG>(due - Clock::GetTickCount());
            timeout = left > 0 ? static_cast<DWORD>(left) : 0;
        }
        // A wake is either a restart or a stop. Neither reads the port: the loop goes round to
        // test m_stopping and to work out the new timeout. Only a wait that runs out reaches the
        // drain below.
        if (m_wake.Wait(timeout)) {
            if (m_timerArmed.exchange(false)) {
                armed = true;
                due = Clock::GetTickCount() + kReplyTimerMs;
            }
            continue;
        }
        {
            CSingleLock lock(&PrinterLock(), TRUE);
            for (int i = 0; i < kMaxRepliesPerDrain; ++i) {
                const ReplyRead read = ReceiveCommand(m_timerBuffer);
                // Goes on after a whole or a discarded reply, as more may be waiting. An
                // incomplete one stays in m_timerBuffer for the next pass.
                if (read != ReplyRead::Complete && read != ReplyRead::Discarded) {
                    break;
                }
            }
        }
        due = Clock::GetTickCount() + kReplyTimerMs;
    }
    return 0;
}

// Needs the printer lock.
void CSerialPrinter::MirrorLine(const CString& text) const {
    if (!m_bMirror) {
        return;
    }
    platform::File file;
    // OpenAlways keeps the existing content and the seek below appends to it. A file that cannot
    // be opened is skipped silently, so mirroring does not affect the print result.
    if (!file.Open(kMirrorPath, platform::FileAccess::Write, platform::FileShare::DenyWrite,
                   platform::FileCreation::OpenAlways)) {
        return;
    }
    const std::string utf8 = text.ToUtf8();
    file.Seek(0, platform::SeekOrigin::End);
    file.Write(utf8.data(), utf8.size());
    file.Close();
}

// Call this before the first GetInstance: the instance copies UsePrintDataLog when it is created,
// so switching the setting off later does not reach it. CreateAlways empties the file left from
// the previous start.
int CSerialPrinter::InitializeDebugPrintDump() {
    CTOCQ750IniConfig* ini = CTOCQ750IniConfig::GetInstance();
    if (!ini->UsePrintDataLog) {
        return 1;
    }
    const DWORD attributes = platform::GetFileAttributes(kMirrorPath);
    if (attributes != platform::INVALID_FILE_ATTRIBUTES) {
        if (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) {
            ini->UsePrintDataLog = false;
            return -2;
        }
        if (attributes & platform::FILE_ATTRIBUTE_READONLY) {
            ini->UsePrintDataLog = false;
            return -3;
        }
    }
    platform::File file;
    if (!file.Open(kMirrorPath, platform::FileAccess::Write, platform::FileShare::DenyWrite,
                   platform::FileCreation::CreateAlways)) {
        return 0;
    }
    const platform::SystemTime now = Clock::GetLocalTime();
    const std::string rule(48, '=');
    CString started;
    started.Format(u"DEVICE STARTED AT : [%d%02d%d] %02d:%02d\n", now.wYear, now.wMonth, now.wDay, now.wHour,
                   now.wMinute);
    const std::string text = rule + "\n" + started.ToUtf8() + rule + "\n";
    file.Write(text.data(), text.size());
    file.Close();
    return 0;
}
