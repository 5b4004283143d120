// The temperature monitor of the TOC/TC reactions.
#include "analyzer_engine/states/reaction_monitor.h"

#include <string>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "analyzer_engine/states/state_thread.h"
#include "analyzer_engine/states/temperature_checks.h"
#include "platform/os/clock.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/status/status_struct.h"

namespace {

// Polls a chamber's temperature on a worker thread and switches the valves once when the set point
// is reached. Start launches Body on the thread; Finish asks it to stop, waits for its event and
// joins it. The two sides share the atomic end flag and the finished event, while the thread
// handle has no lock, so Start and Finish belong on one thread.
constexpr DWORD kPollMs = 1000;
constexpr DWORD kFinishWaitMs = 100000;

void Trace(const CString& text) {
    CStateMachineController1::WriteToDebugFile(text);
}

} // namespace

CReactionTemperatureMonitor::CReactionTemperatureMonitor(CState1& state, const char* stateName,
                                                         UINT exceptionText)
    : m_state(state), m_stateName(stateName), m_exceptionText(exceptionText) {}

CReactionTemperatureMonitor::~CReactionTemperatureMonitor() {
    // The worker uses members through this object, so it has to be joined before they are
    // destroyed.
    Finish();
}

void CReactionTemperatureMonitor::Start() {
    // Joining an earlier worker first means that the flag and the event are reset while no thread
    // can still read or set them.
    Finish();
    m_endOfReact.store(false);
    m_finished.Reset();
    const CString location = CString(m_stateName) + _T("::ThreadProcTempMonitor");
    const std::string threadName = location.ToUtf8();
    // The lambda keeps its own copy of the location because Start returns while the thread still
    // runs.
    m_thread = state_thread::Start(threadName.c_str(), "TempMonitorThreadException", [this, location] {
        try {
            Body();
        } catch (...) {
            // A failed monitor raises its own error; the finished event stays
            // unsignalled, which Finish reports.
            CCoreInterface::LogExceptionFileGenerate(location, CString(_T("TempMonitorThreadException")), 1,
                                                     m_exceptionText, m_exceptionText + 1);
        }
    });
}

void CReactionTemperatureMonitor::Finish() {
    // Makes repeated calls harmless: after Run has finished the monitor, the destructor's call
    // returns here.
    if (!m_thread.IsValid()) {
        return;
    }
    // Has to come before the wait, or the worker would go on polling until the set point or an
    // abort ended it.
    m_endOfReact.store(true);
    if (!m_finished.Wait(kFinishWaitMs)) {
        CString line;
        line.Format((CString(m_stateName) + _T(" - SM %d - ThreadProcTempMonitor TIMEDOUT.\n")).GetString(),
                    static_cast<int>(m_state.GetStateMachine()->GetStateMachineID()));
        Trace(line);
        // The event may be set just after the wait gave up; clearing it drops that late signal.
        // The join below, not the event, proves that the thread has ended.
        m_finished.Reset();
    }
    // The thread leaves its loop within one poll of the flag.
    m_thread.Wait(INFINITE);
    m_thread = platform::Thread();
}

void CReactionTemperatureMonitor::Body() {
    const CTOCQ750IniConfig& ini = *CTOCQ750IniConfig::GetInstance();
    const int threshold = ini.EndOfReactCh1Ch2VariancePct;
    const CString name(m_stateName);
    const CStateMachine1& machine = *m_state.GetStateMachine();
    const int chamber = machine.GetChamberID();
    const char* cause = "NORMAL";
    // An abort already requested ends the monitor before its first reading, with the valves
    // untouched.
    if (m_state.IsAbortRequested()) {
        cause = "ABORTED";
    } else {
        for (;;) {
            // Tested before each reading, so once the flag is seen no valve is switched. A pass
            // already beyond this test can still switch them, which is why Finish joins.
            if (m_endOfReact.load()) {
                cause = "END-OF-REACT";
                break;
            }
            Trace(name + _T(" - ThreadProcTempMonitor - Waiting for temperature to stabilize....\n"));
            const CTOCStatusStruct& status = *CTOCHardwareResource::GetStatusStruct();
            const double actual = chamber == 2 ? status.GetTmpForChamber2() : status.GetTmpForChamber1();
            // Heater indexes count from 0: chamber 2 uses heater 1, any other chamber number uses
            // heater 0.
            const double setpoint = CHardware::GetInstance()->GetHeaterSetpoint(chamber == 2 ? 1 : 0);
            if (temperature_checks::IsMonitorSetpointReached(setpoint, actual, threshold)) {
                Trace(name + _T(" - ThreadProcTempMonitor - Temperature reached setpoint...\n"));
                const int* valves = ini.VlvSettingsWetTOCTCReactTempReached;
                // The setting holds four values: the last goes to SetValveB, which is called
                // first, and the first three go to SetValveA.
                m_state.SetValveB(-1, valves[3]);
                m_state.SetValveA(valves[0], valves[1], valves[2]);
                cause = "SETPOINT TEMPERATURE REACHED";
                break;
            }
            // The abort test follows the sleep and the end flag is tested right after it, so
            // either request is noticed after about one second at most.
            platform::Clock::Sleep(kPollMs);
            if (m_state.IsAbortRequested()) {
                cause = "ABORTED";
                break;
            }
        }
    }
    CString line;
    line.Format((name + _T(" - SM %d - ThreadProcTempMonitor came out of wait. Cause = [%s]\n")).GetString(),
                static_cast<int>(machine.GetStateMachineID()), CString(cause).GetString());
    Trace(line);
    m_finished.Set();
}
