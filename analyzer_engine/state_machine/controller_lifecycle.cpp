// The controller's life and the queries about its two machines: creation and
// release, run status, the other machine, the chamber and display choices,
// the run activity and the run-started marker file.
#include <atomic>
#include <mutex>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/active_config_handler.h"
#include "analyzer_engine/signal/toc_state_util.h"
#include "analyzer_engine/state_machine/controller_support.h"
#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/state_machine/state1.h"
#include "analyzer_engine/state_machine/state_catalogue.h"
#include "analyzer_engine/state_machine/state_machine1.h"
#include "local_records/settings/device_ini_configs.h"
#include "platform/os/directory.h"
#include "platform/os/file.h"
#include "shared_types/records/named_config.h"

using controller_support::Log;

namespace {

constexpr int kRunActivity = 0;
// A released controller waits this long for each of its ended threads to
// leave its procedure before it frees them.
constexpr DWORD kReleaseJoinMs = 2000;

// Written under InstanceLock but read without it, hence atomic.
std::atomic<CStateMachineController1*> g_controller{nullptr};

// A local static is built on first use and thread-safely, so the lock exists even for a caller
// that runs during static initialisation.
std::mutex& InstanceLock() {
    static std::mutex lock;
    return lock;
}

// The flags are read one after another, not as one snapshot. Release uses this as a quick first
// test before it waits for the threads themselves.
bool AnyControllerThreadActive() {
    return RunFlags::initThreadActive.load() || RunFlags::machineThreadActive[1].load() ||
           RunFlags::machineThreadActive[2].load() || RunFlags::updaterThreadActive.load();
}

} // namespace

namespace controller_support {

// Gives null when there is no controller, so a mere query does not create one as GetInstance
// would.
CStateMachineController1* ExistingController() {
    return g_controller.load();
}

} // namespace controller_support

// The first look needs no lock. The second, under the lock, is needed because another thread may
// have created the controller in between. The constructor runs with the lock held and the pointer
// still null, so a call to GetInstance from inside it would lock the same mutex twice and must be
// avoided.
CStateMachineController1* CStateMachineController1::GetInstance() {
    if (CStateMachineController1* controller = g_controller.load()) {
        return controller;
    }
    std::lock_guard lock(InstanceLock());
    if (g_controller.load() == nullptr) {
        Log(_T("DEVICE:: Before creating instance of State Machine Controller.\n"));
        g_controller.store(new CStateMachineController1());
        Log(_T("DEVICE:: After creating instance of State Machine Controller.\n"));
    }
    return g_controller.load();
}

// Deletes the controller only when its threads have ended; otherwise it stays and GetInstance goes
// on returning it. After a successful release the next GetInstance builds a new one, and pointers
// handed out before are no longer valid.
void CStateMachineController1::Release() {
    std::lock_guard lock(InstanceLock());
    CStateMachineController1* controller = g_controller.load();
    if (controller == nullptr) {
        return;
    }
    // Freeing the machines under a running thread would pull them from under
    // it: a controller whose threads do not end stays for the process's life.
    bool ended = !AnyControllerThreadActive();
    // Stops at the first thread that does not end within its time. A slot without a valid thread
    // counts as ended. The threads lock is taken anew for each slot and held during that slot's
    // wait.
    for (int slot = kSlotMachine1; ended && slot <= kSlotUpdater; ++slot) {
        std::lock_guard threads(controller->m_threadsLock);
        const platform::Thread& thread = controller->m_threads[slot];
        ended = !thread.IsValid() || thread.Wait(kReleaseJoinMs);
    }
    if (ended && controller->m_pInternalPauseThread) {
        ended = controller->m_pInternalPauseThread->Wait(kReleaseJoinMs);
    }
    // The gas saver thread is waited for only if the others ended, so a failed release does not
    // spend further time here.
    ended = ended && controller->WaitForGasSaverThread(kReleaseJoinMs);
    if (!ended) {
        Log(_T("DEVICE:: State Machine Controller kept since its threads are still running.\n"));
        return;
    }
    // Cleared before the delete, so the unlocked look in GetInstance cannot return an object under
    // destruction. A caller that finds null then blocks on InstanceLock until the delete is done.
    g_controller.store(nullptr);
    delete controller;
}

CStateMachineController1::CStateMachineController1()
    : m_machine1(std::make_unique<CStateMachine1>(SM_FIRST)),
      m_machine2(std::make_unique<CStateMachine1>(SM_SECOND)) {
    Log(_T("DEVICE:: Creating instance for State Machine Controller\n"));
    // Paired with ReleaseSampleResults in the destructor.
    CTOCStateUtil::CreateSampleResults();
    RunFlags::initThreadActive.store(false);
    SetFirstStateImage(*m_machine1);
    SetFirstStateImage(*m_machine2);
    // System errors reach the run through these: they ask whether a run is
    // on and abort it as the core's own user.
    CSystemErrorHandler::SetHooks(SystemErrorHooks{
        [] { return IsStateMachineRunning(); },
        [this](const CString& user, const CString& reason, CString& text) {
            // The abort call takes the text before the reason, the reverse of the hook's order.
            // This hook keeps a pointer to the controller, so it must be taken out before the
            // controller goes.
            return AbortStateMachine(user, text, reason);
        },
        [](int machine, int& chamber) { return GetReactingChamber(machine, chamber); },
    });
    Log(_T("DEVICE:: State Machine Controller instance created.\n"));
}

CStateMachineController1::~CStateMachineController1() {
    // Empty hooks go in first, since the abort hook would otherwise keep pointing at a destroyed
    // controller.
    CSystemErrorHandler::SetHooks(SystemErrorHooks{});
    CTOCStateUtil::ReleaseSampleResults();
}

void CStateMachineController1::SetFirstStateImage(CStateMachine1& machine) {
    const bool wet = CTOCHardwareResource::GetOxidationMode() == 1;
    // The default stays when the query fails, which keeps an unknown answer apart from a definite
    // not present.
    CStateImage::StateImageEFC efc = CStateImage::EFC_DEFAULT;
    BOOL attached = FALSE;
    CString text;
    if (CHardware::GetInstance()->IsEFCAttached(attached, text) == 0) {
        efc = attached ? CStateImage::EFC_PRESENT : CStateImage::EFC_NOT_PRESENT;
    }
    TOCConfigStruct config;
    // Without an active config the module counts as not present, and the unfilled record is not
    // looked at.
    const bool tnb = CActiveConfigHandler::GetInstance()->GetActiveConfig(config) && config.bUseTNbModule;
    // This is a copy, so the changes reach the machine only through SetStateImage at the end.
    CStateImage image = machine.GetStateImage();
    image.SetImageComponents(
        CStateImage::INTRO_DEFAULT, CStateImage::SYRINGE_DEFAULT, CStateImage::CHAMBER_DEFAULT,
        wet ? CStateImage::FURNACE_NOT_PRESENT : CStateImage::FURNACE_DEFAULT, efc, CStateImage::NDIR_DEFAULT,
        tnb ? CStateImage::TNB_PRESENT : CStateImage::TNB_NOT_PRESENT);
    machine.SetStateImage(image);
}

// The controller keeps ownership, so the pointer is good only until Release deletes the
// controller. Ids other than 1 and 2 give null, which callers have to test for.
CStateMachine1* CStateMachineController1::GetStateMachine(int id) {
    switch (id) {
    case 1:
        return m_machine1.get();
    case 2:
        return m_machine2.get();
    default:
        return nullptr;
    }
}

// Returns -1 for an unknown id; 0 means the status was handed to the machine.
int CStateMachineController1::SetStateMachineRunStatus(int id, int status) {
    CStateMachine1* machine = GetStateMachine(id);
    if (machine == nullptr) {
        return -1;
    }
    // The machine's own change is one compare-exchange, so no lock is taken
    // here: a pause holding the controller lock must not block a machine
    // that marks itself paused while it waits for a stage.
    machine->SetRunStatus(status);
    return 0;
}

bool CStateMachineController1::IsOtherSMRunning(int id) {
    return GetOtherRunningSMID(id) != 0;
}

int CStateMachineController1::GetOtherRunningSMID(int id) {
    if (!RunFlags::IsMachineId(id)) {
        return 0;
    }
    // Turns 1 into 2 and 2 into 1. The id check before it keeps other values from being used as an
    // index into the thread flags.
    const int other = 3 - id;
    return RunFlags::machineThreadActive[other].load() ? other : 0;
}

// Returns 1 for clear, and 0 for not clear or an invalid id. A machine without an active thread
// counts as clear even if an owner entry still carries its id.
int CStateMachineController1::IsOtherSMClearOfSharedSteps(int id) {
    if (!RunFlags::IsMachineId(id)) {
        return 0;
    }
    const int other = 3 - id;
    if (!RunFlags::machineThreadActive[other].load()) {
        return 1;
    }
    // One entry held by the other machine is enough. The multiplexing lock is among these entries.
    for (const auto& owner : RunFlags::sharedStepOwners) {
        if (owner.load() == other) {
            return 0;
        }
    }
    return 1;
}

// Returns 1 when either machine is running or aborting, 2 when one is paused and a machine thread
// is active, else 0. Running outranks paused: machine 1 paused and machine 2 running gives 1. It
// goes through ExistingController, so asking does not create a controller.
int CStateMachineController1::IsStateMachineRunning() {
    CStateMachineController1* controller = controller_support::ExistingController();
    if (controller == nullptr) {
        return 0;
    }
    const int status1 = controller->m_machine1->GetRunStatus();
    const int status2 = controller->m_machine2->GetRunStatus();
    const auto active = [](int status) { return status == SM_RUNNING || status == SM_ABORTING; };
    if (active(status1) || active(status2)) {
        return 1;
    }
    const bool threadActive =
        RunFlags::machineThreadActive[1].load() || RunFlags::machineThreadActive[2].load();
    // The conditional binds last, so the whole test chooses between 2 and 0. A paused status with
    // no active machine thread gives 0.
    return (status1 == SM_PAUSED || status2 == SM_PAUSED) && threadActive ? 2 : 0;
}

BOOL CStateMachineController1::IsPaused() {
    return m_bPaused.load() ? TRUE : FALSE;
}

BOOL CStateMachineController1::IsPauseInProgress() {
    return m_bPauseInProgress.load() ? TRUE : FALSE;
}

bool CStateMachineController1::IsDeviceShuttingDown() {
    return RunFlags::deviceShuttingDown.load();
}

void CStateMachineController1::SetExternalInputFlag(bool set) {
    m_bExternalInput.store(set);
}

int CStateMachineController1::GetDisplayStateMachineID() {
    const bool active1 = RunFlags::machineThreadActive[1].load();
    const bool active2 = RunFlags::machineThreadActive[2].load();
    if (active1 != active2) {
        return active1 ? 1 : 2;
    }
    // The flags are equal from here on, so this one test means that neither machine is active, and
    // machine 1 is the default.
    if (!active1) {
        return 1;
    }
    CStateMachineController1* controller = GetInstance();
    const auto typeOf = [](CStateMachine1& machine) {
        const CState1* state = machine.GetCurrentState();
        // A machine without a current state counts as kind 0, which keeps machine 2 from being
        // chosen on it.
        return state != nullptr ? static_cast<int>(state->GetStateType()) : 0;
    };
    const int type1 = typeOf(*controller->m_machine1);
    const int type2 = typeOf(*controller->m_machine2);
    // From the highest kind down: machine 2 shows first only when its kind
    // is one of 1 to 7 and above machine 1's.
    return type2 >= 1 && type2 <= 7 && type2 > type1 ? 2 : 1;
}

// Returns the chamber for the next machine to start, or 0 when there is none to give: both
// machines active, no chamber enabled, no active config or another oxidation mode.
int CStateMachineController1::GetChamberIDToUseBySM() {
    Log(_T("DEVICE:: CStateMachineController1::GetChamberIDToUseBySM - BEGIN\n"));
    Log(_T("DEVICE:: Get the instance of State Machine Controller\n"));
    CStateMachineController1* controller = GetInstance();
    const int mode = CTOCHardwareResource::GetOxidationMode();
    // In this mode the answer is chamber 1 whatever the machines are doing; the enabled flags are
    // not read.
    if (mode == 2) {
        return 1;
    }
    if (mode != 1) {
        return 0;
    }
    Log(_T("DEVICE:: Get Active Config.\n"));
    TOCConfigStruct config;
    if (!CActiveConfigHandler::GetInstance()->GetActiveConfig(config)) {
        Log(_T("DEVICE:: Get Active Config is null [ERROR].\n"));
        return 0;
    }
    const bool enabled1 = config.m_bEnableChamber1;
    const bool enabled2 = config.m_bEnableChamber2;
    const bool active1 = RunFlags::machineThreadActive[1].load();
    const bool active2 = RunFlags::machineThreadActive[2].load();
    if (active1 && active2) {
        return 0;
    }
    // With both machines idle, chamber 1 is preferred and chamber 2 is used only if 1 is disabled.
    if (!active1 && !active2) {
        return enabled1 ? 1 : (enabled2 ? 2 : 0);
    }
    // Exactly one machine is active here. The newcomer gets the other chamber if it is enabled,
    // else it shares the one in use: with chamber 1 in use and chamber 2 disabled the result is 1.
    // A machine whose chamber is neither 1 nor 2 leads to 0.
    const int used = (active1 ? controller->m_machine1 : controller->m_machine2)->GetChamberID();
    switch (used) {
    case 1:
        return enabled2 ? 2 : 1;
    case 2:
        return enabled1 ? 1 : 2;
    default:
        return 0;
    }
}

// The button assignment orders the machines by this test, so a state number added or removed here
// also changes which button a machine gets.
bool CStateMachineController1::IsSamplePrepState(int state) {
    switch (state) {
    case 2:
    case 3:
    case 14:
    case 15:
    case 17:
    case 18:
    case 19:
        return true;
    default:
        return false;
    }
}

// Looks at the status about every 500 ms and returns 0 when running, -2 on time-out and -1 for
// null. The last sleep can overrun the limit: with 1200 ms it looks at about 0, 500 and 1000 ms
// and gives up near 1500 ms. A limit of 0 returns -2 without a look. The unsigned difference stays
// right when the tick count wraps.
int CStateMachineController1::WaitForStateMachineToRun(CStateMachine1* machine, DWORD timeoutMs) {
    if (machine == nullptr) {
        return -1;
    }
    const DWORD start = platform::Clock::GetTickCount();
    while (platform::Clock::GetTickCount() - start < timeoutMs) {
        if (machine->GetRunStatus() == SM_RUNNING) {
            return 0;
        }
        platform::Clock::Sleep(500);
    }
    return -2;
}

// Setting returns 1 for success, the reverse of the core's 0. Clearing returns 0 whatever the core
// answers, so there the return value tells nothing about success.
int CStateMachineController1::SetRunActivity(bool set, CString& error) {
    if (set) {
        return CCoreInterface::SetActivityToController(kRunActivity, error) == 0 ? 1 : 0;
    }
    CCoreInterface::ResetActivityToController(kRunActivity, error);
    return 0;
}

// The file's existence is the whole mark, so it is created empty and closed at once. CreateAlways
// lets this succeed over a marker left from before.
int CStateMachineController1::SetRunStartedFlag() {
    const CString path = CTOCDeviceIniConfigs::GetInstance()->GetRunStartedDatabasePath();
    platform::File file;
    if (!file.Open(path.ToUtf8(), platform::FileAccess::Write, platform::FileShare::Exclusive,
                   platform::FileCreation::CreateAlways)) {
        return -1;
    }
    file.Close();
    return 0;
}

// Returns 1 only when this call deleted the marker; 0 stands for no marker found as well as for a
// failed delete.
int CStateMachineController1::ResetRunStartedFlag() {
    if (GetLastRunTerminationStatus() == 0) {
        return 0;
    }
    const CString path = CTOCDeviceIniConfigs::GetInstance()->GetRunStartedDatabasePath();
    return platform::DeleteFile(path.ToUtf8()) ? 1 : 0;
}

// Returns -1 when the marker can be opened, meaning that a run set it and nothing has removed it
// since, and 0 when it cannot. Opening only an existing file keeps the query from creating the
// marker itself.
int CStateMachineController1::GetLastRunTerminationStatus() {
    const CString path = CTOCDeviceIniConfigs::GetInstance()->GetRunStartedDatabasePath();
    platform::File file;
    if (!file.Open(path.ToUtf8(), platform::FileAccess::Read, platform::FileShare::DenyWrite,
                   platform::FileCreation::OpenExisting)) {
        return 0;
    }
    file.Close();
    return -1;
}
