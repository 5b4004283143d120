#pragma once

// The simulated serial report printer. It takes the bytes that the device
// sends on its secondary line, splits them into transmissions at each NUL,
// keeps every transmission's raw bytes with the platform tick at which its
// NUL arrived, renders the text onto "paper" (UTF-8, decoded from
// Windows-1252) and answers the presence query GS I 1 CR.
//
// The paper shows the printer's commands as marks: ESC E / ESC F as <b> and
// </b>, ESC - n as <u> (n not 0) or </u>, ESC r n as <COLOR n>, ESC R n as
// <CHARSET n>, ESC @ as <RESET>, FF as <FF>; LF ends a paper line and CR is
// dropped. Any other control byte shows as <XX> (hex).
//
// How it answers the presence query can be scripted: as a printer ("/0", a
// status byte, NUL), not at all, with one noise byte, with an over-long reply,
// with a reply that never ends (no NUL), or by echoing what it received.
#include "platform/os/wintypes.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

enum class PrinterReply { Normal, Silent, Noise, OverLong, Unterminated, Echo };

class SimulatedPrinter {
public:
    struct Transmission {
        std::string bytes; // without the NUL
        DWORD tick = 0;    // platform tick when the NUL arrived
    };

    // Takes bytes in the order they came off the line (any split); returns
    // what the printer sends back.
    std::string Feed(std::string_view bytes);

    void SetReply(PrinterReply reply);
    void SetStatusByte(char status);
    // Length of the over-long reply's body, between "/0" and the NUL.
    void SetOverLongLength(size_t length);

    std::string Paper() const;
    std::vector<Transmission> Transmissions() const;
    // Bytes received after the last NUL.
    size_t PendingBytes() const;
    // Writes the paper to a host file; false when it cannot be written.
    bool WritePaper(const std::string& hostPath) const;
    // Keeps a host file equal to the paper from now on: written whole here,
    // then extended as the paper grows (empty path: no file). False when it
    // cannot be written.
    bool SetPaperFile(const std::string& hostPath);
    // Forgets paper and transmissions (and empties the paper file).
    void Clear();

private:
    std::string Answer(const std::string& transmission) const;
    void Render(const std::string& transmission);
    // Writes paper text to the paper file, at its end or over it; under the lock.
    void WritePaperFile(std::string_view text, bool append);

    mutable std::mutex m_mutex;
    PrinterReply m_reply = PrinterReply::Normal;
    char m_status = '0';
    size_t m_overLongLength = 300;
    std::string m_pending;
    std::string m_paper;
    std::string m_paperFile;
    std::vector<Transmission> m_transmissions;
};

} // namespace sim
