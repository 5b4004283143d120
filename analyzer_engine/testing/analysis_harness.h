#pragma once

// A whole analyser in one process, for end-to-end tests and the bench: a
// fresh flash-store root laid out as the device keeps it (settings file,
// report templates, the record services in the oxidation mode, an active
// configuration with the XYZ autosampler, one method with its calibration,
// a stored sequence of a calibration and samples made active), the
// simulated instrument on pseudo-terminals with its plant running on the
// platform clock, and the core brought up in the order DeviceHost brings it
// up: transfer settings, unnamed pages, the instrument, the active items,
// the default-method checks, the scheduler, status polling, then the state
// machines (Power Up). Transfer to the RSX PC is enabled and a simulated RSX
// PC listens on loop-back (the pre-run checks connect to it), but no sender
// runs: the packets of a run stay queued for the caller to read back.
//
// No test framework inside: failures come back as texts. One harness at a
// time per process; the destructor stops whatever still runs and releases
// every singleton the start made, so the next harness starts clean.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/enums.h"
#include "sim/instrument/scenario.h"

namespace platform::testing {
class ScopedTempRoot;
}
namespace sim::testing {
class SimulatedInstrument;
}
namespace rsx_pc {
class RsxPcSimulator;
}

namespace engine_harness {

struct HarnessSetup {
    TOCOxidationMode mode = OXIDATION_MODE_WET_CHEMISTRY;
    // Wet chemistry: both chambers enabled, the state machines alternate.
    bool bothChambers = false;
    // Platform seconds per host second while the harness lives.
    double timeScale = 20.0;
    // Calibration standards (mg/L of organic carbon) on the XYZ standard
    // positions S1, S2 ..., each run with `replicates`.
    std::vector<double> standardsMgPerL{5.0, 10.0, 20.0};
    // Samples in vials 1, 2 ..., each run with `replicates`.
    std::vector<sim::Composition> samples;
    unsigned short replicates = 3;
    // The method's sample volume per replicate (uL).
    double sampleVolumeUl = 1000.0;
};

// One queued packet for the RSX PC as loaded back from its file.
struct QueuedPacket {
    std::string fileName;  // numbered name with its extension
    std::string extension; // ".smp", ".clu", ".rhu", ...
    int dataType = 0;
    // Sample results (".smp"): the row and the organic-carbon mean (ppb;
    // negative when the header has none).
    int runOrder = 0;
    std::string sampleName;
    double tocMeanPpb = -1.0;
    double tocMeanArea = -1.0;
};

class AnalysisHarness {
public:
    explicit AnalysisHarness(HarnessSetup setup);
    ~AnalysisHarness();
    AnalysisHarness(const AnalysisHarness&) = delete;
    AnalysisHarness& operator=(const AnalysisHarness&) = delete;

    // Lays out the root, starts the simulator and brings the core up to
    // Standby. 0, or -1 with the reason.
    int Start(std::string& error);
    // Loads the sequence and starts it as the user's Run does (pre-run checks
    // on), pressing Run again every 10 s for up to an hour of platform time
    // while the checks fail (the instrument warming up). 0, or the
    // controller's result with its text.
    int StartRun(std::string& error);
    // Waits (platform time) until both state machines are idle again.
    bool WaitForRunEnd(DWORD platformMs);
    // Ends a run that is still going (abort) and waits for it.
    void AbortRun();

    const HarnessSetup& Setup() const { return m_setup; }
    sim::testing::SimulatedInstrument& Instrument();
    const std::string& Root() const;

    // The state each machine is in (its catalogue row) and its run status.
    int CurrentRow(int machine) const;
    int RunStatus(int machine) const;
    // Both machines idle in Standby.
    bool BothIdle() const;
    // Worker threads of states still running.
    int StateThreadsAlive() const;
    bool RunStartedMarkerExists() const;

    // The packets in the queue folder, oldest first.
    std::vector<QueuedPacket> QueuedPackets() const;
    // Major calibration versions stored for the method.
    int MajorCalibrationVersions() const;
    // The run log's texts, oldest first.
    std::vector<std::string> RunLogTexts() const;
    // The states both machines went through, as "SM n @t s, chamber c: row"
    // lines, with the platform time in seconds since the harness's start.
    std::string StateTrace() const;
    // Whether a running machine was seen in a state with chamber 1 or 2.
    bool ChamberUsed(int chamber) const;

    // Sum of the chemistry waits the sequence contains by its method and
    // rows (seconds of platform time): per replicate the sparge, reaction,
    // detection and drain times.
    double MethodChemistrySeconds() const;

private:
    struct Core;
    void Stop();

    HarnessSetup m_setup;
    std::unique_ptr<platform::testing::ScopedTempRoot> m_root;
    std::unique_ptr<sim::testing::SimulatedInstrument> m_sim;
    std::unique_ptr<rsx_pc::RsxPcSimulator> m_rsx;
    std::unique_ptr<Core> m_core;
    CString m_methodName; // as stored: the service stamps it
    bool m_started = false;
};

} // namespace engine_harness
