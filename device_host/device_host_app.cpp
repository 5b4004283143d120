/*
 * Runs the life of the device program on the main thread. InitInstance loads texts and settings,
 * gives the services their oxidation mode, starts the device services and the panel, and then
 * stays inside RunMainDialog until the dialog ends. ExitInstance must follow, because it stops the
 * services and decides whether anything may be released. EndProcess comes last and turns that
 * decision into a normal or an immediate end. The steps communicate through member flags: whether
 * the dialog ran, whether an exit is under way, whether the stop finished and whether threads
 * outlived it.
 */
#include "device_host/device_host_app.h"

#include <any>
#include <cstdio>
#include <cstdlib>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "device_host/analyzer_engine_starter.h"
#include "device_host/device_service_controller.h"
#include "device_host/device_windows.h"
#include "device_host/dts_controller_wnd.h"
#include "device_host/exception_file.h"
#include "device_host/listeners.h"
#include "device_host/main_dialog.h"
#include "device_host/texts.h"
#include "device_host/user_end_controller.h"
#include "local_records/export/csv_export_service.h"
#include "local_records/export/lims_export_service.h"
#include "local_records/records/audit_log_service.h"
#include "local_records/records/audit_policy_service.h"
#include "local_records/records/config_service.h"
#include "local_records/records/counter_service.h"
#include "local_records/records/instrument_log_service.h"
#include "local_records/records/method_service.h"
#include "local_records/records/run_log_service.h"
#include "local_records/records/sample_id_service.h"
#include "local_records/records/sequence_service.h"
#include "local_records/settings/active_service.h"
#include "local_records/settings/auto_startup_scheduler.h"
#include "local_records/settings/device_host_config_general_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/device_wide_services.h"
#include "local_records/settings/instrument_log_setting_service.h"
#include "local_records/settings/maintenance_services.h"
#include "local_records/settings/network_service.h"
#include "local_records/settings/resource_validator.h"
#include "local_records/settings/sample_intro_services.h"
#include "local_records/settings/unnamed_config_services.h"
#include "platform/com/apartment.h"
#include "platform/os/message_queue.h"
#include "platform/os/signal_watch.h"
#include "platform/os/thread.h"
#include "report_printer/printer_service.h"
#include "shared_types/records/system_settings.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/step_times.h"
#include "shared_types/util/toc_gen_util.h"
#include "uplink/dts_command_sender.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_sender.h"
#include "uplink/dts_write_buffer.h"

namespace {

constexpr int kPowerUpActivity = 55;
// This message and the next arrive on the main thread's queue, and OnDialogMessage turns them into
// SMStartup and SMShutdown calls.
constexpr UINT kStartupMessage = 0x464;
constexpr UINT kShutdownMessage = 0x46E;
// A result value of CResourceValidator. LaunchGUI compares with it and also passes it back to get
// the matching text.
constexpr unsigned int kFileMissing = 0x200;
constexpr UINT kSplashBitmap = 129;
// GetDeviceInstrumentID: the device was never given an identifier.
constexpr int kNoInstrumentId = -999;

// Text 2321 reports the missing text table, so it cannot come from there.
const TCHAR* const kNoResourceLibraryText =
    _T("[E.01.0491] The Device could not be started.\nReason(s):\nUnable to find the resource library.");

// Works once LoadResourceLibrary has set the text module. Messages needed before that must be
// fixed strings.
CString Text(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

// Ends the process at once: what other threads still use stays until the
// process is gone.
[[noreturn]] void EndNow(int code) {
    // _Exit runs no exit handlers or static destructors and need not flush the C streams, so
    // buffered output is written out first.
    std::fflush(nullptr);
    std::_Exit(code);
}

void Trace(const TCHAR* text) {
    CCoreInterface::WriteToDebugFile(text);
}

// Calls SetOxidationMode on each listed class, in the order of the list. A new service that
// depends on the mode has to be added to a list in SetServicesOxidationMode.
template <class... Services> void SetMode(TOCOxidationMode mode) {
    (Services::SetOxidationMode(mode), ...);
}

} // namespace

const TCHAR* const CDeviceHostApp::kGuiProgram = _T("\\NAND_FLASH\\qxctoc\\OperatorPanel.exe");

CDeviceHostApp::CDeviceHostApp() = default;
// Constructor and destructor are defined here because m_dtsWindow needs the complete
// CDTSControllerWnd type to delete it, and the header just declares that class.
CDeviceHostApp::~CDeviceHostApp() = default;

// The text reaches standard error and the trace before the box is shown, so it is on record
// whatever happens to the box. It goes through "%s", so a percent sign in it does no harm.
void CDeviceHostApp::MessageBox(const CString& text) {
    std::fprintf(stderr, "%s\n", text.ToUtf8().c_str());
    CCoreInterface::WriteToDebugFile(text + _T("\n"));
    device_windows::ShowMessageBox(text);
}

// Returns FALSE on success too, because the message loop has already run inside this call. Whether
// the start-up got that far is recorded in m_bRanMainDialog, not in the return value.
BOOL CDeviceHostApp::InitInstance() {
    // Where the start-up spends its time, in the debug trace once the core
    // has opened it.
    CStepTimes times(_T("DEVICE:: [InitInstance] Step times"));
    CCoreInterface::SetSystemAsActiveUser();
    CString error;
    // Has to precede every use of Text(), including the error messages of the next steps.
    if (!LoadResourceLibrary(error)) {
        MessageBox(error);
        return FALSE;
    }
    // Without its display the device goes on with its own shut-down.
    device_windows::SetDisplayLostHandler([this] { OnDisplayLost(); });
    times.Step(_T("LoadResourceLibrary"));
    if (TOCGenUtil::InitializeLibrary() != 0) {
        MessageBox(Text(device_text::kSocketsFailed));
        return FALSE;
    }
    CString ignored;
    CCoreInterface::SetActivityToController(kPowerUpActivity, ignored);
    device_windows::EnableSplashScreen(true);
    device_windows::ShowSplashScreen(kSplashBitmap);
    Trace(_T("DEVICE:: Splash screen shown.\n"));
    // Zero and positive results both mean that the call must be balanced by CoUninitialize: 0 for
    // a first initialisation, 1 when the thread had one already. A negative result must not be
    // balanced, so it is remembered for ExitInstance.
    m_bComInitialised = CoInitializeEx(nullptr, 0) >= 0;
    times.Step(_T("sockets and splash"));
    // AuthenticateDevice has already shown its own message when it fails, so the splash screen is
    // all that is left to close.
    if (!AuthenticateDevice()) {
        device_windows::HideSplashScreen();
        Trace(_T("DEVICE:: Splash screen closed.\n"));
        return FALSE;
    }
    times.Step(_T("AuthenticateDevice"));
    // Needs the mode that AuthenticateDevice stored, and comes before the log entries and the
    // start of the services, which use classes that receive the mode here.
    SetServicesOxidationMode();
    // The status is read before the flag is reset. Resetting first could lose the sign that the
    // last run broke off.
    if (CCoreInterface::LastRunTerminationStatus() == RUN_TERMINATION_ABNORMAL) {
        CCoreInterface::ResetRunStartedFlag();
        CCoreInterface::AddLog(Text(device_text::kLastRunAbnormal), RUNLOG_WARNING, 0);
    }
    // The problem was found in AuthenticateDevice, before the run log service had its mode, so it
    // waited in the member until now.
    if (!m_strIdentifierProblem.IsEmpty()) {
        CCoreInterface::AddLog(m_strIdentifierProblem, RUNLOG_WARNING, 0);
    }
    times.Step(_T("SetServicesOxidationMode"));
    CString details;
    const int started = CDeviceServiceController::GetInstance()->Start(kStartBudgetMs, details);
    times.Step(_T("CDeviceServiceController::Start"));
    // Written before the result is checked, so the step times of a failed start are in the trace
    // as well.
    Trace(times.Text());
    // Ending here leaves m_bRanMainDialog false, which makes the exit code 1. The details are
    // added under their own heading when the controller gave any.
    if (started < 0) {
        CString message = Text(device_text::kDeviceNotStarted);
        if (!details.IsEmpty()) {
            message += Text(device_text::kDetails) + details;
        }
        MessageBox(message);
        Trace(_T("DEVICE:: OK! Closed!\n"));
        return FALSE;
    }
    Trace(_T("DEVICE:: Launching GUI......\n"));
    LaunchGUI();
    Trace(_T("DEVICE:: GUI launched.\n"));
    // The window exists only while the transfer is enabled. It is created on the main thread,
    // whose loop in RunMainDialog dispatches the messages addressed to windows.
    CTOCDTSWriteBuffer* buffer = CTOCDTSWriteBuffer::GetInstance();
    if (buffer != nullptr && buffer->IsEnabled()) {
        Trace(_T("DEVICE:: DTS is enabled. Attempting to create controller window.....\n"));
        m_dtsWindow = std::make_unique<CDTSControllerWnd>();
        m_dtsWindow->CreateControllerWindow();
        Trace(_T("DEVICE:: Controller window created.\n"));
    } else {
        Trace(_T("DEVICE:: DTS is disabled. No need to create controller window.\n"));
    }
    CSampleResultsHandler::GetInstance();
    Trace(_T("DEVICE:: Launching UI for Core.......\n"));
    // Blocks until the dialog ends. Its result isn't passed on, since the exit code is made from
    // the result of ExitInstance.
    RunMainDialog();
    Trace(_T("DEVICE:: Closing core application.......\n"));
    Trace(_T("DEVICE:: Deleting DTSSendHandler.......\n"));
    // Destroys the window on the thread that created it, and before ReleaseResources releases the
    // write buffer and the senders.
    m_dtsWindow.reset();
    Trace(_T("DEVICE:: OK! Closed!\n"));
    return FALSE;
}

BOOL CDeviceHostApp::LoadResourceLibrary(CString& error) {
    if (TOCGenUtil::SetResourceModule("device_host_text") != 0) {
        error = kNoResourceLibraryText;
        return FALSE;
    }
    // Its dialogs and pictures too, when the device has a display.
    device_windows::Open("device_host_text");
    // A device without a display is no failure: RunMainDialog later asks whether the windows are
    // open and picks its loop accordingly.
    return TRUE;
}

// Reads the settings, fixes the oxidation mode and identifier for this run and checks the
// mandatory files. Each path that returns FALSE has shown its reason. A missing or damaged
// identifier isn't one of them: the device starts with an empty one.
BOOL CDeviceHostApp::AuthenticateDevice() {
    if (CCoreInterface::ReadINIFileAndPopulateToVariables() < 0) {
        MessageBox(Text(device_text::kIniUnreadable));
        return FALSE;
    }
    // The page is read from its own file: the core's copy of the pages is
    // made only when the core starts.
    CTOCCnfgGeneralOption general;
    CString error;
    const bool read =
        CCoreInterface::GetStoredUnnamedConfigStruct(&general, UCT_CnfgGeneralOption, error) == 0;
    // Wet chemistry is the fallback. It is taken when the page can't be read and for any stored
    // value other than kCombustion.
    const TOCOxidationMode mode = read && general.wNextBootOxidationMode == CTOCCnfgGeneralOption::kCombustion
                                      ? OXIDATION_MODE_COMBUSTION
                                      : OXIDATION_MODE_WET_CHEMISTRY;
    // A crash while the identifier changed may have left its two copies apart.
    if (CDeviceHostConfigGeneralService* identity = CDeviceHostConfigGeneralService::GetInstance();
        identity != nullptr && identity->RepairInstrumentID(_T("qxc"), error) != 0) {
        // A failed repair is traced and the start goes on. The read that follows decides what
        // identifier is used.
        CCoreInterface::WriteToDebugFile(_T("The instrument identifier could not be repaired: ") + error +
                                         _T("\n"));
    }
    CString instrumentId;
    CString problem;
    // A negative result gives an empty identifier. With -999 nothing more happens, as none was
    // ever assigned; with any other negative code, say -1, the text is also kept for the run log.
    if (const int read = CCoreInterface::GetDeviceInstrumentID(_T("qxc"), instrumentId, problem); read < 0) {
        instrumentId.Empty();
        // Any copy changed or lost but by a set is told to the users.
        if (read != kNoInstrumentId) {
            m_strIdentifierProblem = problem;
        }
    }
    // The null check here is what lets SetServicesOxidationMode use the instance without checking
    // it again.
    CTOCDeviceIniConfigs* configs = CTOCDeviceIniConfigs::GetInstance();
    if (configs == nullptr) {
        MessageBox(Text(device_text::kStartupFailure) + _T("\n") + Text(device_text::kNoDeviceConfiguration));
        return FALSE;
    }
    configs->SetOxidationMode(mode);
    configs->SetInstrumentId(instrumentId);
    if (CTOCDTSConfiguration* transfer = CTOCDTSConfiguration::GetInstance(); transfer != nullptr) {
        transfer->SetOxidationMode(mode);
    }
    // Checks the mode as the settings hold it, not the local value, because
    // SetServicesOxidationMode takes it from there.
    const TOCOxidationMode stored = configs->GetOxidationMode();
    if (stored != OXIDATION_MODE_WET_CHEMISTRY && stored != OXIDATION_MODE_COMBUSTION) {
        MessageBox(Text(device_text::kStartupFailure) + _T("\n") + Text(device_text::kInvalidOxidationMode));
        return FALSE;
    }
    // Zero means that every mandatory resource was found. Any other value is turned into readable
    // text by the validator.
    if (const unsigned int missing = CResourceValidator::ValidateMandatoryResources(); missing != 0) {
        MessageBox(Text(device_text::kStartupFailure) + _T("\n") +
                   CResourceValidator::ProcessValidationResult(missing));
        return FALSE;
    }
    return TRUE;
}

// Must run after AuthenticateDevice, which has made sure that the settings exist and hold one of
// the two valid modes.
void CDeviceHostApp::SetServicesOxidationMode() {
    const TOCOxidationMode mode = CTOCDeviceIniConfigs::GetInstance()->GetOxidationMode();
    SetMode<CSequenceService, CConfigService, CMethodService, CCnfgRotaryASService, CCnfgXyzASService,
            CCnfgAtLineASService, CCnfgSipperService, CCnfgSolidsService, CCnfgSolidsRingdownService,
            CCnfgMnlSyringeService, CCnfgSyringePumpService, CCnfgPOCModuleService, CCnfgHeatedZonesService,
            CCnfgCO2DetectorService, CCnfgCO2TrapService, CCnfgTNbModuleService, CCnfgLIMSSettingsService,
            CCnfgAutoStartupService, CCnfgRemindersService, CCnfgPreferencesService, CSampleIDService,
            CTOCRunLogService, CNetworkService, CSystemInfoService, CLocalAuditPolicyService, CActiveService,
            CTOCAuditLogService, CTOCInstrumentLogService, CCnfgSyringePumpService, CTOCLeakTestService,
            CCnfgEpcEfcService, CTOCSelfTestService, CTOCInstrumentLogSettingService, CTOCCounterService>(
        mode);
    // The printer service takes a port instead of a mode, so it can't be part of either list.
    CPrinterService::SetPrinterPort(CTOCDeviceIniConfigs::GetInstance()->GetPrinterPort());
    SetMode<CCnfgDTSSettingService, CCnfgDrainSettingService, CCnfgEPCEFCSettingService,
            CCnfgPeakSettingService, CCnfgPrinterSettingService, CTOCLIMSExportService, CTOCCSVExportService,
            CCnfgRWRBSettingsService, CDeviceConfigOtherSettingsService, CCnfgCSVSettingsService,
            CEFCCarrierGasModeService>(mode);
}

// With ports 5001 for commands and 5002 for the life line, the result is "h:Device -S -PC5001
// -PL5002". The ports are read at the time of the call, so the listeners must have theirs by then.
CString CDeviceHostApp::GuiArguments() {
    CString arguments(_T("h:Device"));
    arguments += _T(" -S");
    arguments.AppendFormat(_T(" -PC%d -PL%d"), static_cast<int>(listeners::HostCommandResponsePort()),
                           static_cast<int>(listeners::HostLifeLinePort()));
    return arguments;
}

// A panel that can't be started doesn't stop the device: the reason is shown and InitInstance goes
// on to the main dialog.
void CDeviceHostApp::LaunchGUI() {
    if (CTOCDeviceIniConfigs::GetInstance() == nullptr) {
        return;
    }
    const CString arguments = GuiArguments();
    if (CResourceValidator::ValidateFileExistence(kGuiProgram) == kFileMissing) {
        MessageBox(Text(device_text::kLaunchUiFailed) +
                   CResourceValidator::ProcessValidationResult(kFileMissing));
        return;
    }
    // The arguments go to the program as they are: no shell reads them.
    m_gui = platform::Process::Start(CString(kGuiProgram).ToUtf8(), arguments.ToUtf8());
}

int CDeviceHostApp::RunMainDialog() {
    // Set before anything in here can fail, so that even a loop ended by an exception counts as a
    // completed start-up in ExitCode.
    m_bRanMainDialog = true;
    // A thread message can be posted only to a thread that has a queue. It is therefore made
    // before the sink, the scheduler and the signal watch learn of this thread.
    platform::EnsureMessageQueue();
    const DWORD mainThread = platform::CurrentThreadId();
    // Lets other threads reach the dialog, for example the session command that changes the
    // identifier. The thread id is captured by value, so the sink doesn't depend on this
    // function's locals.
    main_dialog::SetSink([mainThread](UINT message, WPARAM wParam) {
        platform::PostThreadMessage(mainThread, message, wParam, 0);
    });
    CTOCAutoStartupScheduler::SetApplicationThreadId(mainThread);
    // SIGTERM and SIGINT take the same way out as a request to end the dialog, with 2 as its
    // result.
    platform::signal_watch::Start([] { main_dialog::End(2); });
    int result = 0;
    // A message posted to the main thread; false when it ends the dialog.
    const auto onThreadMessage = [this, &result](const platform::Message& message) {
        // The pointer form of any_cast gives null instead of throwing when the message carries no
        // text, and the handler then receives an empty string.
        const CString* text = std::any_cast<CString>(&message.payload);
        return OnDialogMessage(message.message, message.wParam, text != nullptr ? *text : CString(), result);
    };
    try {
        // Both branches hand thread messages to the same function, so the device reacts alike with
        // and without a display.
        if (device_windows::IsOpen()) {
            // The dialog takes its own messages and hands the others on.
            result = device_windows::RunMainDialog(onThreadMessage);
        } else {
            platform::Message message;
            while (platform::GetMessage(message)) {
                // A message with a window belongs to that window's own procedure and must not
                // reach OnDialogMessage, where its number could be taken for one of the dialog's.
                if (message.window != 0) {
                    platform::DispatchMessage(message);
                    continue;
                }
                if (!onThreadMessage(message)) {
                    break;
                }
            }
        }
    } catch (...) {
        // The exception is recorded and goes no further. The dialog counts as ended, and the
        // normal shut-down can follow.
        exception_file::Write(_T("CDeviceHostAppException"),
                              _T("CDeviceHostApp::Main Device Thread \n\t{ThreadID - [%08x]} : Encountered ")
                              _T("Exception at around %s\n\n"),
                              _T("\nGetLastError() on this thread returned: [0]\n"));
    }
    // The signal watch stops before the sink is removed, so a late signal doesn't try to end a
    // dialog that can no longer be reached.
    platform::signal_watch::Stop();
    main_dialog::SetSink(nullptr);
    return result;
}

// Runs on the main thread for both loops. The result is written by kEndDialog alone, and the other
// messages leave it as it is.
bool CDeviceHostApp::OnDialogMessage(UINT message, WPARAM wParam, CString text, int& result) {
    switch (message) {
    case main_dialog::kEndDialog:
        result = static_cast<int>(wParam);
        return false;
    case main_dialog::kWriteDebugText:
        CCoreInterface::WriteToDebugFile(text);
        return true;
    // Posted after a session command has stored a new identifier. The value is read from the
    // settings now, so several quick changes may each trace the latest one.
    case main_dialog::kUpdateInstrumentId:
        if (CTOCDeviceIniConfigs* configs = CTOCDeviceIniConfigs::GetInstance(); configs != nullptr) {
            CCoreInterface::WriteToDebugFile(_T("DEVICE:: Instrument ID: ") + configs->GetInstrumentId() +
                                             _T("\n"));
        }
        return true;
    case kStartupMessage:
        OnSMStartup();
        return true;
    case kShutdownMessage:
        OnSMShutdown();
        return true;
    // Unknown messages are dropped and the loop continues.
    default:
        return true;
    }
}

// Called from the message loop, with no user name. The error text is dropped, so a failure doesn't
// show here.
void CDeviceHostApp::OnSMStartup() {
    CString error;
    CCoreInterface::SMStartup(CString(), false, error);
}

void CDeviceHostApp::OnSMShutdown() {
    CString error;
    CCoreInterface::SMShutdown(CString(), false, error);
}

// Can strike during the start-up, in the dialog or during the exit. If m_bExiting is set,
// ExitInstance is already running and isn't entered again; the result is then 0. Before the main
// dialog the process still ends with 1.
void CDeviceHostApp::OnDisplayLost() {
    Trace(_T("DEVICE:: The display went away: the device shuts down.\n"));
    // A stop already under way was waiting on the windows: it is over.
    const int result = m_bExiting ? 0 : ExitInstance();
    // The window layer's own objects went with the display: none of the
    // exit handlers may run.
    EndNow(ExitCode(result));
}

int CDeviceHostApp::ExitCode(int result) const {
    return m_bRanMainDialog ? result : 1;
}

// Call it after ExitInstance, whose ReleaseResources sets the flag tested here. EndNow doesn't
// return, so the last line is reached only when everything was released.
int CDeviceHostApp::EndProcess(int result) const {
    if (m_bThreadsOutlivedTheStop) {
        EndNow(ExitCode(result));
    }
    return ExitCode(result);
}

// Also serves a start-up that broke off halfway, so each step must cope with parts that were never
// started.
int CDeviceHostApp::ExitInstance() {
    // Set first, so that losing the display during the stop doesn't begin a second one.
    m_bExiting = true;
    device_windows::HideSplashScreen();
    Trace(_T("DEVICE:: Splash screen closed.\n"));
    CString error;
    // A stop that overruns its budget doesn't end the shut-down. The flag makes ReleaseResources
    // leave everything in place instead.
    m_bStopFinished = CDeviceServiceController::GetInstance()->Stop(kStopBudgetMs, error) == 0;
    if (!m_bStopFinished) {
        Trace(_T("DEVICE:: The stop did not finish within its budget:\n") + error + _T("\n"));
    }
    CCoreInterface::ResetRunStartedFlag();
    // Comes before CoUninitialize, so that objects released here can still use COM.
    ReleaseResources();
    if (m_bComInitialised) {
        CoUninitialize();
    }
    return 0;
}

// Returns 0 in both cases. Whether anything was released shows in m_bThreadsOutlivedTheStop.
int CDeviceHostApp::ReleaseResources() {
    // Clients still being served, or core threads that a stop past its
    // budget left running, keep using the core, the settings and the
    // transfer: nothing is released under them, and the process ends
    // without its exit handlers (ThreadsOutlivedTheStop).
    bool clientsGone = true;
    for (CServerSocketListener* listener :
         {static_cast<CServerSocketListener*>(CHostLifeLineListener::GetInstance()),
          static_cast<CServerSocketListener*>(CHostCommandResponseListener::GetInstance()),
          static_cast<CServerSocketListener*>(CPCLifeLineListener::GetInstance()),
          static_cast<CServerSocketListener*>(CPCCommandResponseListener::GetInstance())}) {
        // The wait stands before the &&, so each listener gets its wait even after an earlier one
        // timed out. With four listeners at 10 seconds each, this can take up to about 40 seconds.
        clientsGone = listener->WaitTillHandlersGone(kClientsGoneMs) && clientsGone;
    }
    // One reason is enough: a client still served, a stop past its budget, or an engine thread
    // still running.
    m_bThreadsOutlivedTheStop =
        !clientsGone || !m_bStopFinished || !CAnalyzerEngineStarter::GetInstance()->ThreadsEnded();
    if (m_bThreadsOutlivedTheStop) {
        Trace(_T("DEVICE:: Threads still run: nothing is released.\n"));
        return 0;
    }
    // The core is cleaned up first, then the objects that ran and served it. The two senders go
    // before the write buffer, and the settings go last so that earlier steps can still read them.
    CCoreInterface::ServiceCleanup();
    CCoreInterface::CoreCleanup();
    CAnalyzerEngineStarter::Release();
    CDeviceServiceController::Release();
    listeners::ReleaseAll();
    CUserEndController::Release();
    CTOCDTSCommandSender::Release();
    CTOCDTSSender::Release();
    CTOCDTSWriteBuffer::Release();
    CTOCQ750IniConfig::Destroy();
    CTOCDeviceIniConfigs::Release();
    return 0;
}
