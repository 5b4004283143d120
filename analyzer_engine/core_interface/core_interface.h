#pragma once

// The facade of the instrument core's commands. So far the debug trace, the
// run log, the instrument counters, the activity controller entries, the
// thread exception files, the automatic start-up scheduler calls, the result
// header of a run and the run-started marker.
#include <atomic>
#include <functional>

#include "local_records/records/audit_log_service.h"
#include "local_records/records/instrument_log_service.h"
#include "local_records/records/method_service.h"
#include "local_records/records/raw_signal_data_service.h"
#include "local_records/records/run_log_service.h"
#include "platform/core/collections.h"
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/records/method_enums.h"
#include "shared_types/records/owned_list.h"
#include "shared_types/records/run_log.h"
#include "shared_types/util/analysis_mode.h"
#include "shared_types/records/users.h"

class CObject;
class CNetworkSettings;
class CTOCActiveSequence;
class CTOCActiveSequenceRow;
class CTOCCounterData;
class CTOCLocalGroupHeader;
class CTOCLocalUser;
class CTOCLocalUsersHeader;
class CRingdownPulseResultsData;
class CRingdownSniffResultsData;
class CTOCRawSignalDataBuffer;
class CTOCSmplReplDetails;
class CTOCSampleID;
class CTOCSequence;
class CTOCSequenceRow;
class TOCMethodStruct;
class CTOCHeaterTemp;
class CTOCSelfTest;
struct RotaryMaintInfoStruct;
class CTOCLinearizationInfo;
class CTOCResultHeader;
class CTOCResultOtherDetails;
class CTOCRequestPacket;
class CTOCResponsePacket;
class TOCConfigStruct;
enum UnnamedConfigType : int;

// How the last run ended, as the marker file of a started run tells it.
enum RunTerminationStatus : int {
    RUN_TERMINATION_NORMAL = 0,
    RUN_TERMINATION_ABNORMAL = 1,
    RUN_TERMINATION_UNKNOWN = 2
};

// The detection states wait this long (ms) before detecting; the start-up
// takes it from the peak settings page.
inline std::atomic<DWORD> g_dwDetectDelay{2000};

class CCoreInterface {
public:
    // --- Audit entries of commands ---

    // The active audit policy's level for the command's bit; 0 when the
    // command is not audited.
    static int GetAuditLevel(TOCQ750AuditPermissionsEnum bit);
    // The audit entry of a command that changes something auditable. Written
    // only when the command succeeded (result 0 or more) and the policy
    // audits `bit` at a level above 0: the headline, the change lines at
    // levels 2 and 3, the client's comment at level 3; instrument and active
    // user stamped. An entry that cannot be written leaves a run-log entry;
    // the command's result never changes. Returns the level written at, 0
    // when no entry was written.
    static int AuditCommand(int result, TOCQ750AuditPermissionsEnum bit, const CString& headline,
                            const CString& comment = CString(), const CString& changeLines = CString());

    // --- Session and identity ---

    // Makes the system's own user ("AnalyzerEngine") the active user; 0.
    static int SetSystemAsActiveUser();
    // 0 for the panel's interface version 84, else -1.
    static int AuthenticateVersion(CString& user, int version);
    // -99 for another interface version (nothing changes). With verify 0 the
    // device's identifier is written into `instrumentId`; with verify 1 it
    // must equal the given one without regard to case (then the device's
    // spelling is written back; -1 when it differs). A device without a
    // readable identifier answers 0 and an empty one.
    static int AuthenticateDevice(CString& user, CString& instrumentId, int verify, int version);
    static DWORD GetDeviceStartTickCount();
    // The default system-suitability and clean-up methods' names, set by the
    // start-up checks.
    static inline CString ms_DefaultSSTMethodName;
    static inline CString ms_DefaultCleanUpMethodName;

    // --- Start-up and clean-up, in DeviceHost's order ---

    static int ReadINIFileAndPopulateToVariables();
    static int RestoreUnnamedActiveConfig(CString& error);
    // Diagnostic files, printer port, peak logs, detection delay, the bus
    // handed to every board driver, then the peripherals checked (the first
    // missing one of syringe, XYZ sampler, controller: -1 with its text),
    // firmware versions, speaker off and the combustion heater's
    // coefficients. The remaining steps run after a failure too.
    static int InitializeInstrument(CString& error);
    // The stored active configuration activated; its result. -1 with a text
    // without the handler. A failure with unloadOnFailure unloads the active
    // sequence.
    static int RestoreActiveConfig(CString& error, bool unloadOnFailure);
    static int LoadActiveSeq();
    static int LoadActiveMethod();
    // The method service's answer whether the default method exists.
    static int CheckForDefaultSSTMethod();
    static int CheckForDefaultCleanUpMethod();
    // Creates the controller: 0, or -1 when it cannot be created.
    static int InitializeStateMachine();
    // Starts the controller's power-up thread; its result.
    static int InitializeStateMachine(CString& error);
    // After a configuration was activated: Power Up, when the device's
    // start found no chamber to run it in (a run could not proceed without
    // it); a failure is written to the run log.
    static void PowerUpAfterActivation();
    // Release the core's singletons and the record services; 0.
    static int CoreCleanup();
    static int ServiceCleanup();

    // --- Run control (the active user acts) ---

    // A paused run is resumed, else the run is paused (`pause` goes to the
    // controller).
    static int PauseRun(bool pause, CString& error);
    // -1 with a text without a controller.
    static int AbortRun(CString& error);
    static int AbortRun(CString& reason, CString& error);
    // 0 while a run is going on or paused, else -1.
    static int IsSMRunning(CString user, CString& error);
    static int ShutdownDevice(CString user, CString& error);
    static bool IsDeviceShuttingDown();
    // Leaving and entering gas-saver mode through the controller (an empty
    // user acts as "AnalyzerEngine"); -1 with an empty text without one.
    static int SMStartup(CString user, bool flag, CString& error);
    static int SMShutdown(CString user, bool flag, CString& error);
    // -1 on time-out.
    static int WaitTillStateMachineStopped(CString user, DWORD timeoutMs, CString& error);
    static RunTerminationStatus LastRunTerminationStatus();
    // Clears the system errors, switches all output relays off (its result;
    // audited when it succeeded), clears the EPC/EFC error and heater status
    // masks, the status messages and the syringe pump's alarm.
    static int ResetAlarms(CString user, CString& error);
    static int StartWaterBlanks(int firstCount, int secondCount, CString& error);
    static int ReleaseSM(CString& error);

    // --- Logging ---

    // Stores the entry, dated now, under the active user; -1 with a text
    // without the instrument-log service.
    static int AddInstrumentLog(CTOCInstrumentLogStruct& entry, CString& error);
    // As the two-argument form, folding a failure into `result`.
    static void ResetActivityToController(int activity, CString& error, int& result);

    // --- Active sequence, method and configuration ---

    // Refused (-1) while a run is active; audited when created.
    static int CreateActiveSeq(CString name, CTOCActiveSequence* sequence, CString& error);
    static int UpdateActiveSeq(const OwnedList<CTOCActiveSequenceRow>* rows, CTOCActiveSequence* sequence,
                               SmplPriority priority, CString& error);
    static int RemoveAndUpdateActiveSeq(OwnedList<CTOCActiveSequenceRow>* rows, CTOCActiveSequence* sequence,
                                        CString& error);
    static int UnloadActiveSeq(CString user, CString& error);
    static int GetActiveSeq(CTOCActiveSequence* sequence);
    // Selector "", "SM1" or "SM2"; the stored active method when the run's
    // copy has no calibration records or is the clean-up method.
    static int GetActiveMethod(CString user, CString selector, TOCMethodStruct* method, CString& error);
    // With markUsed, methods of standard rows of the stored active sequence
    // get use state 2 (a calibrated one stays 1).
    static int FindAllMethodKeyInfo(CString user, CMethodService::MethodKeyInfoList& list,
                                    FindMethodKeyInfoMode mode, CString& error, int markUsed);
    static int CreateActiveConfig(CString name, CString user, CString reason, CString& error);
    // 1 when a row of the loaded active sequence names the method in any of
    // its three columns (any case).
    static int IsMethodExistsInActiveSeq(CString name);

    // --- Stored configurations, sequences, methods, sample IDs ---

    static int CreateConfig(CString user, TOCConfigStruct* config, CString reason, CString& error);
    static int FindConfigByName(CString name, TOCConfigStruct* config, CString& error);
    // The active configuration is changed only when idle and when the new
    // record suits the hardware; it is activated at once, and when that
    // fails the previous record is stored back and the error returned.
    static int UpdateConfig(CString user, CString name, TOCConfigStruct* config, CString reason, CString& error);
    // The active configuration (any case) is refused.
    static int DeleteConfig(CString user, CString name, CString reason, CString& error);
    static int CreateSequence(CString user, CTOCSequence* sequence, CString reason, CString& error);
    static int UpdateSequence(CString user, CTOCSequence* sequence, CString reason, CString& error);
    static int DeleteSequence(CString user, CString name, CString reason, CString& error);
    static int FindSequenceByName(CString user, CString name, CTOCSequence* sequence, CString& unused,
                                  CString& error);
    static int CreateMethodAndGet(CString user, TOCMethodStruct* method, CString& error);
    static int UpdateMethodAndGet(CString user, CString name, TOCMethodStruct* method, CString& error);
    static int SetMethodCalibVerAndGet(CString user, CString name, TOCMethodStruct* method, int minorRelease,
                                       CString& reason, int mode, CString& error);
    static int DeleteMethod(CString user, CString name, CString& error);
    static int UpdateSampleID(CString user, CTOCSampleID* table, CString reason, CString& error);

    // --- Users, groups and the audit policy ---

    static int CreateUser(CString user, CTOCLocalUser* record, CString& error);
    static int UpdateUser(CString user, CString name, CTOCLocalUser* record, CString& error);
    static int DeleteUser(CString user, CString name, CString& error);
    static int FindAllUsers(CTOCLocalUsersHeader* users, CString& error);
    static int FindAllLocalGroups(CTOCLocalGroupHeader* groups, CString& error);
    static int GetLocalUserGrpPermission(CString group, unsigned int& permissions, CString& error);
    static int ValidateLocalUser(CString name, CString password, unsigned int& permissions, CString& error);
    static int ValidateGlobalUser(CString name, CString password, unsigned int& permissions, CString& error);
    static int SetActiveAuditPolicy(CString user, CString name, CString& error);
    static int GetActiveAuditPolicy(CString user, CString& name, CString& error);

    // --- Results of the sample being analysed ---

    // The replicate details and, when they could be copied, the sample's
    // analysis mode.
    static int GetSampleRepl(CTOCSmplReplDetails* details, AnalysisMode& mode, CString& error);
    static int GetPulseResultsData(CRingdownPulseResultsData* data, CString& error);
    static int GetSniffResultsData(CRingdownSniffResultsData* data, CString& error);

    // --- Logs, counters, reminders, raw signals, system, network, LIMS ---

    static int GetLogData(int logId, CTOCRunLogService::RunLogList& list, CString& error);
    static int GetAuditLogData(int logId, CTOCAuditLogService::AuditLogList& list, CString& error);
    // Empties the audit log and leaves one entry naming who did.
    static int ClearAuditLog();
    static int GetInstrumentLogList(CTOCInstrumentLogService::InstrumentLogList& list, InstLogType type,
                                    COleDateTime& from, COleDateTime& to, CString& error);
    // Deletes one instrument log; audited under the active user.
    static int ClearInstrumentLog(InstLogType type, CString& error);
    static int UpdateInstrumentLogSetting(CString user, CTOCInstrumentLogSetting* setting, CString& error);
    static int GetInstrumentLogSetting(CString user, CTOCInstrumentLogSetting* setting, CString& error);
    static int GetCounterDataInfo(CString user, CTOCCounterData* data, CString& error);
    static int ResetCountersVal(CString user, CList<int, int>* counters, CString& error);
    // 0 without the reminders service.
    static int CheckForCalibReminder(CString& text);
    static int CheckForRgntReminders(CString& text);
    static int UpdateRgnt(CString& error);
    // Loads the named file through the raw-signal service (which refuses
    // unsafe names); nitrogen words are converted for display after a
    // successful load.
    static int GetRawSignalDataBuffer(CString user, TOCRawSignalDataType type, CString fileName,
                                      CTOCRawSignalDataBuffer* buffer, CString& error);
    static int GetNetworkSettings(CNetworkSettings* settings, CString& error);
    // -2 with a text appended when a requested port is one the host programs
    // use, 0, or the two ports are equal.
    static int UpdateNetworkSettings(CNetworkSettings* settings, CString& error);
    // The stored information with the version texts the core knows.
    static int GetSystemInfo(CTOCSystemInfo* info, CString& error);
    static int UpdateSystemInfo(CTOCSystemInfo* info, CString& error);
    // The import folder, the share's user and the names of its import files
    // from the LIMS import service; the share password always comes back
    // empty. -1 with a text without the service.
    static int GetAllLIMSImportFileNames(CString user, CString& path, CString& shareUser, CString& sharePassword,
                                         CStringArray& names, CString& error);
    // One new row per line of the named import file (a bare name, which the
    // service checks: -23 refused, -15 missing); the caller owns the rows.
    // -1 with a text without the service.
    static int GetSeqenceRowFromLIMSFile(CString user, CString fileName, OwnedList<CTOCSequenceRow>& rows,
                                         CString& error);

    // Hands the text to the device debug log writer; returns its result (0
    // when no writer is installed).
    static int WriteToDebugFile(CString text);

    // Adds a run-log entry under the active user (clearing the log first
    // when asked) and publishes the change; 0 also without the run-log
    // service. The observer, when set, sees every entry (for tests).
    static int AddLog(CString text, RunLogType type, int clearFirst);
    using RunLogService = std::function<void(const CString& text, RunLogType type)>;
    static void SetRunLogService(RunLogService service);
    // Empties the run log, publishes the change, waits 3 s for the panel to
    // reload, and audits; the service's result on failure.
    static int ClearLog();

    // Adds one to an instrument counter (0 instrument initialisations, 3 runs
    // started, 5 user pauses, 6 automatic aborts, 7 manual aborts) through
    // the counter service. Without it, or when it fails: a failure entry in
    // the run log and -1 (or the service's result). A service given to
    // SetCounterService replaces the device's own (tests count without the
    // records); an empty one hands counting back.
    static int IncrementCounter(int counter, CString text);
    using CounterService = std::function<int(int counter, const CString& text)>;
    static void SetCounterService(CounterService service);

    // Sets the activity's bit in the activity controller and publishes the
    // mask in the status record: 0, or -1 with the refusal text (mask left
    // as it was) when a running activity blocks it.
    static int SetActivityToController(int activity, CString& error);
    // Clears the bit in both places; 0.
    static int ResetActivityToController(int activity, CString& error);

    // Writes the exception file of a thread that caught an exception; with
    // raise 1 also raises extended system error 0x8002 with the message and
    // the location. Returns 0.
    static int LogExceptionFileGenerate(CString location, CString namePrefix, int raise, UINT messageId,
                                        UINT unused);

    // Programs the automatic start-up and shut-down from the automatic
    // start-up settings (a run-log entry when they cannot be read); 0.
    static int ScheduleStartupShutdown(CString& error);
    // Stops the automatic start-up scheduler's threads; 0.
    static int StopAutoStartScheduler(CString& error);

    // Creates the result header of a new run and copies it out.
    static int SetResultHeader(CString& error);
    static int GetResultHeader(CTOCResultHeader& header, CString& error);
    // The CO2 detector's linearisation as the INI's "LinearizationModeSelected"
    // gives it (modes 0, 1, 2; -2 for any other, only the option set); the
    // breakpoint the mode derives goes into the snapshot's detector page.
    static int GetLinearizationInfo(CTOCLinearizationInfo& info, CString& error);
    // The tray type (and stirring flag) of the active rotary or XYZ
    // autosampler; other devices leave the details as they are. 0.
    static int GetResultOtherDetails(CTOCResultOtherDetails* details);

    // Deletes the run-started marker file: 1 when one was deleted, else 0.
    static int ResetRunStartedFlag();
    // -1 when the marker file exists (the last run did not end normally).
    static int GetLastRunTerminationStatus();

    // Data transfer to the RSX PC is enabled.
    static inline std::atomic<bool> m_bIsDTSEnabled{false};
    // Tick count in ms taken when the device started; the detector readers
    // make their first read 10 s after it.
    static inline std::atomic<DWORD> m_dwDeviceStartTick{0};

    // The user of the request being served, stamped on logs, audit entries
    // and stored records; the device's built-in user until one is set.
    static CString GetActiveUserID();
    static void SetActiveUserID(CString user);

    // Copies the serial settings of the snapshot's printer page into the
    // device settings (the line delay stays). Returns 0.
    static int UpdatePrinterSettings();

    // --- Instrument commands of the run context: configuration activation,
    // the status poll, the pre-run and readiness checks ---

    // Copies the active configuration (its defaults before the first
    // activation); 0.
    static int GetActiveConfig(TOCConfigStruct& config);
    static int GetActiveConfig(TOCConfigStruct* config);
    // The main board's cached valve register of bank 'A'/'a' or 'B'/'b' (no
    // bus transfer); other letters leave the mask unchanged. 0.
    static int GetAllValve(char bank, int& mask);
    // The last CO2 or nitrogen detector signal of the status record; 0.
    static int GetCO2Signal(unsigned short& value, CString& error);
    static int GetNitrogenSignal(unsigned short& value, CString& error);
    // EPC pressure (psi) and EFC flow read from the main board in one
    // request; negative (values untouched) on failure.
    static int GetEPCAndEFCCurrentValue(float& epc, float& efc);
    static int GetEPCPressureCurrentValue(float& psi);
    static int GetEPCPressureSetPoint(float& psi);
    static int SetEPCPressureSetPoint(float psi);
    static int SetEFCFlowRateSetPoint(float flow);
    // The heater temperatures; negative on failure, the record untouched.
    static int GetTemperatures(CTOCHeaterTemp& temps, CString& error);
    static int SetSpeakerOFF();
    // Suspends the system; negative with the reason on failure.
    static int Shutdown(CString& error);
    // Starts a run as the active user, with the pre-run checks first when
    // withChecks is 1; -1001 (or the checks' own code) when they refuse.
    static int StartRun(CString& error, int withChecks);
    // Copies the snapshot's block of the type into `record`, which must be of
    // the block's class: 0; -1 with the reason for a type without a block or
    // a record of another class.
    static int GetUnnamedConfigStruct(CObject* record, UnnamedConfigType type, CString& error);
    // Opens (1) or closes (other values) a maintenance-data polling request.
    static int StartStopMaintDataPolling(int request, CString& error);
    // Opens the CRDS analyser's link on the secondary serial port (taking the
    // port from the printer) when the active configuration uses the analyser
    // or force is 1; closes it again.
    static int InitializeCRDSInstrument(CString& error, int force);
    static int DeInitializeCRDSInstrument(CString& error);

    // --- Configuration pages ---

    // Reads the stored page of the type (its settings file, not the
    // snapshot) into `record`, which must be of the page's class (types 2 and
    // 21: the list of all syringe pumps). 0; the service's negative result
    // and text; -1 "Bad Data" for a null record or one of another class.
    // Types without a page (15 to 18, above 34) leave the record and give 0.
    static int GetStoredUnnamedConfigStruct(CObject* record, UnnamedConfigType type, CString& error);
    // Stores the page, applies what must take effect at once, writes the
    // audit entry of the change (comment `reason`) and refreshes the
    // snapshot from the stored pages: the refresh's result, or the first
    // failure with its text.
    static int UpdateUnnamedConfigStruct(CObject* record, UnnamedConfigType type, CString reason,
                                         CString& error);
    // The audit text of a page change: the page line, and at level 2 and
    // above one line per setting that differs from the snapshot.
    static CString GetUnnamedCnfgLogText(int level, CString reason, CObject* record, UnnamedConfigType type);
    static CString GetUnnamedCnfgLogDesc(CObject* record, UnnamedConfigType type);
    // "%duL" of the size with microlitre display, else "%fmL".
    static CString GetSyringePumpSizeText(SyringeSize size);

    // Pushes the stored data-transfer page into the uplink's configuration:
    // the read's result.
    static int UpdateDTSConfigSettings(CString user, CString& error);
    // Stores the data-transfer page of the request (comment: argument 5),
    // pushes it to the uplink and makes the sender reconnect.
    static int UpdateDTSConfiguration(CTOCRequestPacket& request, CTOCResponsePacket& response);
    static int SetDeviceInstrumentID(CString user, CString instrumentId, CString& error);
    static int GetDeviceInstrumentID(CString user, CString& instrumentId, CString& error);
    // Raises (clears) the system error of transfer files moved to the bad
    // folder; 0.
    static int HandleDTSMoveToBadFolderErrors(CString runLogText, CString statusText, RunLogType type);
    static int ResetDTSMoveToBadFolderErrors();
    static int ResetDTSFile(CString user, CString& error);
    // The carrier flow the EFC settles to at the given EPC pressure; the
    // controllers' set points and bank B's disable outputs are put back.
    static int GetBaseFlowRate(float pressure, float& flow, CString& error);
    // The audit entry of a change of the device clock, written whatever the
    // policy.
    static int UpdateAuditLogForConfigDateTime(CString ignored, CString from, CString to, CString& error);

    // --- Maintenance: main board and external I/O ---

    // The maintenance audit entry (bit 0x400000) of an action that succeeded
    // (result 0 or more); as AuditCommand.
    static int AuditMaintenance(int result, const CString& text);
    // The driver's result; the change is audited only when it succeeded.
    static int SetValve(TCHAR bank, unsigned long valve, bool open);
    static int SetHeater(int heater, bool on);
    static int GetHeater(int heater, bool& on);
    // Clears the heater status masks, then sets the set points; audited when
    // they were set.
    static int SetTemperatures(CTOCHeaterTemp& temps, CString& error);
    static int GetSetPointsForTemperatures(CTOCHeaterTemp& temps, CString& error);
    static int GetEFCFlowRateSetPoint(float& flow);
    static int GetEFCFlowRateCurrentValue(float& flow);
    // Relays: 0 off, other on, -1 unchanged.
    static int SetRelay(int builtIn1, int builtIn2, int relay1, int relay2, int relay3, int relay4,
                        bool onlyIfEnabled, CString& error);
    static int GetExternalIORelayMask(unsigned short& mask, CString& error);
    // Line 1 to 4, percent 0 to 100; -1 with "Bad Data" outside.
    static int SetAnalogOutPcnt(int line, int percent, CString& error);
    static int GetAnalogOutPcnt(int line, int& percent, CString& error);
    static int SetAtLineValveStatus(unsigned short mask, CString& error);
    static int GetAtLineValveStatus(unsigned short& mask, CString& error);
    // Writes the solids settings page (a CTOCCnfgSolids) to the module when
    // the active configuration uses it: 0 also without the module; -1 with a
    // text when the module does not answer, is not in use or the record is
    // of another class.
    static int UpdateHardwareRegister(const CObject* settings, CString& error);
    // One of the solids module's seven outputs (0 to 6).
    static int SetMaintValvePumpState(int output, int state, CString& error);
    // -1 with a text when the carrier gas pressure is below the INI minimum.
    static int CheckGasPressureForMaintSyringePump(CString& error);

    // --- Maintenance: syringe pump, primes, drain and rinse ---

    static int InitializeSyringePump(CString& error);
    // -2 (the position still handed back) for a position outside 0..48000.
    static int GetSyringePumpPosition(int& position, CString& error);
    static int GetSyringeValvePosition(int& port, CString& error);
    // Port 1 to 8; built, sent under the syringe command lock.
    static int SetSyringeValvePosition(int port, bool clockwise, CString& error);
    static int SetMaintSyringePumpPosition(int position, CString& error);
    // 0 acid, 1 persulfate, 3 syringe, 4 sample, 5 all; others refused with
    // a text.
    static int PerformManualPrime(int kind, CString& error);
    static int PerformManualPrimeAll(CString& error);
    // Starts the drain of chamber 1, 2 or 3 (both) and estimates it (at least
    // 15 s); activity 40 is released when the drain thread ends or on stop.
    static int ManualDrain(int chamber, CString user, int& estimatedMs, CString& error);
    static int StopDrain(int chamber, CString user, CString& error);
    // Starts the rinse of chamber 1 or 2 and estimates it; when no rinse
    // thread starts, the rinse status and activity 45 are released here.
    static int ManualRinse(int chamber, CString user, int& estimatedMs, CString& error);

    // --- Maintenance: diagnostics (forwarded to the maintenance handlers) ---

    static int PerformSelfTest(CString user, CString& error);
    static int AbortSelfTest(CString user, CString& error);
    // A null record is bad data.
    static int GetCurSelfTestResults(CString user, CTOCSelfTest* results, CString& error);
    static int GetLastSelfTestResults(CString user, CTOCSelfTest* results, CString& error);
    static int PrintSelfTestResults(CString user, CString& error);
    static int PerformLeakTest(CString user, int state, int first, int second, int third, CString& error);
    static int ExecuteEPCCalibrationStep(CString user, int step, CString& error, int value, float first,
                                         float second);
    static int ResetEPCDefaults(CString user, CString& error);
    static int GetEPCCalibCurrentState(int& step, CString& error);
    static int GetEPCCalibLastError(CString& lastError, CString& error);
    static int ExecuteEFCCalibrationStep(CString user, int step, int carrierGasMode, CString& error, int value,
                                         float first, float second);
    static int ResetEFCDefaults(CString user, int carrierGasMode, CString& error);
    static int GetEFCCalibCurrentState(int& step, CString& error);
    static int GetEFCCalibLastError(CString& lastError, CString& error);

    // --- Maintenance: sample-introduction devices and detector module ---

    // The maintenance audit entry of string `textId`, with a debug line.
    static int UpdateAuditLogForRotaryXYZAutoSamplerMaint(UINT textId);
    static int UpdateAuditLogForMaint(const CString& text);
    static int GetVersionXYZAs(CString& version, CString& error);
    static int InitializeXYZSampler(CString user, CString& error);
    static int MoveToVialXYAs(int vial, CString& error);
    static int MoveToVialXYAs(int vial, int depth, CString& error);
    static int MoveToNeedleDepthXYAs(int depth, CString& error);
    static int RunWashPumpXYAs(int on, CString& error);
    static int MoveToWashVialXYAs(CString& error);
    static int GetFirmwareVersionRotaryAs(int& major, int& minor, CString& error);
    // The operation's user and requester are the session's (filled by the
    // dispatcher).
    static int PerformRotaryMaint(RotaryMaintInfoStruct operation, CString& error);
    static int GetRotaryMaintLastError(CString& lastError, CString client);
    static int StartRotaryStatusPolling(int start, CString client, CString& error);
    static int SetSampleStirringInAS(int on, CString& error);
    static int GetSolidsFirmVer(CString& version, CString& error);
    static int SetSolidsHWPurgeBagConfig(int fillSeconds, int squeezeSeconds, int cycles, CString& error);
    static int SetSolidsHWTempareture(int temperature, int unused, CString& error);
    static int SetMaintSolidsModuleLoaderPosition(int command, CString& error);
    // Starts the macro's thread and answers at once; activity 46 is released
    // on every path, the macro's error goes to the status record.
    static int SolidsRunMacro(int macro, CString& error);
    static UINT ThreadProcSolidsRunMacro(int macro);
    static int GetSkateOkapiDetectorFirmwareVer(CString& version, CString& error);
    static int SetMaintSkateOkapiDetectorValveState(int valve, int state, CString& error);
    static int SkateOkapiDetectorRunMacro(int macro, CString& error);
    static int IsSkateOrOkapiDetectorConnected(CString& error);

    // --- Maintenance: CRDS analyser and Solids-EFC module ---

    // Only the analyser's request kinds with their argument counts and
    // short printable arguments reach the analyser.
    static int RingdownCRDCommandResponse(RINGDOWN_COMMAND_REQUEST request,
                                          const CList<CString, const CString&>& arguments, CString& response,
                                          CString& error);
    static int SetRingdownCRDSMacros(int macro, CString& error);
    static int SetRingdownEFCSplitNFlowrate(float split, float flowRate, CString& error);
    static int SetRingdownValve(CString valve, CString state, CString& error);
    static int SetRingdownEFCVSOCtrl(CString unused, CString state, CString& error);

    // --- Context printing ---

    // Prints the record of `dataType` (a payload type code) on the serial
    // report printer: the printer's result, -3 with CRDS sample introduction
    // or without the record, -2 for a type without a printer.
    static int PerformContextPrinting(int dataType, CString name, TOCOxidationMode mode, VolUnits volUnits,
                                      ConcUnits concUnits, CString user, CString instrument, CString& error,
                                      CObject* payload);

    // --- Data-file copy and removal ---

    // Start a copy to the storage card or a removal of the categories (44
    // to 52) on a worker that reports through the status record: 0 started,
    // 1 refused (a run under way: empty text; a start that failed: its
    // text), -1 "Bad Data" for a missing list or another category.
    static int CopySelectedFiles(CString user, CList<int, int>* categories, CString& error);
    static int RemoveSelectedFiles(CString user, CList<int, int>* categories, CString& error);
    static int ResetCopyRemoveProgressStatus(CString user, CString& error);
};
