#pragma once

// The transport to the serial report printer: a singleton that owns the
// printer's port, turns report text into the printer's bytes (Windows-1252,
// NUL-terminated transmissions, "~" and "^" as bold on and off), paces the
// lines, tells whether a printer answers, drains the printer's replies 1000 ms
// after the last transmission and mirrors every printed line into
// "\NAND_FLASH\QXCTOC\PrintData.prn" (UTF-8).
//
// One lock (the printer lock) covers the port, the reply buffers and each
// transmission, so the printing threads and the reply drain never overlap on
// the line. Results: 0 when the bytes were written, -1 when the transmission
// was lost (or no instance exists).
#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "platform/os/event.h"
#include "platform/os/thread.h"
#include "report_printer/com_port.h"

#include <array>
#include <atomic>
#include <string>

// The values are sent as their decimal digits; the printer defines their meaning.
enum COLORMODE : INT { COLOR_BLACK = 0, COLOR_RED = 1 };
enum CHARACTERSET : INT { CHARSET_USA = 0, CHARSET_INTERNATIONAL = 1 };

class CSerialPrinter {
public:
    static constexpr const char* kMirrorPath = "\\NAND_FLASH\\QXCTOC\\PrintData.prn";
    // Room for one reply of the printer; what a reply brings beyond it, up
    // to its NUL, is read and dropped.
    static constexpr size_t kReplyCapacity = 256;

    static void SetPrinterPort(USHORT port);
    // The instance, created and connected on the first call; null when the
    // port cannot be opened (the next call tries again).
    static CSerialPrinter* GetInstance();
    // Stops the reply drain, closes the port and deletes the instance.
    static void Release();
    // How long one transmission may take, in platform milliseconds (10 s);
    // taken when the instance is created.
    static void SetWriteTimeout(DWORD ms);

    int Print(CString text, int addLineEnd);
    int PrintOneBlankLine();
    int ResetThePrinter();
    int SetUnderLineMode(bool on);
    int SetColorMode(COLORMODE color);
    int SetCharacterSet(CHARACTERSET charset);
    // True when the printer answers the presence query with "/0" and a
    // status up to a NUL; noise, an echo or silence (three attempts one
    // second apart) is no printer.
    bool IsConnected();

    // Starts the mirror file: 1 when the mirror is off, 0 when the file was
    // started (or could not be opened), -2 when its name is a folder and -3
    // when it is read-only (both switch the mirror off).
    static int InitializeDebugPrintDump();

    virtual ~CSerialPrinter();
    CSerialPrinter(const CSerialPrinter&) = delete;
    CSerialPrinter& operator=(const CSerialPrinter&) = delete;

private:
    enum class ReplyRead { Nothing, Complete, Incomplete, Discarded, Failed };

    struct ReplyBuffer {
        std::array<BYTE, kReplyCapacity> bytes{};
        size_t length = 0;
        size_t total = 0;     // bytes of the reply in progress, kept or dropped
        bool inReply = false; // "/0" seen, NUL not yet
    };

    CSerialPrinter();
    bool InitializeTheComPort();
    int SendCommand(const CString& text);
    bool SendBytes(const std::string& bytes);
    ReplyRead ReceiveCommand(ReplyBuffer& buffer);
    // What the printer answers is drained, never acted on: this does nothing,
    // and nothing calls it.
    static void ProcessCommand(const ReplyBuffer& /*buffer*/) {}
    void RestartReplyTimer();
    DWORD DrainProcedure();
    void MirrorLine(const CString& text) const;

    static CCriticalSection& PrinterLock();

    CComPort m_port;
    int m_nLineDelay = 200;
    bool m_bMirror = true;
    ReplyBuffer m_timerBuffer;
    ReplyBuffer m_presenceBuffer;
    // The reply drain: due 1000 ms after the last successful transmission,
    // then every 1000 ms; m_wake re-arms it or ends it.
    platform::Event m_wake{false, false};
    std::atomic<bool> m_timerArmed{false};
    std::atomic<bool> m_stopping{false};
    platform::Thread m_drain;
};
