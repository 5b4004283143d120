/*
 * Plays a serial printer in memory: incoming bytes gather until a NUL completes a transmission,
 * which is then answered, rendered as marked-up text and logged. The paper only grows until it is
 * cleared, so a host file can follow it by appending the new tail. One mutex guards all state; the
 * public methods take it, and the private ones expect it to be held already.
 */
#include "sim/instrument/printer/simulated_printer.h"

#include "platform/os/clock.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iconv.h>

namespace sim {

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char FF = 0x0C;
// Compared with a whole transmission: Answer() replies to it and Render() keeps it off the paper.
const std::string kQuery{GS, 'I', '1', '\r'};

// Windows-1252 text to UTF-8; a byte the code page leaves undefined becomes
// U+FFFD.
std::string DecodeText(const std::string& bytes) {
    // Without a converter the raw bytes are returned, so the text is kept though not as UTF-8.
    iconv_t converter = iconv_open("UTF-8", "WINDOWS-1252");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return bytes;
    }
    std::string out;
    size_t at = 0;
    while (at < bytes.size()) {
        char buffer[256];
        char* input = const_cast<char*>(bytes.data()) + at;
        size_t inputLeft = bytes.size() - at;
        char* output = buffer;
        size_t outputLeft = sizeof(buffer);
        const size_t result = iconv(converter, &input, &inputLeft, &output, &outputLeft);
        // What was converted before a stop is kept, whatever the reason for the stop.
        out.append(buffer, static_cast<size_t>(output - buffer));
        at = bytes.size() - inputLeft;
        // A full buffer (E2BIG) just means another round. Any other error stands at a byte that
        // cannot be converted; it must be stepped over, or the loop would meet it again forever.
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            out += "\xEF\xBF\xBD";
            ++at;
        }
    }
    iconv_close(converter);
    return out;
}

std::string Hex(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof(text), "<%02X>", byte);
    return text;
}

// Reads the decimal digits of a command up to its CR (consumed); returns the
// digits read.
std::string CommandValue(const std::string& bytes, size_t& at) {
    // From "12\rabc" this returns "12" and leaves the position on 'a'. With no digits the result
    // is empty, but a CR is still consumed.
    std::string digits;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
        digits += bytes[at++];
    }
    if (at < bytes.size() && bytes[at] == '\r') {
        ++at;
    }
    return digits;
}

bool WriteHostFile(const std::string& hostPath, std::string_view text, bool append) {
    std::ofstream file(hostPath, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    file << text;
    // The state after the flush covers a failed open as well as a failed write.
    return static_cast<bool>(file.flush());
}

} // namespace

std::string SimulatedPrinter::Feed(std::string_view bytes) {
    std::lock_guard lock(m_mutex);
    const size_t paperBefore = m_paper.size();
    std::string reply;
    // The input may be cut anywhere: "AB", NUL, "C" completes "AB" and leaves "C" pending for the
    // next call.
    for (const char byte : bytes) {
        if (byte != '\0') {
            m_pending += byte;
            continue;
        }
        Transmission transmission{std::move(m_pending), platform::Clock::GetTickCount()};
        // A moved-from string has no guaranteed content, so it is emptied explicitly.
        m_pending.clear();
        reply += Answer(transmission.bytes);
        Render(transmission.bytes);
        // Moved only now, since the two calls above still read the bytes. Two NULs in a row log an
        // empty transmission.
        m_transmissions.push_back(std::move(transmission));
    }
    if (m_paper.size() > paperBefore) {
        WritePaperFile(std::string_view(m_paper).substr(paperBefore), true);
    }
    return reply;
}

std::string SimulatedPrinter::Answer(const std::string& transmission) const {
    // Comes before the query test because an echo returns every transmission, while the other
    // modes answer the query alone.
    if (m_reply == PrinterReply::Echo) {
        return transmission + '\0';
    }
    if (transmission != kQuery) {
        return {};
    }
    switch (m_reply) {
    case PrinterReply::Normal:
        // Built from single characters, as a string literal would end at its NUL.
        return std::string{'/', '0', m_status, '\0'};
    case PrinterReply::Noise:
        return std::string(1, '\xA5');
    case PrinterReply::OverLong:
        return "/0" + std::string(m_overLongLength, 'x') + '\0';
    case PrinterReply::Unterminated:
        return std::string{'/', '0', m_status};
    // Reached for Silent; Echo has already returned.
    default:
        return {};
    }
}

void SimulatedPrinter::Render(const std::string& bytes) {
    if (bytes == kQuery) {
        return;
    }
    std::string text;
    // Text is collected and decoded in runs, and each run must reach the paper before the mark
    // that follows it.
    const auto flush = [&] {
        m_paper += DecodeText(text);
        text.clear();
    };
    for (size_t at = 0; at < bytes.size();) {
        const char byte = bytes[at++];
        const auto code = static_cast<unsigned char>(byte);
        // Compared as unsigned, so bytes from 0x80 up count as text instead of negative control
        // codes.
        if (code >= 0x20 || byte == '\t') {
            text += byte;
            continue;
        }
        flush();
        if (byte == '\n') {
            m_paper += '\n';
        } else if (byte == '\r') {
            // The carriage returns only; LF advances the paper.
        } else if (byte == FF) {
            m_paper += "<FF>";
        } else if (byte == ESC && at < bytes.size()) {
            const char command = bytes[at++];
            if (command == 'E') {
                m_paper += "<b>";
            } else if (command == 'F') {
                m_paper += "</b>";
            } else if (command == '-') {
                const std::string value = CommandValue(bytes, at);
                // ESC - without digits counts as 0 and ends underlining.
                m_paper += (!value.empty() && std::stoi(value) != 0) ? "<u>" : "</u>";
            } else if (command == 'r') {
                m_paper += "<COLOR " + CommandValue(bytes, at) + ">";
            } else if (command == 'R') {
                m_paper += "<CHARSET " + CommandValue(bytes, at) + ">";
            } else if (command == '@') {
                // The value is read only to be skipped; otherwise its digits would print as text.
                CommandValue(bytes, at);
                m_paper += "<RESET>";
            } else {
                m_paper += Hex(static_cast<unsigned char>(ESC)) + Hex(static_cast<unsigned char>(command));
            }
        } else {
            m_paper += Hex(code);
        }
    }
    flush();
}

void SimulatedPrinter::SetReply(PrinterReply reply) {
    std::lock_guard lock(m_mutex);
    m_reply = reply;
}

void SimulatedPrinter::SetStatusByte(char status) {
    std::lock_guard lock(m_mutex);
    m_status = status;
}

void SimulatedPrinter::SetOverLongLength(size_t length) {
    std::lock_guard lock(m_mutex);
    m_overLongLength = length;
}

std::string SimulatedPrinter::Paper() const {
    std::lock_guard lock(m_mutex);
    return m_paper;
}

std::vector<SimulatedPrinter::Transmission> SimulatedPrinter::Transmissions() const {
    std::lock_guard lock(m_mutex);
    return m_transmissions;
}

size_t SimulatedPrinter::PendingBytes() const {
    std::lock_guard lock(m_mutex);
    return m_pending.size();
}

bool SimulatedPrinter::WritePaper(const std::string& hostPath) const {
    // Paper() takes the lock itself, and the mutex is not recursive, so none is taken here. The
    // file is written from a copy, without holding up Feed().
    return WriteHostFile(hostPath, Paper(), false);
}

bool SimulatedPrinter::SetPaperFile(const std::string& hostPath) {
    std::lock_guard lock(m_mutex);
    // The path is kept even if this first write fails, so later output is still tried there.
    m_paperFile = hostPath;
    return m_paperFile.empty() || WriteHostFile(m_paperFile, m_paper, false);
}

void SimulatedPrinter::WritePaperFile(std::string_view text, bool append) {
    if (m_paperFile.empty()) {
        return;
    }
    // A file that cannot be written leaves the paper in memory, where the
    // control socket still reads it.
    WriteHostFile(m_paperFile, text, append);
}

// Also drops a half-received transmission. The scripted reply, status byte and paper file path
// stay as set.
void SimulatedPrinter::Clear() {
    std::lock_guard lock(m_mutex);
    m_pending.clear();
    m_paper.clear();
    m_transmissions.clear();
    WritePaperFile({}, false);
}

} // namespace sim
