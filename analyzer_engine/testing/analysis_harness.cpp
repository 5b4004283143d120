/*
 * Runs the whole analyzer core in one process against a simulated instrument and a simulated RSX
 * PC, and reads back what a run left behind. Start builds a temporary device root, the simulators
 * and the core in a fixed order, StartRun loads a sequence and starts it, and Stop takes
 * everything down again. Meanwhile a tracer thread samples both state machines and records states
 * and chambers under a lock that the query methods share. Results come from the transfer queue's
 * files, the method records and the run log. Much of the state is process-wide, so Stop must reset
 * it before another harness starts.
 */
#include "analyzer_engine/testing/analysis_harness.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/rotary_sampler.h"
#include "analyzer_engine/peripherals/syringe.h"
#include "analyzer_engine/peripherals/xy_sampler.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/run_context/system_polling_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/signal/buffered_signal_handler.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/state_thread.h"
#include "analyzer_engine/testing/bus_drivers.h"
#include "analyzer_engine/testing/condition_wait.h"
#include "analyzer_engine/testing/device_root.h"
#include "analyzer_engine/testing/solids_records.h"
#include "local_records/export/csv_export_service.h"
#include "local_records/records/method_service.h"
#include "local_records/records/run_log_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "platform/com/registration.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "platform/os/clock.h"
#include "platform/os/clock_follow.h"
#include "platform/os/host_path.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "platform/os/tests/whole_run.h"
#include "shared_types/protocol/data_buffers.h"
#include "shared_types/protocol/rsx_group_packets.h"
#include "shared_types/protocol/rsx_request_packet.h"
#include "shared_types/records/crds_results.h"
#include "shared_types/records/method.h"
#include "shared_types/records/result.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/status/activity_controller.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"
#include "sim/instrument/testing/simulated_instrument.h"
#include "sim/rsx_pc/rsx_pc_simulator.h"
#include "uplink/dts_command_sender.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_sender.h"
#include "uplink/dts_write_buffer.h"

namespace engine_harness {

double SequenceTimeScale() {
    const char* text = std::getenv("QXCTOC_TIME_SCALE");
    // atof gives 0 for text that is not a number, so an unset, unreadable, zero or negative value
    // falls back to 15.
    const double scale = text != nullptr ? std::atof(text) : 0.0;
    return scale > 0.0 ? scale : 15.0;
}

namespace {

constexpr std::uint8_t kMainBoard = 0x05;
// Relay inputs 1 and 2 read 1 at rest; 0 would be a trigger.
constexpr std::uint16_t kRelayInputsAtRest = 0x0C;
// The time limits here are counted on the platform clock, which Start scales, so they are not real
// elapsed times.
constexpr DWORD kPollingStartMs = 30000;
constexpr DWORD kPowerUpMs = 600000;
// Combustion reclaim prime, uL: as the shipped INI settings have it, so that
// the additional sample volume of a row covers the prime of each replicate.
constexpr int kCombustionPrimeUl = 250;
constexpr DWORD kStopMs = 600000;
constexpr DWORD kTraceStepMs = 200;
// "Following Pre Run Sanity Checks Failed:", which heads the checks' texts.
constexpr UINT kPreRunChecksFailedText = 244;
constexpr DWORD kWarmUpMs = 3600000;
constexpr DWORD kRetryMs = 10000;

// Looks only at whether the threads of machines 1 and 2 and the initialisation thread have ended.
// It says nothing of the state a machine stopped in, which is what BothIdle checks. Index 0 is not
// used, as machine numbers begin at 1.
bool MachinesIdle() {
    return !RunFlags::machineThreadActive[1].load() && !RunFlags::machineThreadActive[2].load() &&
           !RunFlags::initThreadActive.load();
}

// Returns -1 so that a step of Start can set the error and leave in one statement. StartRun
// ignores this value and keeps the core's own code.
int Fail(std::string& error, const char* step, const CString& text) {
    error = std::string(step) + " failed: " + text.ToUtf8();
    return -1;
}

std::string Extension(const std::string& name) {
    const auto dot = name.rfind('.');
    // The dot stays in the result, so "a.csv" gives ".csv", the form ExportedTocReplicates
    // compares with.
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// The result of one analysis (PRIMARY_TOC: the organic carbon) of a sample
// results header, or null.
const CTOCSmplResultsDetail* DetailOf(const CTOCSmplResultsHeader& header, PrimaryAnalysisMode analysis) {
    for (POSITION at = header.lstDetails.GetHeadPosition(); at != nullptr;) {
        const CTOCSmplResultsDetail* detail = header.lstDetails.GetNext(at);
        // The first detail of the wanted analysis wins, and later ones of the same kind are not
        // looked at.
        if (detail != nullptr && detail->pamMode == analysis) {
            return detail;
        }
    }
    return nullptr;
}

// The CRDS records the details of a sample results header carry.
void ReadCrdsRecords(const CTOCSmplResultsHeader& header, QueuedPacket& packet) {
    for (POSITION at = header.lstDetails.GetHeadPosition(); at != nullptr;) {
        const CTOCSmplResultsDetail* detail = header.lstDetails.GetNext(at);
        if (detail == nullptr) {
            continue;
        }
        // The flag and the pointer are both tested before the record is read. If several details
        // carry a record, the values of the last one remain in the packet.
        if (detail->bSniffResults != 0 && detail->pSniffResults != nullptr) {
            const CRingdownSniffResultsData& sniff = *detail->pSniffResults;
            packet.sniffRecord = true;
            packet.sniffSplitPercent = sniff.dCalculatedSplitFraction;
            // An empty concentration list leaves the packet's concentration untouched, although
            // the sniff record itself still counts as present.
            if (!sniff.lstConcentrations.IsEmpty() && sniff.lstConcentrations.GetHead() != nullptr) {
                packet.sniffConcentrationPpm = sniff.lstConcentrations.GetHead()->dValue;
            }
        }
        if (detail->bPulseResults != 0 && detail->pPulseResults != nullptr) {
            packet.pulseRecord = true;
            packet.pulseTokens = static_cast<std::size_t>(detail->pPulseResults->lstTokens.GetCount());
        }
    }
}

} // namespace

std::vector<double> ExportedTocAreas(const std::vector<QueuedPacket>& packets,
                                     const std::string& sampleType) {
    std::vector<double> areas;
    // Areas keep the order of the replicates: by packet, then by line within the export.
    for (const ExportedReplicate& exported : ExportedTocReplicates(packets, sampleType)) {
        areas.push_back(exported.tocArea);
    }
    return areas;
}

std::vector<ExportedReplicate> ExportedTocReplicates(const std::vector<QueuedPacket>& packets,
                                                     const std::string& sampleType) {
    std::vector<ExportedReplicate> replicates;
    // The cells are split at commas without removing their quotes, so the type must be compared
    // with its quotes on.
    const std::string type = "\"" + sampleType + "\"";
    for (const QueuedPacket& packet : packets) {
        // An export that could not be loaded also has this extension, but its text was never
        // filled in by QueuedPackets, so it adds no replicates.
        if (packet.extension != ".csv") {
            continue;
        }
        std::stringstream lines(packet.exportText);
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> fields;
            std::stringstream cells(line);
            for (std::string cell; std::getline(cells, cell, ',');) {
                fields.push_back(cell);
            }
            // ..., sample, replicate, its name, type, "TOC", area, ...
            for (std::size_t i = 2; i + 2 < fields.size(); ++i) {
                // The pair of type and "TOC" is searched for, so the columns before it may vary in
                // number. The loop bounds keep i - 2 and i + 2 inside the row. For the cells 7, 2,
                // "A", "Sample", "TOC", 1234.5 the match is at i = 3, giving replicate 2 from cell
                // 1 and area 1234.5 from cell 5.
                if (fields[i] == type && fields[i + 1] == "\"TOC\"") {
                    replicates.push_back(
                        {std::atoi(fields[i - 2].c_str()), std::atof(fields[i + 2].c_str())});
                }
            }
        }
    }
    return replicates;
}

// What runs beside the core while the harness lives: the record of the
// states both machines pass through.
struct AnalysisHarness::Core {
    // Written by the harness thread and read by the tracer as its signal to end, hence atomic.
    std::atomic<bool> tracing{false};
    std::thread tracer;
    // Guards the trace and both chamber arrays, which the tracer writes while callers read them.
    // It is mutable so that const queries can take it.
    mutable std::mutex lock;
    std::vector<std::string> trace;
    bool chambersUsed[2] = {};
    bool sampleChambersUsed[2] = {};
    DWORD traceOrigin = 0;
    // Solids: the operator loads a cup whenever the module asks for one.
    bool loadsCups = false;

    // The origin and the flag are set before the thread exists. A thread started first could find
    // the flag false and end at once.
    void StartTrace() {
        traceOrigin = platform::Clock::GetTickCount();
        tracing.store(true);
        tracer = std::thread([this] { TraceLoop(); });
    }

    void StopTrace() {
        tracing.store(false);
        // The thread is joinable only if StartTrace ran, so this also works after a Start that
        // failed early. Joining is required, because destroying a joinable std::thread ends the
        // process.
        if (tracer.joinable()) {
            tracer.join();
        }
    }

    void TraceLoop() {
        STATES_ENUM last[3] = {};
        while (tracing.load()) {
            // The controller is fetched again on each pass and tested for null, not kept across
            // passes.
            CStateMachineController1* controller = CStateMachineController1::GetInstance();
            for (int id = 1; id <= 2 && controller != nullptr; ++id) {
                CStateMachine1* machine = controller->GetStateMachine(id);
                CState1* state = machine != nullptr ? machine->GetCurrentState() : nullptr;
                // Only a change of state adds a line. A state entered and left between two passes
                // is not recorded, so the trace can have gaps for very short states.
                if (state == nullptr || state->GetStateID() == last[id]) {
                    continue;
                }
                last[id] = state->GetStateID();
                const int chamber = machine->GetChamberID();
                std::ostringstream line;
                // Integer division gives whole seconds since StartTrace: 1999 ms is shown as 1 s.
                line << "SM " << id << " @" << (platform::Clock::GetTickCount() - traceOrigin) / 1000
                     << " s, chamber " << chamber << ": "
                     << CStateCatalogue::Entry(CStateCatalogue::RowOf(last[id])).className;
                // Taken only once the line is built, and held to the end of this pass for the
                // machine, so that it covers the chamber flags below as well.
                std::lock_guard held(lock);
                trace.push_back(line.str());
                // A chamber counts as used only when a state change is seen while the machine is
                // not idle, so standing by on a chamber does not mark it. The range test keeps
                // other chamber numbers out of the two-element arrays.
                if (machine->GetRunStatus() != SM_IDLE && chamber >= 1 && chamber <= 2) {
                    chambersUsed[chamber - 1] = true;
                    // The published sample type: the row itself is the machine's.
                    if (CTOCHardwareResource::GetStatusStruct()->GetActvSmplType(
                            static_cast<StateMachineID>(id)) == SMPL_TYPE_SAMPLE) {
                        sampleChambersUsed[chamber - 1] = true;
                    }
                }
            }
            // The lock is released by now, so resuming a machine does not hold up callers who read
            // the trace.
            if (loadsCups) {
                ConfirmCupLoaded(controller);
            }
            platform::Clock::Sleep(kTraceStepMs);
        }
    }

    // The solids module's prompt pauses the machine until the operator has
    // loaded the cup and resumes the run.
    static void ConfirmCupLoaded(CStateMachineController1* controller) {
        for (int id = 1; id <= 2 && controller != nullptr; ++id) {
            CStateMachine1* machine = controller->GetStateMachine(id);
            // Both conditions are needed. The request alone may come before the machine has
            // actually paused, and a pause without an internal request is not the module's prompt
            // and must stay.
            if (machine != nullptr && RunFlags::internalPauseRequest[id].load() &&
                machine->GetRunStatus() == SM_PAUSED) {
                // The message is dropped. If the resume does not take effect, the conditions still
                // hold and the next pass tries again.
                CString ignored;
                controller->ResumeStateMachine(CString(kHarnessUser), ignored, CString());
                // At most one resume is issued per pass, and a machine still waiting is found on
                // the next one.
                return;
            }
        }
    }
};

// Nothing is started here. The record exists from the beginning, so StateTrace and the chamber
// queries can be called even if Start fails or was never called.
AnalysisHarness::AnalysisHarness(HarnessSetup setup)
    : m_setup(std::move(setup)), m_core(std::make_unique<Core>()) {}

AnalysisHarness::~AnalysisHarness() {
    // Does nothing if Stop was already called, and otherwise clears up after a Start that failed
    // halfway.
    Stop();
}

sim::testing::SimulatedInstrument& AnalysisHarness::Instrument() {
    // Valid only from the point where Start has built the simulator until Stop releases it. The
    // same holds for Root.
    return *m_sim;
}

const std::string& AnalysisHarness::Root() const {
    return m_sim->Root();
}

// Returns 0, or -1 with the reason in the error text. A failed step undoes nothing itself: Stop,
// called directly or by the destructor, releases whatever had been built.
int AnalysisHarness::Start(std::string& error) {
    // A whole run's root in memory (see ScopedTempRoot).
    m_root = std::make_unique<platform::testing::ScopedTempRoot>("qxctoc-harness",
                                                                 platform::testing::IsWholeRun());
    if (!m_root->Ok()) {
        error = "no temporary root";
        return -1;
    }
    // Set as soon as the root exists and not at the end, because Stop returns at once while it is
    // false and every later failure needs its clean-up.
    m_started = true;
    LayOutDeviceRoot(m_root->Path(), m_setup.mode);
    if (TOCGenUtil::SetResourceModule("device_host_text") != 0) {
        error = "the device texts do not load";
        return -1;
    }
    // The clock is scaled before the simulators and the core are started, so that their waits run
    // at the same rate from the beginning.
    platform::Clock::SetScaleForTesting(m_setup.timeScale);
    platform::FollowProcessForTesting(m_setup.clockFollowsProcess);

    // DeviceHost's authentication step reads the settings file.
    CCoreInterface::ReadINIFileAndPopulateToVariables();
    SetServiceModes(m_setup.mode);
    CTOCHardwareResource::SetOxidationMode(m_setup.mode);
    CCoreInterface::SetActiveUserID(kHarnessUser);
    if (platform::RegisterServer(platform::testing::BuildBin() + "/libsocket_bridge.so") != S_OK) {
        error = "the socket module does not register";
        return -1;
    }
    m_rsx = std::make_unique<rsx_pc::RsxPcSimulator>();
    if (!m_rsx->Start()) {
        error = "the simulated RSX PC does not listen";
        return -1;
    }
    // The simulated RSX PC must already be listening, because its port goes into the records
    // stored here.
    if (StoreDeviceRecords(m_setup, m_rsx->Port(), m_methodName, error) != 0) {
        return -1;
    }

    sim::testing::SimulatedInstrumentOptions options;
    options.scenario = MakeScenario(m_setup);
    options.root = m_root->Path().string();
    options.runPlant = true;
    // The simulator reports failure by exception, which becomes this method's error text. The
    // pointer then stays null, and Stop uses that to skip shutting down a core that was never
    // started.
    try {
        m_sim = std::make_unique<sim::testing::SimulatedInstrument>(std::move(options));
    } catch (const std::exception& e) {
        error = e.what();
        return -1;
    }
    // Must come before the core starts, so that its first look at the relay inputs finds them at
    // rest.
    m_sim->SetRegister(kMainBoard, 0, kRelayInputsAtRest);

    // The core's start in DeviceHost's order.
    CString text;
    // Positive results are accepted here, as they are for both configuration restores and the
    // state machines. InitializeInstrument alone must return exactly 0.
    if (CCoreInterface::UpdateDTSConfigSettings(kHarnessUser, text) < 0) {
        return Fail(error, "transfer settings", text);
    }
    if (CCoreInterface::RestoreUnnamedActiveConfig(text) < 0) {
        return Fail(error, "unnamed configuration", text);
    }
    if (CCoreInterface::InitializeInstrument(text) != 0) {
        return Fail(error, "instrument", text);
    }
    if (CCoreInterface::RestoreActiveConfig(text, true) < 0) {
        return Fail(error, "active configuration", text);
    }
    CCoreInterface::LoadActiveSeq();
    CCoreInterface::LoadActiveMethod();
    CCoreInterface::CheckForDefaultSSTMethod();
    CCoreInterface::CheckForDefaultCleanUpMethod();
    CCoreInterface::ScheduleStartupShutdown(text);
    CSystemPollingHandler* polling = CSystemPollingHandler::GetInstance();
    // Polling must have started and its thread must report itself initialised before the state
    // machines are created. If the start fails, the wait is skipped.
    if (polling->StartPolling() != 0 || polling->WaitTillThreadInitialized(kPollingStartMs) != 1) {
        return Fail(error, "status polling", CSystemPollingHandler::GetLastErrorMessage());
    }
    // Data transfer: the queue is open and the sender knows the RSX PC, but
    // nothing calls it to send, so what a run queues stays for the caller.
    CTOCDTSWriteBuffer::GetInstance();
    CTOCDTSSender::GetInstance();
    if (CCoreInterface::InitializeStateMachine(text) < 0) {
        return Fail(error, "state machines", text);
    }
    // Set before the tracer starts, because the thread reads this plain bool without the lock.
    m_core->loadsCups = IsSolidsRun(m_setup);
    m_core->StartTrace();
    // The end of the threads is not enough, since a failed power-up ends them too. BothIdle then
    // confirms that each machine really stands in Standby, and the trace in the error shows where
    // it got to.
    if (!WaitFor([] { return MachinesIdle(); }, kPowerUpMs) || !BothIdle()) {
        error = "Power Up did not end in Standby:\n" + StateTrace();
        return -1;
    }
    if (m_setup.mode == OXIDATION_MODE_COMBUSTION) {
        // The harness's 5 mL syringe would inject a sample's automatic chase
        // (1,800 uL in all, at the slow speed of a large injection) for 40 s:
        // its gas would peak before the detection's TC window opens.
        CTOCQ750IniConfig::GetInstance()->CmbReclaimPrimeVolumeUL = kCombustionPrimeUl;
        CTOCQ750IniConfig::GetInstance()->EnableAutoChase = 0;
    }
    return 0;
}

int AnalysisHarness::StartRun(std::string& error) {
    CString text;
    if (CCoreInterface::CreateActiveSeq(kHarnessSequence, nullptr, text) != 0) {
        return Fail(error, "loading the sequence", text);
    }
    // As an operator does, Run is pressed again while the pre-run checks
    // still find the instrument warming up.
    const CString checksFailed = TOCGenUtil::LoadStringW(kPreRunChecksFailedText);
    // Gives 0 once the run has started. Any other value is the core's own result and is handed on
    // to the caller unchanged.
    int result = CCoreInterface::StartRun(text, 1);
    const DWORD start = platform::Clock::GetTickCount();
    // Repeats only while the message begins with the heading of the pre-run checks, which Find
    // reports as position 0. Any other failure ends the loop at once. The unsigned subtraction
    // gives the right span even if the tick count wraps. With 10000 ms between tries and a limit
    // of 3600000 ms, there are at most about 360 repeats.
    while (result != 0 && text.Find(checksFailed.GetString()) == 0 &&
           platform::Clock::GetTickCount() - start < kWarmUpMs) {
        platform::Clock::Sleep(kRetryMs);
        // Cleared so that the old message cannot keep the loop going if the next call leaves the
        // text alone.
        text.Empty();
        result = CCoreInterface::StartRun(text, 1);
    }
    if (result != 0) {
        Fail(error, "starting the run", text);
    }
    return result;
}

bool AnalysisHarness::WaitForRunEnd(DWORD platformMs) {
    // Tells only that the threads have ended, as they also do after an abort. Whether the run
    // succeeded must be judged from its results.
    return WaitFor([] { return MachinesIdle(); }, platformMs);
}

void AnalysisHarness::AbortRun() {
    // Lets Stop call this without first asking whether a run is in progress.
    if (MachinesIdle()) {
        return;
    }
    CString text;
    CCoreInterface::AbortRun(text);
    // The outcome of the wait is not reported, so a caller that depends on the end must check for
    // itself.
    WaitForRunEnd(kStopMs);
}

// Needs the state machine controller, so it may be called only after Start has created it and
// before Stop. The same holds for RunStatus and BothIdle. A machine without a current state gives
// 0.
int AnalysisHarness::CurrentRow(int machine) const {
    CStateMachine1* sm = CStateMachineController1::GetInstance()->GetStateMachine(machine);
    CState1* state = sm != nullptr ? sm->GetCurrentState() : nullptr;
    return state != nullptr ? CStateCatalogue::RowOf(state->GetStateID()) : 0;
}

int AnalysisHarness::RunStatus(int machine) const {
    CStateMachine1* sm = CStateMachineController1::GetInstance()->GetStateMachine(machine);
    // -1 stands for a machine the controller does not know.
    return sm != nullptr ? sm->GetRunStatus() : -1;
}

bool AnalysisHarness::BothIdle() const {
    for (int id = 1; id <= 2; ++id) {
        CStateMachine1* sm = CStateMachineController1::GetInstance()->GetStateMachine(id);
        // Stricter than MachinesIdle: the run status must be idle and the current state must be
        // the machine's own Standby object, compared by address. A missing machine counts as not
        // idle.
        if (sm == nullptr || sm->GetRunStatus() != SM_IDLE ||
            sm->GetCurrentState() != sm->GetStandbyState()) {
            return false;
        }
    }
    return true;
}

int AnalysisHarness::StateThreadsAlive() const {
    return state_thread::Running();
}

bool AnalysisHarness::RunStartedMarkerExists() const {
    // The configured path is a device path and has to be mapped to the host's file system before
    // it can be tested. A path that cannot be mapped counts as no marker.
    const auto path = platform::HostPath::Resolve(
        CTOCDeviceIniConfigs::GetInstance()->GetRunStartedDatabasePath().ToUtf8());
    return path.has_value() && std::filesystem::exists(*path);
}

// Reads the queue's files without removing them, so it can be called repeatedly and during a run.
// A missing folder gives an empty list.
std::vector<QueuedPacket> AnalysisHarness::QueuedPackets() const {
    std::vector<QueuedPacket> packets;
    const CString folder = CTOCDTSWriteBuffer::GetInstance()->GetDTSBufferPath();
    const auto host = platform::HostPath::Resolve(folder.ToUtf8());
    if (!host.has_value() || !std::filesystem::is_directory(*host)) {
        return packets;
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(*host)) {
        if (entry.is_regular_file()) {
            names.push_back(entry.path().filename().string());
        }
    }
    // Directory iteration has no defined order, so the names are sorted to make the packets come
    // out the same way each time.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        QueuedPacket packet;
        packet.fileName = name;
        packet.extension = Extension(name);
        CTOCRSXRequestPacket loaded;
        try {
            CFile file(folder + CString(name), CFile::modeRead);
            CArchive ar(&file, CArchive::load);
            loaded.Serialize(ar);
        } catch (...) {
            // A file that cannot be loaded stays in the list with type -1, so it shows up in the
            // count and by name instead of vanishing.
            packet.dataType = -1;
            packets.push_back(packet);
            continue;
        }
        packet.dataType = static_cast<int>(loaded.m_nDataType);
        // The sample header is either the packet's object itself or wrapped in a replicate group.
        // For other objects both casts give null, and the packet keeps only its name, extension
        // and type.
        const CTOCSmplResultsHeader* header = dynamic_cast<const CTOCSmplResultsHeader*>(loaded.GetObjectW());
        if (const auto* group = dynamic_cast<const CTOCRSXSmplReplPacket*>(loaded.GetObjectW())) {
            header = group->GetSmplObject();
        }
        if (header != nullptr) {
            packet.runOrder = header->nRunOrder;
            packet.sampleName = header->strSmplNm.ToUtf8();
            // An analysis missing from the header leaves its fields at their initial values, so a
            // caller cannot tell that from a result with the same value.
            if (const CTOCSmplResultsDetail* toc = DetailOf(*header, PRIMARY_TOC)) {
                packet.tocMeanPpb = toc->dAvgConc;
                packet.tocMeanArea = toc->dAvgArea;
            }
            if (const CTOCSmplResultsDetail* tc = DetailOf(*header, PRIMARY_TC)) {
                packet.tcMeanArea = tc->dAvgArea;
            }
            ReadCrdsRecords(*header, packet);
        }
        // Export text is a kind of object of its own, so a packet has either sample values or
        // text.
        if (const auto* lines = dynamic_cast<const ExportTextBuffer*>(loaded.GetObjectW())) {
            packet.exportText = lines->m_strData.ToUtf8();
        }
        packets.push_back(packet);
    }
    return packets;
}

int AnalysisHarness::MajorCalibrationVersions() const {
    TOCMethodStruct method;
    CString text;
    // -1 means the method was not found, while 0 means it was found but its summaries hold no
    // version above 0.
    if (CMethodService::GetInstance()->FindMethodByName(m_methodName.GetString(), &method, text) != 0) {
        return -1;
    }
    int major = 0;
    for (POSITION at = method.lstCalibSummary.GetHeadPosition(); at != nullptr;) {
        const TOCMthCalibSummary* summary = method.lstCalibSummary.GetNext(at);
        if (summary != nullptr) {
            // Takes the highest version number, not the number of summaries: versions 1, 2 and 2
            // give 2.
            major = std::max(major, static_cast<int>(summary->nMajorVersion));
        }
    }
    return major;
}

int AnalysisHarness::ReagentBlankOf(int kind, bool latestVersion) const {
    TOCMethodStruct method;
    CString text;
    CMethodService* methods = CMethodService::GetInstance();
    // The two lookups may give different versions of the method, so a caller checking a freshly
    // stored blank must choose the one it means.
    const int found = latestVersion ? methods->GetMethodLatestVer(m_methodName.GetString(), &method, text)
                                    : methods->FindMethodByName(m_methodName.GetString(), &method, text);
    if (found != 0) {
        return -1;
    }
    for (POSITION at = method.lstCalibAna.GetHeadPosition(); at != nullptr;) {
        const TOCMthCalibAnaStruct* analysis = method.lstCalibAna.GetNext(at);
        // The first analysis of this kind decides. -1 is returned both for a missing method and
        // for a method without such an analysis.
        if (analysis != nullptr && analysis->amaMode == kind) {
            return analysis->nRgntBlank;
        }
    }
    return -1;
}

std::vector<std::string> AnalysisHarness::RunLogTexts() const {
    std::vector<std::string> texts;
    CTOCRunLogService::RunLogList list;
    CString text;
    // A missing service and a failed query both give an empty list, the same as an empty log.
    if (CTOCRunLogService::GetInstance() == nullptr ||
        CTOCRunLogService::GetInstance()->GetLogDetails(kHarnessUser, 0, list, text) != 0) {
        return texts;
    }
    while (!list.IsEmpty()) {
        // The list holds plain pointers, and removing an entry does not free it. The unique_ptr
        // takes it over and deletes it once its text is copied.
        std::unique_ptr<CTOCRunLogStruct> entry(list.RemoveHead());
        texts.push_back(entry->strDescription.ToUtf8());
    }
    return texts;
}

// Puts the states, the run log and the queued results into one text for a failure message.
// StateTrace takes the lock itself, so it must not be held when calling this.
std::string AnalysisHarness::Diagnosis() const {
    std::string text = "states:\n" + StateTrace() + "run log:\n";
    for (const std::string& line : RunLogTexts()) {
        text += "  " + line + "\n";
    }
    text += "queued:\n";
    for (const QueuedPacket& packet : QueuedPackets()) {
        text += "  " + packet.fileName + " " + packet.sampleName + " TOC " +
                std::to_string(packet.tocMeanPpb) + " ppb, area " + std::to_string(packet.tocMeanArea) + "\n";
    }
    return text;
}

std::string AnalysisHarness::StateTrace() const {
    // The tracer may be adding lines at this moment, so the text is assembled under the lock and
    // returned as a copy.
    std::lock_guard held(m_core->lock);
    std::string text;
    for (const std::string& line : m_core->trace) {
        text += line + "\n";
    }
    return text;
}

bool AnalysisHarness::ChamberUsed(int chamber) const {
    std::lock_guard held(m_core->lock);
    // The range test stands before the index, so any number other than 1 or 2 gives false. Chamber
    // 1 is element 0.
    return chamber >= 1 && chamber <= 2 && m_core->chambersUsed[chamber - 1];
}

bool AnalysisHarness::ChamberUsedForSamples(int chamber) const {
    std::lock_guard held(m_core->lock);
    return chamber >= 1 && chamber <= 2 && m_core->sampleChambersUsed[chamber - 1];
}

// Takes the core down from its users towards its resources: first the run and the threads, then
// the transfer objects and services, then the drivers, the simulator, the process-wide settings
// and last the root. Moving a release ahead of the thread that may use it would leave that thread
// with a dangling object.
void AnalysisHarness::Stop() {
    if (!m_started) {
        return;
    }
    // Cleared first, so that the destructor's call after an explicit Stop does nothing.
    m_started = false;
    CString text;
    // Skipped when Start failed before there was a simulator or a controller. The releases below
    // run in either case.
    if (m_sim != nullptr && CStateMachineController1::GetInstance() != nullptr) {
        // DeviceHost's stop: the shut-down also ends the state-time updater,
        // which would otherwise keep the controller, and its writes, alive
        // past the root.
        AbortRun();
        CCoreInterface::ShutdownDevice(kHarnessUser, text);
        CStateMachineController1::WaitTillStateMachineStopped(kStopMs, text);
    }
    // Comes after the shut-down, so the last states are still traced, and before the core's
    // clean-up, because the tracer goes through the controller.
    m_core->StopTrace();
    CCoreInterface::StopAutoStartScheduler(text);
    CSystemPollingHandler* polling = CSystemPollingHandler::GetInstance();
    polling->StopPolling();
    // Stopping only asks the thread to end. This wait gives it time to leave before the drivers
    // and the bus are released.
    polling->WaitTillThreadTerminated(kStopMs);
    CBufferedSignalHandler::Release();
    CCoreInterface::ResetRunStartedFlag();
    // Waits without a limit, unlike the other steps, so that no mover is still running when the
    // root is removed.
    CStateMachineController1::WaitForNDIRLogMovers(INFINITE);
    CTOCDTSWriteBuffer::Release();
    CTOCDTSCommandSender::Release();
    CTOCDTSSender::Disconnect();
    CTOCDTSSender::Release();
    // The simulated PC goes only after the sender has disconnected from it.
    m_rsx.reset();
    CCoreInterface::ServiceCleanup();
    CCoreInterface::CoreCleanup();
    // What the core's start handed the bus to, and the rest of its holders.
    ReleaseSolidsDrivers();
    CSyringe::Release();
    // These bus pointers are static and outlive the harness. Clearing them keeps a later Start in
    // the same process from meeting the old bus.
    CSyringe::SetLocalModbus(nullptr);
    CXYSampler::SetLocalModbus(nullptr);
    CRotarySampler::SetLocalModbus(nullptr);
    ReleaseModuleDrivers();
    CHardware::SetLocalModbus(nullptr);
    CUnnamedActiveConfigHandler::Release();
    CActiveConfigHandler::Release();
    CSystemErrorHandler::ClearAllSystemErrors();
    CActivityController::GetInstance()->ResetAllFlag();
    // Released only after the drivers have let go of the bus.
    m_sim.reset();
    CTOCCSVExportService::Release();
    // The modes, user, transfer switch, settings objects and clock are shared by the whole
    // process, so they go back to neutral values for the next harness.
    SetServiceModes(OXIDATION_MODE_NONE);
    CTOCHardwareResource::SetOxidationMode(0);
    CCoreInterface::SetActiveUserID(CString());
    CCoreInterface::m_bIsDTSEnabled.store(false);
    CTOCDTSConfiguration::GetInstance()->SetDTSEnabled(0);
    CTOCDeviceIniConfigs::Release();
    CTOCQ750IniConfig::Destroy();
    platform::FollowProcessForTesting(false);
    // Reset this late because the waits above are counted in scaled time, and at normal speed they
    // could take much longer.
    platform::Clock::SetScaleForTesting(1.0);
    RunFlags::deviceShuttingDown.store(false);
    // Last, because the steps above may still use files below the root.
    m_root.reset();
}

} // namespace engine_harness
