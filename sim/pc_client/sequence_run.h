#pragma once

// A sequence run as a PC drives it over the service protocol: wait for the
// device to finish powering up, load a stored sequence as the active one,
// start the run (again every 10 s while the pre-run checks find the
// instrument still warming up, as an operator does), and follow the life
// line to the run's end, reading each sample's replicates as they end (the
// replicate details the panel reads) and reporting the sample when it ends.
// Waits are in platform time (QXCTOC_TIME_SCALE).
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/cstring.h"
#include "shared_types/records/replicate.h"
#include "shared_types/status/status_struct.h"
#include "sim/pc_client/pc_session.h"

namespace pc_client {

// One sample's result: the mean concentration of each analysis over its
// replicates.
struct SampleResult {
    std::string name;
    int vial = 0;
    struct Analysis {
        std::string kind; // "TIC", "TOC", "TC", "POC", "TNb"
        double meanPpb = 0.0;
        int replicates = 0;
        std::vector<double> areas; // each replicate's peak area, in order
        std::vector<double> ppbs;  // each replicate's concentration
        std::vector<double> masses; // each replicate's mass, micrograms
    };
    std::vector<Analysis> analyses;
    // The mean of the analysis of that kind; negative when there is none.
    double MeanPpb(const std::string& kind) const;
};

// "Sample A (vial 4): TOC 7498.2 ppb (2 replicates, area 803.1 805.2)".
std::string Describe(const SampleResult& result);

class SequenceRun {
public:
    // Platform time a device may take to start its core after a login, to
    // power up (heating its zones), to warm up further until the pre-run
    // checks let a run start, and to run a whole sequence.
    static constexpr int kServingSeconds = 1800;
    static constexpr double kPowerUpSeconds = 1800.0;
    static constexpr double kWarmUpSeconds = 3600.0;
    static constexpr double kSequenceSeconds = 12.0 * 3600.0;

    SequenceRun(Session& session, std::string address, std::uint16_t lifeLinePort);

    // Until Power Up (or any other start-up activity) has ended and no run
    // goes on; false after `seconds` or when the life line fails.
    bool WaitIdle(double seconds, std::string& report);
    // "CreateActiveSequence" for the stored sequence: the device's result.
    int Load(const CString& sequence, std::string& report);
    // "StartRun" with the pre-run checks, again every 10 s for up to
    // `seconds` while the checks refuse it: the last result.
    int Start(double seconds, std::string& report);
    // Follows the run until it has ended (true; false when it ended on a
    // system error) or `seconds` have passed; `onSample` receives each
    // sample's result as it is stored.
    bool Follow(double seconds, const std::function<void(const SampleResult&)>& onSample,
                std::string& report);

    const CTOCStatusStruct& LastStatus() const { return m_status; }
    // Called with each status record that Follow reads.
    void WatchStatus(std::function<void(const CTOCStatusStruct&)> watch) { m_watch = std::move(watch); }

private:
    bool Poll(std::string& report);
    // The replicates of the sample whose replicate just ended.
    void ReadReplicates();
    void Report(std::size_t index, const std::function<void(const SampleResult&)>& onSample);

    Session& m_session;
    std::string m_address;
    std::uint16_t m_lifeLinePort;
    LifeLine m_lifeLine;
    CTOCStatusStruct m_status;
    // The samples of the run in the order their first replicate ended, and
    // whether each was reported.
    std::vector<SampleResult> m_samples;
    std::vector<bool> m_reported;
    std::size_t m_lastRead = 0;
    std::function<void(const CTOCStatusStruct&)> m_watch;
};

} // namespace pc_client
