#pragma once

// The facade of the instrument core's commands. So far the debug trace, the
// run log, the instrument counters, the activity controller entries, the
// thread exception files, the automatic start-up scheduler calls, the result
// header of a run and the run-started marker.
#include <atomic>
#include <functional>

#include "platform/core/cstring.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/run_log.h"

class CObject;
class CTOCHeaterTemp;
class CTOCLinearizationInfo;
class CTOCResultHeader;
class CTOCResultOtherDetails;
class TOCConfigStruct;
enum UnnamedConfigType : int;

class CCoreInterface {
public:
    // Hands the text to the device debug log writer; returns its result (0
    // when no writer is installed).
    static int WriteToDebugFile(CString text);

    // Adds a run-log entry through the installed run-log service; returns 0,
    // also when no service is installed.
    static int AddLog(CString text, RunLogType type, int clearFirst);
    using RunLogService = std::function<void(const CString& text, RunLogType type)>;
    static void SetRunLogService(RunLogService service);
    // Empties the run log through the installed service (nothing without one).
    static int ClearLog();
    using ClearLogService = std::function<void()>;
    static void SetClearLogService(ClearLogService service);

    // Adds one to an instrument counter (0 instrument initialisations, 3 runs
    // started, 5 user pauses, 6 automatic aborts, 7 manual aborts) through
    // the installed counter service; 0 without one.
    static int IncrementCounter(int counter, CString text);
    using CounterService = std::function<int(int counter, const CString& text)>;
    static void SetCounterService(CounterService service);

    // Sets the activity's bit in the activity controller and in the status
    // record's ongoing-activity mask: 0, or non-zero with the refusal text
    // when a running activity blocks it.
    static int SetActivityToController(int activity, CString& error);
    // Clears the bit in both places; 0.
    static int ResetActivityToController(int activity, CString& error);

    // Writes the exception file of a thread that caught an exception; with
    // raise 1 also raises extended system error 0x8002 with the two texts.
    // Returns 0.
    static int LogExceptionFileGenerate(CString threadName, CString fileBaseName, int raise, UINT textId1,
                                        UINT textId2);

    // Programs the automatic start-up and shut-down from the automatic
    // start-up settings; negative when they cannot be read.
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
};
