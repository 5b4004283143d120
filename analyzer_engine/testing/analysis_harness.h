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

// The time scale of a whole-sequence test: QXCTOC_TIME_SCALE, or 15, which a
// two-core machine keeps up with.
double SequenceTimeScale();

struct HarnessSetup {
    TOCOxidationMode mode = OXIDATION_MODE_WET_CHEMISTRY;
    // Wet chemistry: both chambers enabled, the state machines alternate.
    bool bothChambers = false;
    // Platform seconds per host second while the harness lives.
    double timeScale = 20.0;
    // The platform clock stands still while the host holds the process off
    // the processor (platform::FollowProcessForTesting), so that the
    // plant, the bus and the readers, all in this process, keep step however
    // loaded the host is. Off, such stalls count as time the run took.
    bool clockFollowsProcess = true;
    // Calibration standards (mg/L of organic carbon) on the XYZ standard
    // positions S1, S2 ..., each run with `replicates`.
    std::vector<double> standardsMgPerL{5.0, 10.0, 20.0};
    // Samples in vials 1, 2 ..., each run with `replicates`.
    std::vector<sim::Composition> samples;
    unsigned short replicates = 3;
    // The method's sample volume per replicate (uL).
    double sampleVolumeUl = 1000.0;
    // A solids run when not 0: the method's analysis mode (AM_SOLIDS_TC to
    // AM_SOLIDS_NPOC_CRDS) with the solids module as the sample
    // introduction, with the CRDS analyser on COM2 in the CRDS modes. Each
    // sample row burns a cup holding `cupCarbonUg` of carbon into the
    // module's bag, from which each replicate draws its gas; the standards
    // are left out (no calibration row).
    int solidsMode = 0;
    double cupCarbonUg = 500.0;
    // "Use first Sniff for all CRDS Samples".
    bool useFirstSniffForAll = false;
    // Reagent-blank replicates heading the calibration (0: no blank row);
    // the method then also holds a TC calibration analysis, whose curve is
    // never run, to receive the blank beside the TOC one.
    unsigned short reagentBlankReplicates = 0;
    // What the persulfate and the acid hold (the reagent blank).
    sim::Composition persulfateBlank;
    sim::Composition acidBlank;
    // The CSV export of every replicate, queued beside the packets.
    bool exportReplicates = false;
    // A wet run through the CRDS analyser when not 0: the method's analysis
    // mode (AM_TIC_ONLY_CRDS to AM_TC_ONLY_CRDS), the gas led to the
    // analyser on COM2 by the solids module's output 6. Without standards
    // the sequence has no calibration row.
    int wetCrdsMode = 0;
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
    // The total-carbon mean area (negative when the header has none).
    double tcMeanArea = -1.0;
    // An export (".csv", ".lim"): its lines.
    std::string exportText;
    // The CRDS records of its details: whether one carries a sniff or a
    // pulse record, the sniff's split (percent) and the 12CO2 concentration
    // it was chosen from (ppmv), the gases the pulse reports statistics of.
    bool sniffRecord = false;
    bool pulseRecord = false;
    double sniffSplitPercent = -1.0;
    double sniffConcentrationPpm = -1.0;
    std::size_t pulseTokens = 0;
};

// The exported replicate lines of one sample type (its text as the export
// writes it, "Sample" or "Reagent Blank"), in the order the run exported
// them: each one's replicate number and TOC area, or the areas alone.
struct ExportedReplicate {
    int replicate = 0;
    double tocArea = 0.0;
};
std::vector<ExportedReplicate> ExportedTocReplicates(const std::vector<QueuedPacket>& packets,
                                                     const std::string& sampleType);
std::vector<double> ExportedTocAreas(const std::vector<QueuedPacket>& packets, const std::string& sampleType);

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
    // The reagent blank (area) of the method's calibration analysis of
    // `kind` (PrimaryAnalysisMode): as the method stands, or in its latest
    // calibration version; -1 without one.
    int ReagentBlankOf(int kind, bool latestVersion) const;
    // The run log's texts, oldest first.
    std::vector<std::string> RunLogTexts() const;
    // The states both machines went through, as "SM n @t s, chamber c: row"
    // lines, with the platform time in seconds since the harness's start.
    std::string StateTrace() const;
    // What a failed check shows: the state trace, the run log and the
    // queued packets with their organic-carbon means and areas.
    std::string Diagnosis() const;
    // Whether a running machine was seen in a state with chamber 1 or 2.
    bool ChamberUsed(int chamber) const;
    // The same, only while the machine's active row was a sample row.
    bool ChamberUsedForSamples(int chamber) const;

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
