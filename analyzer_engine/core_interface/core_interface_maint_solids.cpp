// The solids module's maintenance commands (firmware, purge bag, furnace,
// loader, macros) and the solid-state detector module's. A solids macro runs
// on a thread of its own so that the request is answered at once; activity
// 46, set by the dispatcher, ends with the macro on every path.
#include <exception>

#include "analyzer_engine/bus/signal_data_handler.h"
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/peripherals/solids_module.h"
#include "analyzer_engine/run_context/life_line_data_handler.h"
#include "platform/os/thread.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/status/status_struct.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

// Client requests are checked here and passed to the solids module, the hardware macros or the
// detector's signal handler. A solids macro has two stages: SolidsRunMacro checks the connection
// and the door and starts a thread, then ThreadProcSolidsRunMacro runs the macro, stores its error
// text in the status structure and releases the activity. A refusal before the thread starts has
// to release the activity itself, which is the job of Refuse. The return value of SolidsRunMacro
// therefore tells only whether the macro was started; its outcome is found in the status.
constexpr int kSolidsActivity = 46;
constexpr UINT kNoSolidsModuleText = 4070;
constexpr UINT kDoorOpenText = 4242;
constexpr UINT kNotConnectedText = 4143;
constexpr UINT kUnexpectedText = 2059;
constexpr UINT kPrepSampleSettingsText = 4085;
constexpr UINT kNoDetectorMacroText = 4194;
constexpr LPCTSTR kDoorUnknownText = _T("Unable to read the sample door state");
constexpr LPCTSTR kMacroProcName = _T("CCoreInterface::ThreadProcSolidsRunMacro");
constexpr LPCTSTR kMacroFileBase = _T("ThreadProcSolidsRunMacroException");

// This macro starts without the door check; macros 2 to 6 need the door closed.
constexpr int kPrepSampleMacro = 1;
constexpr int kLastDoorMacro = 6;
// Commands 1 to 3 are also loader positions, so they can be compared with the position read back.
// Commands 1 to 5 need a closed door, and 6 to 8 are sent without that check.
constexpr int kLastLoaderPosition = 3;
constexpr int kLastDoorLoaderCommand = 5;
constexpr int kLastLoaderCommand = 8;
// Windows CE priority 3: normal.
constexpr int kMacroThreadPriority = 3;

// Ends a request that will not reach the macro thread: without the reset the activity would stay
// set, as no thread is there to end it. CheckDoorClosed calls it too, so a loader command refused
// over the door also passes through here.
void Refuse(CString& error, const CString& text) {
    error = text;
    CCoreInterface::WriteToDebugFile(_T("FAILED TO RUN SOLID MACRO ->") + error + _T("\n"));
    CString ignored;
    CCoreInterface::ResetActivityToController(kSolidsActivity, ignored);
}

// 0 with the door closed; otherwise -1 with the refusal done. A door that
// cannot be read is not taken for closed.
int CheckDoorClosed(CSolidsModule& module, CString& error) {
    int open = 0;
    // The return value is tested before the flag because the flag starts at 0, which would
    // otherwise read as a closed door after a failed read.
    if (module.IsDoorOpen(open) != 0) {
        Refuse(error, kDoorUnknownText);
        return -1;
    }
    if (open != 0) {
        Refuse(error, TOCGenUtil::LoadStringW(kDoorOpenText));
        return -1;
    }
    return 0;
}

int RunSolidsMacro(int macro, CString& error) {
    switch (macro) {
    case kPrepSampleMacro: {
        const CTOCQ750IniConfig* ini = CTOCQ750IniConfig::GetInstance();
        if (ini == nullptr) {
            error = TOCGenUtil::LoadStringW(kPrepSampleSettingsText);
            return -1;
        }
        // The time setting is multiplied by 1000, so 90 is passed as 90000. The cast comes first
        // so that the multiplication is done in unsigned arithmetic.
        return CTOCHardwareResource::SolidsPrepSample(ini->SolidReactTemperature,
                                                      static_cast<DWORD>(ini->SolidReactTime) * 1000U, SM_NONE, 0,
                                                      error);
    }
    case 2:
        return CTOCHardwareResource::SOLIDSFlushBag(error);
    case 3:
        return CTOCHardwareResource::SOLIDSGoToStandBy(error, true);
    case 4:
        return CTOCHardwareResource::SOLIDSGoToGasSaver(error);
    case 5:
        return CTOCHardwareResource::SolidsFlushBagFW(error);
    case 6:
        return CTOCHardwareResource::SolidsConditionCup(error);
    default:
        // A number outside 1 to 6 runs nothing and yields 0, which the thread procedure handles as
        // a success.
        return 0;
    }
}

} // namespace

int CCoreInterface::GetSolidsFirmVer(CString& version, CString& error) {
    CSolidsModule* module = CSolidsModule::GetInstance();
    if (module == nullptr) {
        error = TOCGenUtil::LoadStringW(kNoSolidsModuleText);
        return -1;
    }
    return module->GetFirmwareVersion(version, error);
}

int CCoreInterface::SetSolidsHWPurgeBagConfig(int fillSeconds, int squeezeSeconds, int cycles, CString& error) {
    CSolidsModule* module = CSolidsModule::GetInstance();
    if (module == nullptr) {
        error = TOCGenUtil::LoadStringW(kNoSolidsModuleText);
        return -1;
    }
    return module->SetPurgeBagConfig(fillSeconds, squeezeSeconds, cycles, error);
}

int CCoreInterface::SetSolidsHWTempareture(int temperature, int /*unused*/, CString& error) {
    CSolidsModule* module = CSolidsModule::GetInstance();
    if (module == nullptr) {
        error = TOCGenUtil::LoadStringW(kNoSolidsModuleText);
        return -1;
    }
    return module->SetTCFurnaceTemp(temperature, error);
}

int CCoreInterface::SetMaintSolidsModuleLoaderPosition(int command, CString& error) {
    CSolidsModule* module = CSolidsModule::GetInstance();
    if (module == nullptr) {
        error = TOCGenUtil::LoadStringW(kNoSolidsModuleText);
        return -1;
    }
    // A loader already at the requested position is answered with 0 before the door is looked at,
    // so repeating a position command succeeds even with the door open. The position starts at 0,
    // which matches none of 1 to 3, so a read that leaves it untouched falls through to the normal
    // command.
    if (command >= 1 && command <= kLastLoaderPosition) {
        WORD status = 0;
        CString ignored;
        module->GetStatusMask(status, ignored);
        int position = 0;
        module->GetLoaderPosition(position);
        if (position == command) {
            return 0;
        }
    }
    if (command >= 1 && command <= kLastDoorLoaderCommand && CheckDoorClosed(*module, error) != 0) {
        return -1;
    }
    // Numbers outside 1 to 8 are replaced by command 0 rather than refused: 9 and -2 are both sent
    // as 0.
    return module->SetLoaderCommand(command >= 1 && command <= kLastLoaderCommand ? command : 0, error);
}

int CCoreInterface::SolidsRunMacro(int macro, CString& error) {
    CSolidsModule* module = CSolidsModule::GetInstance();
    if (module == nullptr || CSolidsModule::IsConnected() != 1) {
        Refuse(error, TOCGenUtil::LoadStringW(kNotConnectedText));
        return -1;
    }
    if (macro > kPrepSampleMacro && macro <= kLastDoorMacro && CheckDoorClosed(*module, error) != 0) {
        return -1;
    }
    // The macro number is captured by value because this function returns while the thread may
    // still be running. The thread is created suspended so that its validity is known before any
    // of the macro executes.
    platform::Thread thread(
        "ThreadProcSolidsRunMacro", [macro]() -> DWORD { return ThreadProcSolidsRunMacro(macro); },
        platform::ThreadStart::Suspended, kMacroThreadPriority);
    if (!thread.IsValid()) {
        Refuse(error, TOCGenUtil::LoadStringW(kUnexpectedText));
        return -1;
    }
    thread.Resume();
    return 0;
}

UINT CCoreInterface::ThreadProcSolidsRunMacro(int macro) {
    int result = -1;
    CString error;
    try {
        // The module configuration is updated before the macro runs, and inside the try block, so
        // an exception from it also ends in the release below.
        CTOCHardwareResource::UpdateSolidsModuleConfigs();
        result = RunSolidsMacro(macro, error);
        if (CTOCStatusStruct* status = CLifeLineDataHandler::GetInstance()->GetStatusStruct()) {
            // A success stores an empty text, which removes the message of an earlier failed
            // macro.
            status->SetSolidMacroErrMsg(result < 0 ? error : CString());
        }
    } catch (...) {
        // Nothing is rethrown, so control continues to the release of the activity with a result
        // of -1.
        LogExceptionFileGenerate(kMacroProcName, kMacroFileBase, 0, 0, 0);
        result = -1;
    }
    CString releaseError;
    // Placed after the try block so that success, failure and exception all pass here, with the
    // result handed on to the controller.
    ResetActivityToController(kSolidsActivity, releaseError, result);
    return static_cast<UINT>(result);
}

int CCoreInterface::GetSkateOkapiDetectorFirmwareVer(CString& version, CString& error) {
    CSignalDataHandler* detector = CSignalDataHandler::GetInstance();
    return detector != nullptr ? detector->GetDetectorFirmwareVersion(version, error) : -1;
}

int CCoreInterface::SetMaintSkateOkapiDetectorValveState(int valve, int state, CString& error) {
    CSignalDataHandler* detector = CSignalDataHandler::GetInstance();
    if (detector == nullptr) {
        return -1;
    }
    // The detector call takes both valves at once, and the one not addressed gets -1 in its place:
    // valve 1 with state 1 becomes the pair -1, 1. Other valve numbers are refused without a
    // command.
    switch (valve) {
    case 0:
        return detector->SetDetectorValveState(error, state, -1);
    case 1:
        return detector->SetDetectorValveState(error, -1, state);
    default:
        return -1;
    }
}

int CCoreInterface::SkateOkapiDetectorRunMacro(int /*macro*/, CString& error) {
    CSignalDataHandler* detector = CSignalDataHandler::GetInstance();
    if (detector == nullptr) {
        error = TOCGenUtil::LoadStringW(kNoDetectorMacroText);
        return -1;
    }
    // The macro number plays no part: any request to this function resets the detector's
    // auto-zero.
    return detector->SetResetAutoZero(error);
}

int CCoreInterface::IsSkateOrOkapiDetectorConnected(CString& error) {
    return CTOCHardwareResource::CheckSolidStateNDIRDetector(error);
}
