/*
 * Plays a gas analyser that takes text commands ending in CR. Feed gathers bytes into lines, and
 * Answer logs each command and turns it into writes, each with a time in milliseconds and its
 * bytes. Reply makes the regular text from the present gas, and Misshape bends it according to the
 * faults. Feed holds m_mutex throughout, so the private helpers it calls take no lock of their
 * own.
 */
#include "sim/instrument/devices/crds_analyser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "platform/os/clock.h"

namespace sim {

namespace {

// Commands kept; older ones are dropped so that long runs stay bounded.
constexpr std::size_t kKeptCommands = 10000;
constexpr std::size_t kKeptErrors = 100;
// The pulse statistics of each gas the buffer reports.
constexpr const char* kPulseTokens[] = {"12CO2", "Delta_30sec", "H2O"};
// The order is tied to the `statistics` array in PulseStatistics, as that of the tokens above is
// to its choice of gas. Changing one without the other would put values under wrong names.
constexpr const char* kPulseStatistics[] = {"mean", "std_dev", "min", "max", "slope"};
// 13CO2 over 12CO2 of the reference, for the delta value.
constexpr double kReferenceRatio = 0.0112372;

// The buffer cuts a longer result to 95 characters.
std::string Printed(const char* format, auto... values) {
    char text[96];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

std::string Clock() {
    const platform::SystemTime now = platform::Clock::GetLocalTime();
    return Printed("%04d-%02d-%02d %02d:%02d:%02d", static_cast<int>(now.wYear), static_cast<int>(now.wMonth),
                   static_cast<int>(now.wDay), static_cast<int>(now.wHour), static_cast<int>(now.wMinute),
                   static_cast<int>(now.wSecond));
}

std::string TimeOfDay() {
    const platform::SystemTime now = platform::Clock::GetLocalTime();
    return Printed("%02d:%02d:%02d", static_cast<int>(now.wHour), static_cast<int>(now.wMinute),
                   static_cast<int>(now.wSecond));
}

} // namespace

CrdsAnalyser::CrdsAnalyser() : m_gas([] { return CrdsGas{}; }) {}

void CrdsAnalyser::SetFaults(const CrdsFaults& faults) {
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

CrdsFaults CrdsAnalyser::Faults() const {
    std::lock_guard lock(m_mutex);
    return m_faults;
}

void CrdsAnalyser::SetGasSource(CrdsGasSource source) {
    std::lock_guard lock(m_mutex);
    // An empty source is replaced by one giving default gas, as in the constructor, so Reply can
    // call m_gas without a check.
    m_gas = source ? std::move(source) : [] { return CrdsGas{}; };
}

void CrdsAnalyser::SetPacingBaud(std::uint32_t baud) {
    std::lock_guard lock(m_mutex);
    m_baud = baud;
}

void CrdsAnalyser::RaiseError(int code) {
    std::lock_guard lock(m_mutex);
    // The oldest entry makes room, so after 101 errors the first is gone.
    if (m_errors.size() == kKeptErrors)
        m_errors.pop_front();
    m_errors.push_back(code);
}

std::vector<std::string> CrdsAnalyser::Commands() const {
    std::lock_guard lock(m_mutex);
    return {m_commands.begin(), m_commands.end()};
}

// m_line and m_dropping outlive the call, so a command may arrive in pieces. The times of each
// answer start afresh; they do not follow on from the command before it in the same bytes.
std::vector<CrdsWrite> CrdsAnalyser::Feed(std::string_view bytes) {
    std::lock_guard lock(m_mutex);
    std::vector<CrdsWrite> writes;
    for (const char byte : bytes) {
        if (byte != '\r') {
            // The buffer starts over at the cap, which bounds memory, but the flag discards the
            // whole line at its CR. Without it the tail of an overlong line could pass for a
            // command.
            if (m_line.size() == kMaxLine) {
                m_line.clear();
                m_dropping = true;
            }
            m_line.push_back(byte);
            continue;
        }
        if (!m_dropping) {
            auto answer = Answer(m_line);
            writes.insert(writes.end(), std::make_move_iterator(answer.begin()),
                          std::make_move_iterator(answer.end()));
        }
        m_line.clear();
        m_dropping = false;
    }
    return writes;
}

std::vector<CrdsWrite> CrdsAnalyser::Answer(std::string_view line) {
    // The CR LF or NUL ends of whatever came before.
    while (!line.empty() && (line.front() == '\n' || line.front() == '\0'))
        line.remove_prefix(1);
    // A line without the underscore gets no answer at all, while an unknown command with one gets
    // ERR:1002.
    if (line.empty() || line.front() != '_')
        return {};
    if (m_commands.size() == kKeptCommands)
        m_commands.pop_front();
    // Logged before the silent check, so Commands() also shows what went unanswered.
    m_commands.emplace_back(line);
    if (m_faults.silent)
        return {};
    std::vector<CrdsWrite> writes;
    DWORD at = m_faults.lateMs;
    // The stream holds no CR, so the receiver finds no end of reply. Reply is not called in this
    // case, so the command has no effect on the error, measurement or pulse state.
    if (m_faults.endless) {
        for (std::size_t sent = 0; sent < kEndlessBytes; sent += kEndlessChunk) {
            writes.push_back({at, std::string(kEndlessChunk, '7'), true});
            at += std::max(kEndlessChunkMs, WireMs(kEndlessChunk));
        }
        return writes;
    }
    // Reply runs even if a fault then replaces its text, so a command such as _Instr_GetError
    // still takes its entry from the buffer.
    std::string reply = Misshape(Reply(line));
    // A one-byte reply has a half of 0 and goes out whole despite the gap. "OK\r" splits into "O"
    // and "K\r".
    const std::size_t half = m_faults.gapMs != 0 ? reply.size() / 2 : 0;
    if (half != 0) {
        at += WireMs(half);
        writes.push_back({at, reply.substr(0, half), false});
        at += m_faults.gapMs;
        reply.erase(0, half);
    }
    // The time is that of the last byte of the piece. For "OK\r" at 9600 baud with a gap of 50,
    // the first piece is due at 2 and the second at 2 + 50 + 3 = 55. A braced list is evaluated
    // from left to right, so the size is taken before the text is moved.
    writes.push_back({at + WireMs(reply.size()), std::move(reply), false});
    return writes;
}

// The first fault that applies wins, in the order error code, bare error, lone CR; the padding
// comes on top of any of them.
std::string CrdsAnalyser::Misshape(std::string reply) {
    if (m_faults.errorCode != 0) {
        reply = "ERR:" + std::to_string(m_faults.errorCode) + "\r";
        // A count of 2 drops to 1, then to 0, which clears the code, so the third reply is
        // regular. A count that starts at 0 never gets here and the error stays.
        if (m_faults.errorReplies > 0 && --m_faults.errorReplies == 0)
            m_faults.errorCode = 0;
    } else if (m_faults.bareError) {
        reply = "ERR:\r";
    } else if (m_faults.loneCr) {
        reply = "\r";
    }
    // The zeros go in before the closing CR: "OK\r" with a length of 6 becomes "OK000\r". A length
    // no greater than the reply changes nothing.
    if (m_faults.length > reply.size())
        reply.insert(reply.size() - 1, m_faults.length - reply.size(), '0');
    return reply;
}

std::string CrdsAnalyser::Number(double value, int decimals) const {
    if (m_faults.nonNumeric)
        return "n/a";
    // The text is a well-formed number too large for a double; Integer does the same with one too
    // large for 32 bits.
    if (m_faults.overflow)
        return "1e999";
    return Printed("%.*f", decimals, value);
}

std::string CrdsAnalyser::Integer(long long value) const {
    if (m_faults.nonNumeric)
        return "n/a";
    if (m_faults.overflow)
        return "99999999999";
    return std::to_string(value);
}

// 12CO2 and 13CO2 in ppm, delta 13C in per mil, H2O in percent.
std::string CrdsAnalyser::Measurements(const CrdsGas& gas) const {
    // The delta shifts the reference ratio by thousandths: 400 ppm at a delta of -10 gives 400 *
    // 0.0112372 * 0.99, printed as 4.4499.
    const double co2 = gas.co2Ppm * kReferenceRatio * (1.0 + gas.delta13C / 1000.0);
    return Number(gas.co2Ppm, 3) + ";" + Number(co2, 4) + ";" + Number(gas.delta13C, 2) + ";" +
           Number(gas.h2oPercent, 3);
}

std::string CrdsAnalyser::Reply(std::string_view command) {
    const CrdsGas gas = m_gas();
    if (command == "_Meas_GetConc")
        return Measurements(gas) + "\r";
    if (command == "_Meas_GetConcEx")
        return Clock() + ";" + Measurements(gas) + "\r";
    if (command == "_Meas_Readvalues") {
        const double co2 = gas.co2Ppm * kReferenceRatio * (1.0 + gas.delta13C / 1000.0);
        return "12CO2=" + Number(gas.co2Ppm, 3) + " ppm;13CO2=" + Number(co2, 4) +
               " ppm;Delta=" + Number(gas.delta13C, 2) + " permil;H2O=" + Number(gas.h2oPercent, 3) + " %\r";
    }
    if (command == "_Meas_ClearBuffer") {
        m_measData = false;
        return "OK\r";
    }
    if (command == "_Instr_GetStatus") {
        // The data bit is taken before it is set below, so the first poll after _Meas_ClearBuffer
        // lacks it and the next one has it.
        const int status =
            kStatusRunning | (m_errors.empty() ? 0 : kStatusErrors) | (m_measData ? kStatusData : 0);
        m_measData = true; // a new measurement every poll
        return Integer(status) + "\r";
    }
    if (command == "_Instr_GetError") {
        // Reading removes the oldest error. An empty buffer gives code 0, so a client can poll
        // until it sees that.
        const int code = m_errors.empty() ? 0 : m_errors.front();
        if (!m_errors.empty())
            m_errors.pop_front();
        return TimeOfDay() + ":" + Integer(code) + "\t" +
               (code == 0 ? "No errors" : "Error " + std::to_string(code)) + "\r";
    }
    if (command == "_Instr_ClearErrors") {
        m_errors.clear();
        return "OK\r";
    }
    if (command == "_Pulse_Trigger_ON" || command == "_Pulse_Trigger_OFF") {
        m_triggered = command == "_Pulse_Trigger_ON";
        if (m_triggered) {
            m_pulseStartMs = platform::Clock::GetTickCount();
        }
        // Both ON and OFF record a reading, which gives a pulse its two ends. ON keeps the earlier
        // readings; _Pulse_ClearBuffer is what empties them.
        AddPulseReading(gas);
        return "OK\r";
    }
    if (command == "_Pulse_ClearBuffer") {
        m_pulseRows = 0;
        m_pulse.clear();
        return "OK\r";
    }
    if (command == "_Pulse_GetBufferFirst")
        return PulseStatistics(gas);
    if (command == "_Pulse_GetBuffer") {
        // Each poll during a pulse adds a row and a reading. After OFF the row number stands
        // still, though the present gas is still reported.
        m_pulseRows += m_triggered ? 1 : 0;
        if (m_triggered) {
            AddPulseReading(gas);
        }
        const std::string seconds = Number(static_cast<double>(platform::Clock::GetTickCount()) / 1000.0, 3);
        return Integer(m_pulseRows) + ";Time\t" + seconds + ";12CO2\t" + Number(gas.co2Ppm, 3) + ";Delta\t" +
               Number(gas.delta13C, 2) + "\r";
    }
    if (command == "_Pulse_GetStatus") {
        std::string columns;
        for (const std::string& column : PulseColumns()) {
            columns += column + ";";
        }
        return "Pulse COLUMNS=" + columns + "Triggered=" + (m_triggered ? "1" : "0") + "\r";
    }
    return "ERR:1002\r";
}

void CrdsAnalyser::AddPulseReading(const CrdsGas& gas) {
    if (m_pulse.size() == kKeptCommands)
        m_pulse.erase(m_pulse.begin());
    m_pulse.push_back({platform::Clock::GetTickCount(), gas});
}

// Yields 16 names: the day column, then five statistics for each of three tokens. The status reply
// and PulseStatistics both take them from here, which keeps the two in step.
std::vector<std::string> CrdsAnalyser::PulseColumns() {
    std::vector<std::string> columns{"Days_Since_Jan_mean"};
    for (const char* token : kPulseTokens) {
        for (const char* statistic : kPulseStatistics) {
            columns.push_back(std::string(token) + "_" + statistic);
        }
    }
    return columns;
}

// The first row of the pulse buffer: the pulse's start (platform seconds)
// paired with the day of the year, then each statistic by its name, in the
// order of the status's columns. The statistics cover the readings from the
// trigger on to its end (the present gas alone before any pulse).
std::string CrdsAnalyser::PulseStatistics(const CrdsGas& now) const {
    // Works on a copy, so the stand-by reading for an empty buffer does not enter m_pulse.
    std::vector<PulseReading> readings = m_pulse;
    if (readings.empty()) {
        readings.push_back({platform::Clock::GetTickCount(), now});
    }
    const platform::SystemTime date = platform::Clock::GetLocalTime();
    static constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const int month = std::clamp(static_cast<int>(date.wMonth), 1, 12);
    // Counts from 0 at the start of the year, with the time as a fraction: month 3, day 5 at 06:00
    // gives 59 + 5 - 1 + 0.25 = 63.25. The clamp above keeps the table index within 0 to 11.
    const double day = kDaysBefore[month - 1] + date.wDay - 1 + (date.wHour + date.wMinute / 60.0) / 24.0;
    std::string row = Number(static_cast<double>(m_pulseStartMs) / 1000.0, 3) + ";" + Number(day, 4);
    const std::size_t perToken = std::size(kPulseStatistics);
    const std::vector<std::string> columns = PulseColumns();
    for (std::size_t token = 0; token < std::size(kPulseTokens); ++token) {
        std::vector<double> values;
        for (const PulseReading& reading : readings) {
            values.push_back(token == 0 ? reading.gas.co2Ppm : token == 1 ? reading.gas.delta13C
                                                                          : reading.gas.h2oPercent);
        }
        const double n = static_cast<double>(values.size());
        double mean = 0.0;
        for (const double v : values)
            mean += v / n;
        double spread = 0.0;
        double tMean = 0.0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            spread += (values[i] - mean) * (values[i] - mean);
            // Times are seconds since the first reading, which keeps the numbers small whatever
            // the tick count is.
            tMean += static_cast<double>(readings[i].ms - readings[0].ms) / 1000.0 / n;
        }
        // Least-squares slope per second. Readings of 400, 402 and 404 at 0, 1 and 2 s have the
        // mean 402 and mean time 1, so the covariance is 4, the time spread 2 and the slope 2.
        double covariance = 0.0;
        double tSpread = 0.0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double t = static_cast<double>(readings[i].ms - readings[0].ms) / 1000.0 - tMean;
            covariance += t * (values[i] - mean);
            tSpread += t * t;
        }
        // One reading has no deviation, and readings from the same millisecond have no slope; both
        // give 0 instead of a division by zero.
        const double statistics[] = {mean, values.size() > 1 ? std::sqrt(spread / (n - 1.0)) : 0.0,
                                     *std::min_element(values.begin(), values.end()),
                                     *std::max_element(values.begin(), values.end()),
                                     tSpread > 0.0 ? covariance / tSpread : 0.0};
        for (std::size_t k = 0; k < perToken; ++k) {
            // The 1 skips the day column: token 1 with k = 2 picks index 8, Delta_30sec_min.
            row += ";" + columns[1 + token * perToken + k] + ";" + Number(statistics[k], 4);
        }
    }
    return row + "\r";
}

// Counts ten bits to a byte and rounds up, so 3 bytes at 9600 baud take 4 ms rather than 3.125. A
// baud of 0 turns pacing off and avoids the division.
DWORD CrdsAnalyser::WireMs(std::size_t bytes) const {
    return m_baud == 0 ? 0 : static_cast<DWORD>((bytes * 10 * 1000 + m_baud - 1) / m_baud);
}

} // namespace sim
