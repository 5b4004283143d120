#pragma once

// The simulated CRDS analyser on the secondary line: command words beginning
// with "_" and ending in CR, one reply line each. Measurements follow the
// sample gas (constants unless a source is set); the error buffer, the pulse
// trigger, the pulse rows and the pulse's statistics (mean, standard
// deviation, minimum, maximum and slope of each gas over the readings from
// the trigger on to its end) are kept; an unknown command word answers
// "ERR:1002". Lines that do not begin with "_" are line noise and are not
// answered. Faults set by tests or the control socket misshape the replies
// and their timing. Thread-safe.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/wintypes.h"

namespace sim {

// The gas in the analyser's cell.
struct CrdsGas {
    double co2Ppm = 400.0;   // 12CO2
    double delta13C = -25.0; // per mil
    double h2oPercent = 0.85;
};
using CrdsGasSource = std::function<CrdsGas()>;

struct CrdsFaults {
    int errorCode = 0;       // when not 0: the reply is "ERR:<code>" ...
    int errorReplies = 0;    // ... this many times (0: while set), then the fault clears
    bool bareError = false;  // "ERR:" and the CR alone
    bool loneCr = false;     // a CR alone
    bool silent = false;     // no reply
    bool endless = false;    // text without a CR, kEndlessBytes of it, until the next command
    DWORD gapMs = 0;         // the reply in two halves this far apart
    bool nonNumeric = false; // number fields hold "n/a"
    bool overflow = false;   // number fields too large for any number type
    DWORD lateMs = 0;        // the reply this late
    std::size_t length = 0;  // when not 0: the reply filled with '0' up to this many bytes, CR included

    bool operator==(const CrdsFaults&) const = default;
};

// One write towards the system, `delayMs` after the command came; stream
// writes are the endless text, which a new command or a fault change ends.
struct CrdsWrite {
    DWORD delayMs = 0;
    std::string bytes;
    bool stream = false;
};

class CrdsAnalyser {
public:
    // A line longer than this without a CR is dropped.
    static constexpr std::size_t kMaxLine = 4096;
    static constexpr std::size_t kEndlessBytes = 8192;
    static constexpr std::size_t kEndlessChunk = 256;
    static constexpr DWORD kEndlessChunkMs = 2;
    // Status bits: ready, measuring, gas flowing and pressure locked; error
    // entries (with the system-error bit) and data in the measurement buffer.
    static constexpr int kStatusRunning = 0x1 | 0x2 | 0x40 | 0x80;
    static constexpr int kStatusErrors = 0x4 | 0x4000;
    static constexpr int kStatusData = 0x20;

    CrdsAnalyser();

    // Bytes from the system; the writes that answer each complete line.
    std::vector<CrdsWrite> Feed(std::string_view bytes);

    void SetFaults(const CrdsFaults& faults);
    CrdsFaults Faults() const;
    void SetGasSource(CrdsGasSource source);
    // Replies trickle out at this rate (10 bits a byte); 0: at once.
    void SetPacingBaud(std::uint32_t baud);
    // An entry for the error buffer that "_Instr_GetError" reports.
    void RaiseError(int code);
    // Command lines received (without their CR), oldest first.
    std::vector<std::string> Commands() const;

private:
    // The reply to a command word, CR included, before the faults but with
    // its number fields as the faults say.
    std::string Reply(std::string_view command);
    std::vector<CrdsWrite> Answer(std::string_view line);
    std::string Misshape(std::string reply);
    std::string Number(double value, int decimals) const;
    std::string Integer(long long value) const;
    std::string Measurements(const CrdsGas& gas) const;
    DWORD WireMs(std::size_t bytes) const;
    // The pulse buffer's columns (as "_Pulse_GetStatus" lists them) and its
    // first row.
    static std::vector<std::string> PulseColumns();
    std::string PulseStatistics(const CrdsGas& now) const;
    void AddPulseReading(const CrdsGas& gas);

    struct PulseReading {
        DWORD ms = 0;
        CrdsGas gas;
    };

    mutable std::mutex m_mutex;
    std::string m_line;
    bool m_dropping = false; // inside an over-long line
    CrdsFaults m_faults;
    CrdsGasSource m_gas;
    std::uint32_t m_baud = 0;
    std::deque<int> m_errors;
    std::deque<std::string> m_commands;
    bool m_measData = true;
    bool m_triggered = false;
    int m_pulseRows = 0;
    // The readings of the pulse since the buffer was cleared.
    std::vector<PulseReading> m_pulse;
    DWORD m_pulseStartMs = 0;
};

} // namespace sim
