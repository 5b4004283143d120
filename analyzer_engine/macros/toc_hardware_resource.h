#pragma once

// The library of timed hardware procedures (macros) of the core and the
// run-context accessors that states, drivers and the command interface
// share. Every member is static.
//
// What every syringe macro follows (the frame helpers below):
// - a BEGINS line in the debug log on entry and an ENDS line on a normal
//   exit; a macro stopped by the system abort flag returns 0, sends nothing
//   further and writes no ENDS line;
// - a refusal before any hardware step puts a text into the error argument
//   and returns -1; a hardware failure becomes a system error (bit 0x2000
//   for the syringe) and a negative result;
// - each syringe command is built, sent and estimated while one
//   SyringeCommand holds the command builder's lock, and the macro then
//   waits for the pump outside it (SendAndWait);
// - a macro reads the syringe settings once, as one consistent copy
//   (GetSyringeSettings), so that a reload on another thread is never seen
//   half done.
#include <atomic>
#include <cstddef>
#include <functional>

#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "platform/os/event.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/crds_commands.h"
#include "shared_types/records/crds_results.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/method_enums.h"
#include "shared_types/status/status_enums.h"

class CObject;
class CStateMachine1;
class CTOCActiveSequence;
class CTOCActiveSequenceRow;
class CTOCCnfgSolids;
class CTOCCnfgSyringePump;
class CTOCResultHeader;
class CTOCSmplReplDetails;
class CTOCSmplResultsHeader;
class CTOCStatusStruct;
class TOCConfigStruct;
class TOCMethodStruct;

class CTOCHardwareResource {
public:
    // ------------------------------------------------------------------
    // Frame: constants, syringe settings, conversions and shared waits.

    // Syringe valve ports.
    static constexpr int kPortSparge = 1;
    static constexpr int kPortChamber1 = 2;
    static constexpr int kPortChamber2 = 3;
    static constexpr int kPortPersulfate = 4;
    static constexpr int kPortAcid = 5;
    static constexpr int kPortSample = 6;
    static constexpr int kPortWaste = 7;
    static constexpr int kPortRinse = 8;
    // Plunger steps of a full stroke.
    static constexpr int kFullStrokeSteps = 48000;
    // System error bits of the first mask that the macros raise.
    static constexpr DWORD kSyringeErrorBit = 0x2000;
    static constexpr DWORD kValveBankBErrorBit = 0x800000;
    static constexpr DWORD kPressureReadErrorBit = 0x40000;
    // Texts of a failed syringe send and of a pump that stayed busy.
    static constexpr UINT kSendFailedLogText = 2774;
    static constexpr UINT kSendFailedStatusText = 1805;
    static constexpr UINT kTimedOutLogText = 2405;
    static constexpr UINT kTimedOutStatusText = 1836;
    // The text of a macro that finds no syringe pump object.
    static constexpr UINT kNoSyringeText = 248;

    // One consistent copy of the syringe settings that UpdateSyringeConfigs
    // loads (values before the first load: 0, delay 1000 ms, constant 192).
    struct SyringeSettings {
        float fStepsPerMicroliter = 0.0f; // 48000 / syringe size; 0 for size 0
        int nSampleAspirateSpeedPct = 0;
        int nSampleDispenseSpeedPct = 0;
        int nWasteDispenseSpeedPct = 0;
        int nReagentRinseAspirateSpeedPct = 0;
        int nAcidPrimeVolume = 0;       // uL
        int nPersulfatePrimeVolume = 0; // uL
        int nSyringeFlushVolume = 0;    // uL
        int nSyringeDelayMs = 1000;
        int nBubbleStepsConstant = 192; // bubble steps of a 25000 uL syringe
    };

    // Copies the active syringe's pump record and the pump header from the
    // unnamed configuration snapshot: 0, or -1 (nothing changed) when either
    // is missing.
    static int UpdateSyringeConfigs();
    static SyringeSettings GetSyringeSettings();
    // Back to the values before the first load (core clean-up and tests).
    static void ForgetSyringeConfigs();
    // The whole pump record as last loaded.
    static void GetSyringeConfig(CTOCCnfgSyringePump& settings);

    // uL to pump steps: truncate(float(uL) x steps per uL) in single
    // precision. -1 (steps 0) for a volume that is not finite, is negative
    // or needs more than a full stroke; the check comes before any
    // conversion to an integer.
    static int MicrolitresToSteps(double microlitres, const SyringeSettings& settings, UINT& steps);
    static int MicrolitresToSteps(double microlitres, UINT& steps);

    // Free capacity in uL from the plunger position; -1 when there is no
    // pump or the position cannot be read.
    static int GetSyringeFreeVolume();
    // The air bubble in pump steps: the constant's steps of a 25000 uL
    // syringe scaled to the active size. -1 (steps 0) without a size.
    static int GetAirBubbleSteps(UINT& steps);
    // The same bubble in uL, rounded to the nearest uL (100 with the
    // constant 192 on every size); -1 without a size or before the first
    // load.
    static int GetAirBubbleVolume();

    // Polls the pump once a second: 0 ready or stopped by the system abort
    // flag; -1 when the time (0: 300000 ms) has run out, tested before the
    // abort flag, or without a pump object.
    static int WaitTillSyringeReady(DWORD milliseconds, CString text);
    // Sleeps ms in steps of at least 50 ms while the abort flag is clear;
    // always 0.
    static int SleepUnlessAborted(DWORD ms, DWORD step);

    // The run's abort bytes (read only here).
    static bool IsSystemAbort();
    static bool IsAbortInProgress();

    // Debug-log lines: any text, and the BEGINS/ENDS markers
    // "<family> - <name> - <word>\n", e.g. family "\n\tSYRINGE MACRO".
    static void WriteDebugLine(const CString& text);
    static void WriteMacroMarker(LPCTSTR family, LPCTSTR name, LPCTSTR word);
    static void WriteSyringeMacroBegins(LPCTSTR name);
    static void WriteSyringeMacroEnds(LPCTSTR name);

    // The device text of an id.
    static CString Text(UINT id);
    // A system error of the first mask with run-log type -1.
    static int RaiseMacroSystemError(const CString& runLogText, const CString& statusText, DWORD bit);
    static void ClearMacroSystemError(DWORD bit);

    // The valve's current port; 7 when the query fails, whose text then
    // goes into `error`.
    static int GetCurrentValvePort(CString& error);

    // One syringe command being built. It holds the command builder's lock
    // from its first step until Send has taken the estimate; building again
    // after a send takes the lock anew and starts from an empty command.
    // The destructor clears what was not sent.
    class SyringeCommand {
    public:
        SyringeCommand();
        ~SyringeCommand();
        SyringeCommand(const SyringeCommand&) = delete;
        SyringeCommand& operator=(const SyringeCommand&) = delete;

        // Valve to `port` in a fixed direction (never left out).
        SyringeCommand& Valve(int port, int rotation);
        // Valve to `port` from `currentPort` by the rotation table; left
        // out when the valve is already there.
        SyringeCommand& ValveFrom(int currentPort, int port);
        SyringeCommand& Speed(int percent);
        SyringeCommand& Aspirate(UINT steps);
        SyringeCommand& Dispense(UINT steps);
        SyringeCommand& Empty();
        SyringeCommand& Delay(int ms);
        // Empties the command and keeps the lock.
        void Clear();
        // Finishes it with the execute mark, sends it, takes the estimate and
        // clears it, in this order, then releases the lock: the send's result
        // (-1 without a pump object).
        int Send(DWORD& estimate);

    private:
        void Hold();
        CSingleLock m_lock;
    };

    // The send-and-wait step. Sends the command; when `testAbortAfterSend`
    // and the abort flag is set, sets `aborted` and returns 0 (the caller
    // returns 0 without its ENDS line). A failed send raises bit 0x2000
    // (2774 with `sendStatusText`) and returns the send's result; otherwise
    // clears the bit and waits for the estimate; a time-out raises bit
    // 0x2000 (2405 with 1836) and returns -1. With `errorCopy` the run-log
    // text of a failure is also put there.
    static int SendAndWait(SyringeCommand& command, UINT sendStatusText, bool testAbortAfterSend, bool& aborted,
                           CString* errorCopy = nullptr);
    // The part of it after the send.
    static int CompleteSyringeCommand(int sendResult, DWORD estimate, UINT sendStatusText, CString* errorCopy);

    // The next stroke of a loop that moves `total` uL of which `done` are
    // moved: the rest when it fits the free volume, else the free volume. -1
    // (bit 0x2000, text 2774) when the plunger cannot be read or the stroke
    // would be under 1 uL while volume remains, save the first stroke of a
    // command that starts by emptying the syringe (`emptiesFirst`).
    static int NextStrokeVolume(int total, int done, bool emptiesFirst, int& volume);

    // Runs a macro thread's body; an exception writes the thread exception
    // file "\<fileBase>-YYYYMMDDhhmmss.txt" naming `procName` and nothing
    // else, and the thread goes on normally.
    static void RunGuarded(LPCTSTR procName, LPCTSTR fileBase, const std::function<void()>& body);

    // Which chambers hold persulfate since their last acid-chased drain: 0
    // none, 1 chamber 1, 2 chamber 2, 3 both.
    static inline std::atomic<int> ms_nPersulfateInjectedChambers{0};
    // The share of the row's sample in what the first replicate of an
    // internally sparged combustion NPOC row put into chamber 1 (its acid
    // makes up the rest): every replicate of the row is reclaimed from it,
    // on either state machine.
    static inline std::atomic<double> ms_dChamber1SampleShare{1.0};
    // Marks the chamber of port 2 or 3 as holding persulfate (0 becomes the
    // chamber, the other chamber becomes 3; other values and ports stay).
    static void AddPersulfateChamber(int port);

    // ------------------------------------------------------------------
    // Run-context accessors and instrument information.

    // The current local time as "[hh:mm:ss]", the lead of many trace lines;
    // WriteTimeStamp copies it into a buffer of at least 11 characters.
    static CString GetTimeStampText();
    static void WriteTimeStamp(TCHAR* buffer, std::size_t size);

    static const TOCConfigStruct* GetActiveConfig();
    // syringeSizeActive of the active configuration (uL).
    static int GetActiveSyringeSize();
    // 1 rotary, 2 XYZ, 3 manual syringe, 4 sipper, 5 at-line, 6 solids; 0
    // without a configuration.
    static int GetActiveSampleIntroDevice();
    // The snapshot block of the active device's settings; null for device 0.
    static CObject* GetSampleIntroDeviceConfig();
    static CTOCActiveSequence* GetActiveSequence();
    // The live status record published on the life line.
    static CTOCStatusStruct* GetStatusStruct();
    // 1 wet chemistry, 2 combustion, 3 solids: the device settings' mode, or
    // the one SetOxidationMode chose for the process (0 goes back to the
    // device settings); 0 when neither knows it.
    static int GetOxidationMode();
    static void SetOxidationMode(int mode);
    // Wet chemistry with both chambers enabled in the active configuration.
    static bool IsDualChamberMode();
    // The heated-zones offset of heater 0, 1, 2 or 4; 0 otherwise.
    static short GetHeaterOffsetTemp(int heater);
    // The core's own user, under which it pauses and aborts runs by itself.
    static void GetCoreUserID(CString& user);
    static CString GetCoreUserID();

    // Derives the machine's analysis-mode code and clean-up flag from its
    // sequence row: 0, or -1 without run parameters or row, or for a row
    // mode without a code (code then unchanged).
    static int GetAnalysisModeCode(CStateMachine1* machine);
    // Reads the remote-stop inputs for the running machines; always 0.
    static int CheckExternalRunInputs();
    // Holds the machine with the text of `textId` until the operator goes
    // on: the internal pause's result.
    static int PauseRunWithMessage(StateMachineID machine, UINT textId);

    // Revisions and version texts of the boards, read by
    // RetrieveFirmwareVersions (the setter stands in for that read).
    static int RetrieveFirmwareVersions(CString& error);
    static WORD GetEPCEFCRevision();
    static CString GetPICFirmwareVersion();
    static CString GetEPCEFCFirmwareVersion();
    static CString GetNDIRFirmwareVersion();
    static CString GetTNbFirmwareVersion();
    static CString GetCoreSoftwareVersion();
    static void SetFirmwareRevisions(WORD epcEfcRevision, CString picVersion);
    // The pump's version text; empty without a pump object.
    static CString GetSyringePumpFirmwareVersion();
    // 1 solid-state CO2 detector, 0 not, -1 no detector object, -2 the
    // status read failed (extended system error 0x2000).
    static int CheckSolidStateNDIRDetector(CString& error);

    // The syringe reserve in microlitres that the volume checks of a
    // sequence add to every draw: the air bubble; 0 without a size.
    static int GetMaxConfiguredSyringeVolume();
    // Waits until the syringe pump (when there is one) and the autosampler
    // report ready: 0 both (also after an abort); -1 the syringe, -2 the
    // autosampler, -3 neither within the time-out, with a text.
    static int ReadyAllPeripherals(DWORD timeoutMs, CString& error);
    // Stores an audit entry (item 1 run started, 2 run paused or resumed, 4
    // run aborted) with the instrument id in the audit trail: 0, or -1 when
    // the device settings or the audit trail are missing or the store fails.
    // An installed service takes the entries in place of the audit trail.
    static int WriteAuditLog(CString user, int item, CString description);
    using AuditLogService = std::function<int(const CString& user, int item, const CString& description)>;
    static void SetAuditLogService(AuditLogService service);
    // The time of preparing the machine's sample with the method: 0 with the
    // estimate in ms; -1 no method or a device without an estimate, -2 no
    // machine, -3 no run parameters.
    static int EstimateSamplePrepTime(int machine, const TOCMethodStruct* method, DWORD& ms);

    // The solids-module settings the macros keep a copy of.
    static void UpdateSolidsModuleConfigs();
    static void GetSolidsModuleConfig(CTOCCnfgSolids& settings);

    // ------------------------------------------------------------------
    // Basic syringe macros.

    // Empties the syringe to waste; abortable 0 runs it during an abort.
    static int ReadySyringe(CString& error, int abortable);
    static int ReadySyringeProc();
    static int ReadySyringeThreadProc(void* argument);
    // Adds rinse water to what the syringe holds.
    static int AspirateRinse(int microlitres, CString& error);
    // An air bubble drawn at the sample port, then emptied to waste.
    static int SampleDrawAirBubble(StateMachineID machine, CString& error);
    // An air bubble drawn at the sparge port with the sample sparge valve
    // open; the syringe keeps what it held.
    static int AspirateBubble(int abortable, CString& error);

    // ------------------------------------------------------------------
    // Reagent and additional-volume injection.

    static int InjectAcid(int port, int microlitres, CString& error);
    static int InjectPersulfate(int port, int microlitres, CString& error);
    static int AddAdditionalRinseVolToChamber(int chamber, int microlitres, CString& error);
    static int AspirateInjectAddlSmplVol(int sampleMicrolitres, int fromLoopPort, int port, CString& error,
                                         int rinseMicrolitres);
    static int AspirateInjectAddlAcidVol(int microlitres, int port, CString& error);

    // ------------------------------------------------------------------
    // Priming and line flushing.

    static int ReadyAndBackfillSyringe(int abortable, CString& error);
    static int SyringePrime(int unused, CString& error);
    static int SampleFlushWithWater(int microlitres, StateMachineID machine, CString& error);
    static int MiniPrime(CString& error);
    static int AcidPrimeSyringe(CString& error);
    static int PersulfatePrimeSyringe(CString& error);
    static int ClearSampleLine(StateMachineID machine, CString& error);
    static int SamplePrimeSyringe(StateMachineID machine, CString& error);
    // The manual prime of the command interface: 0 acid, 1 persulfate, 3
    // syringe, 4 sample; -1 for any other type.
    static int PerformManualPrime(int type, CString& error);

    // ------------------------------------------------------------------
    // Sample with reagents, sample and reagent aspiration, acid flushes.

    // Closed autosampler vials: 1 when the rotary or XYZ autosampler
    // settings say "Closed", else 0.
    static int IsClosedVial();
    // The EPC pressure that pushes on a closed vial: 0, or -1 when it cannot
    // be read or is not above 0 (bit 0x40000 raised with the error text).
    static int ReadClosedVialPressure(float& psi, CString& error);
    // Whether a closed vial of `microlitres` needs pressurising (1, above
    // "ClosedVialMinVolume") or not (0), and the time it needs under `psi`.
    static int GetClosedVialWaitMs(int microlitres, float psi, DWORD& ms);
    // The sample sparge valve on (1) or off (0), the other bank-B valves
    // unchanged: 0, or -1 with bit 0x800000 raised.
    static int SetClosedVialSparge(int on, CString& error);

    // The pump steps of a volume that a macro moves in one stroke; none for
    // a volume under 1 uL. -1 (a warning line naming the macro) for one
    // that does not fit a stroke, before anything moves.
    static int GetStrokeSteps(LPCTSTR macro, double microlitres, const SyringeSettings& settings, UINT& steps);

    // Marks the machine's wait as one a pause may take effect in
    // (ms_bPausableWait) for the object's life; nothing for other ids.
    class PausableWait {
    public:
        explicit PausableWait(StateMachineID machine);
        ~PausableWait();
        PausableWait(const PausableWait&) = delete;
        PausableWait& operator=(const PausableWait&) = delete;

    private:
        StateMachineID m_machine;
    };

    // A volume moved in strokes that fit the free syringe volume, each
    // behind its own air bubble (AspirateBubble): `build` appends one
    // stroke's steps for its volume in pump steps, the valve standing at
    // the sparge port.
    struct BubbleStrokes {
        int total = 0; // uL
        StateMachineID machine = SM_NONE; // whose pause points the loop offers
        bool pauseAfterBubble = false;
        bool pauseBeforeSend = false;
        bool stopOnSendFailure = false; // else a failed send raises and the loop goes on
        std::function<void(SyringeCommand& command, UINT steps)> build;
    };
    // True when all was moved, `result` then the first negative step result,
    // else the last (0 when nothing moved). False when the macro ends here
    // with `result`: 0 when the abort flag stopped it, -1 when a stroke
    // could not be sized (or sent, with stopOnSendFailure).
    static bool RunBubbleStrokes(const BubbleStrokes& strokes, CString& error, int& result);
    // A macro whose steps go on after a failure reports the first failure:
    // `result` takes `step` until it is negative.
    static void KeepFirstFailure(int& result, int step);

    static int AspirateSampleWithReagents(BYTE split, int sampleMicrolitres, int persulfateMicrolitres,
                                          int acidMicrolitres, int rinseMicrolitres, BYTE sampleFromRinsePort,
                                          BYTE acidFromPort4, CString& error, int vialMicrolitres = -1);
    static int AspirateAndInjectSampleWithReagents(CStateMachine1* machine, BYTE fromRinsePort,
                                                   int sampleMicrolitres, int acidMicrolitres, CString& error);
    static int InjectSampleWithReagents(BYTE delayed, int port, int sampleMicrolitres, int persulfateMicrolitres,
                                        int acidMicrolitres, int chaseMicrolitres, StateMachineID machine,
                                        CString& error, BYTE emptyAll);
    // The speed percentage of an injection of `microlitres` into the TC
    // furnace.
    static int GetTCTNbSmplInjSpeed(int microlitres);

    static int AspirateSample(int sampleMicrolitres, CString& error);
    static int AspirateSampleWithChase(int chaseMicrolitres, int sampleMicrolitres, CString& error);
    static int AspirateAcid(int acidMicrolitres, CString& error);
    // Persulfate between 100 uL and 50 uL of acid.
    static int AspiratePersulfate(int persulfateMicrolitres, CString& error);
    static int TCReclaimSampleWithChase(int sampleMicrolitres, int chaseMicrolitres, int primeMicrolitres,
                                        StateMachineID machine, CString& error);

    static int NeedleSleeveFlushWithAcid(StateMachineID machine, CString& error);
    static int SampleFlushWithAcid(int acidMicrolitres, StateMachineID machine, CString& error);

    // ------------------------------------------------------------------
    // Chamber drain, its threads and valve operations, chamber rinses.

    // Chamber numbers: 1, 2 (the TC furnace path in combustion), 3 both.
    static constexpr int kBothChambers = 3;
    static constexpr DWORD kValveBankAErrorBit = 0x1;

    // What a drain or manual-rinse thread is handed; the thread owns it.
    struct ChamberDrainRequest {
        int nChamber = 0;
        bool bChase = false;
        int nExtraDrainMs = 0;
        bool bNoWait = false;
        bool bAbortable = true;
        int nRinseChamber = 0;
        int nRinses = 0;
        int nRinseVolume = 0; // uL
    };

    // Drains a chamber by gas pressure, optionally chased with acid, and puts
    // its valves back: 0 done, returned early (noWait) or stopped by the
    // abort flag (when abortable); -1 for chamber 0 or a valve failure. A
    // noWait drain closes itself (StopChamberDrain) 30 s after drain time
    // plus extra time unless a stop or another drain of the chamber came
    // first.
    static int ChamberDrainProc(int chamber, bool chase, UINT extraDrainMs, bool noWait, bool abortable);
    // Starts a drain thread: 0 (also for a chamber above 3, which starts
    // nothing), -1 for chamber 0, -2 when no thread was created.
    static int ScheduleChamberDrain(int chamber, bool chase, UINT extraDrainMs, bool noWait, bool abortable);
    static int ChamberDrainThreadProc(void* request);
    static int CallDrainThreadProc(ChamberDrainRequest* request);
    static void LogChamberDrainThreadException();
    // Waits for the end of the chamber's drain thread: 0 drained, -1 timed
    // out or chamber 0, -4 the drain failed or threw (chamber 3 waits on
    // chamber 1's event).
    static int WaitTillChamberDrained(int chamber, DWORD timeoutMs);
    // Waits up to `hostMs` of host time for every drain thread and closer of
    // a drain left open to end (closers still waiting end at once): they use
    // the hardware, which the core's clean-up frees next. TRUE when none runs.
    static bool WaitForDrainThreadsToEnd(DWORD hostMs);
    // The chamber's valves to their idle states after a manual drain: 0
    // (also when aborted, and above 3), -1 for chamber 0 or a valve failure.
    static int StopChamberDrain(int chamber);
    // Both banks to the idle states of both chambers: 0, or the bank-A
    // result with text 2133.
    static int SetDefaultValveStates(CString& error);
    // Opens the drain of the machine's chamber for a second: 0, or -1 with
    // text 3190 without a current state, or when an abort is requested.
    static int ShortDrain(CStateMachine1* machine, CString& error);

    // Drained events: chamber 1 and both chambers signal the first, chamber
    // 2 the second; auto reset, one waiter released per drain.
    static platform::Event ms_eventChamber1Drained;
    static platform::Event ms_eventChamber2Drained;

    // Fill-and-drain cycles: 0 done or stopped by the abort flag, -1 on a
    // failure or rinses <= 0, -2 for a rinse volume <= 0.
    static int C1Rinse(int rinses, int rinseMicrolitres, int extraDrainMs, int machine, CString& error);
    static int C2Rinse(int rinses, int rinseMicrolitres, int extraDrainMs, int machine, CString& error);
    static int C1C2Rinse(int rinses, int rinseMicrolitres, int extraDrainMs, int machine, CString& error);
    // Readies the syringe, drains and rinses: -1 for chamber 0, else the
    // first negative result of the drain and the rinse, or 0.
    static int DrainAndRinseChamber(CStateMachine1* machine, int chamber, bool chase, int extraDrainMs, int rinses,
                                    int rinseMicrolitres, bool abortable);
    // The operator's rinse of chamber 1 (any other value: chamber 2) on a
    // thread of its own: 0 started, -2 when no thread was created.
    static int ScheduleChamberRinse(int chamber, int extraDrainMs);
    static int ChamberRinseThreadProc(void* request);
    static int CallRinseThreadProc1(ChamberDrainRequest* request);
    static void LogChamberRinseThreadException();

    // ------------------------------------------------------------------
    // Result relays, run printing, needle wash, maintenance plunger moves,
    // dilution and generated standards.

    // A result of `kind` (1 TIC, 2 TOC, 4 TC, 8 POC, 16 TNb; at-line rows by
    // their QC type) reported once per sample (1) or replicate (2): -1 for a
    // kind or row without a purpose, 1 when the configured frequency is the
    // other one, else HandleRelayPurpose's result.
    static int HandleRelays(StateMachineID machine, CTOCActiveSequenceRow* row, int kind, float value,
                            int frequency, CString text);
    // The same with the message of text `textId` (-1: none).
    static int HandleRelayPurposeWithMessage(StateMachineID machine, RelayPurpose purpose, float value,
                                             int textId);
    // Switches the purpose's relays and carries out their strongest action;
    // the relay handler's negative result when it failed.
    static int HandleRelayPurpose(StateMachineID machine, RelayPurpose purpose, float value, CString message);
    // -1 without a controller; 0 continue; the pause's or the abort's
    // result; 1 for any other action.
    static int PerformRelayAction(StateMachineID machine, RelayAction action, CString message);
    // Resets the relay groups configured to reset at `moment` (2 end of a
    // replicate, 3 of a sample, 4 of a sequence): the last reset's result, 0
    // when none.
    static int ResetAlarmRelays(int moment);

    // Prints the title and run header when the configuration uses the serial
    // printer: 0 printed or printing off, the printer's non-zero result, -1
    // without a printer.
    static int PrintRunHeader();
    // 0 printing off, else the printer's result; -1 without preferences or
    // printer.
    static int PrintSampleResultHeader(CTOCSmplResultsHeader& header, CTOCSmplReplDetails& details, SmplType type,
                                       CString& error);
    // As PrintSampleResultHeader; also -1 for a configuration with the CRDS
    // analyser. Solids calibrations print in mgC.
    static int PrintCalibrationResult(CTOCResultHeader& header, TOCMethodStruct& method, CString& error);

    // Washes the autosampler needle and the sample line; `endOfSequence`
    // non-zero takes the end-of-sequence settings. 0 (also after an abort),
    // -1 when valve bank B cannot be switched.
    static int PerformEndOfSequenceWash(StateMachineID machine, int endOfSequence, CString& error);

    // Moves the plunger to `position` (0..48000 steps) without turning the
    // valve, after checking that the port can take what is pushed out: 0, -1
    // range or wait, -2 a failed read, -3 valves closed, -5 drawing from
    // waste, or the failed send's result.
    static int SetMaintenanceSyringePumpPos(int position, CString& error);

    // The autosampler to `vial` for the machine's sample: 0 or the
    // autosampler's negative result (0 for other devices and after an abort).
    static int MoveToSample(int vial, CString& error, StateMachineID machine);
    // Carries liquid from `sourceVial` to `targetVial` and makes it up with
    // rinse water: a sample dilution (1) to 40000 uL by the method's factor,
    // or a standards step (0) by its factor and volume.
    static int DiluteSample(int isSampleDilution, int sourceVial, int targetVial, TOCMethodStruct* method,
                            StateMachineID machine, CString& error);
    // The series of generated standards by serial dilution from the stock
    // vial down to the machine's row: -1 machine, -2 no series or method, -3
    // fewer than two vials, 0 after an abort, else the last step's result.
    static int AutoGenerateStandards(StateMachineID machine, CString& error);

    // Shared steps of these macros. The detailed message of the machine's
    // current state (when it has one).
    static void ShowDetailedMessage(StateMachineID machine, UINT textId);
    static void SetDetailedMessage(StateMachineID machine, const CString& text);
    // Empty when the machine has no current state.
    static CString GetDetailedMessage(StateMachineID machine);
    // An autosampler step's outcome as a system error: raised with the
    // status text formatted with `detail` when `result` is negative, else
    // cleared. Returns `result`.
    static int ReportSamplerStep(int result, DWORD bit, UINT logText, UINT statusText, const CString& detail);
    static constexpr DWORD kXyzSamplerErrorBit = 0x4000;
    static constexpr DWORD kRotarySamplerErrorBit = 0x8000;

    // ------------------------------------------------------------------
    // Sample preparation.

    // Brings the row's sample to the pump's sample port the way the active
    // device needs it: the result of the last hardware step, 0 after an
    // abort, -1 without run parameters.
    static int PrepareSample(StateMachineID machine, SmplType type, int vial, TOCMethodStruct* method,
                             CString& error);
    // Removes the inorganic carbon of the sample with acid and sparge gas:
    // the last valve switch's result, -1 when the pump refused a command.
    static int ExternalSpargeSample(StateMachineID machine, TOCMethodStruct* method, CString& error);
    static constexpr DWORD kAtLineValveErrorBit = 0x20000;

    // ------------------------------------------------------------------
    // Solids module: settings, waits, loader moves, bag flushes, macros.

    // Bits of the second system-error mask.
    static constexpr DWORD kSolidsLoaderTimeoutBit = 1;
    static constexpr DWORD kSolidsFurnaceTimeoutBit = 2;
    static constexpr DWORD kSolidsMacroTimeoutBit = 4;
    static constexpr DWORD kSolidsOutputsBit = 8;
    static constexpr DWORD kSolidsLoaderCommandBit = 16;
    static constexpr DWORD kSolidsMacroCommandBit = 32;
    static constexpr DWORD kSolidsFurnaceSetBit = 64;

    // The solids settings a macro works with: the block's, which then become
    // the cached ones, or the cached ones when the block is missing (all 0
    // before any block was read).
    struct SolidsTimes {
        int nStandbyTemp = 0;   // degC
        int nFillTimeMs = 0;
        int nPurgeTimeMs = 0;
        int nPurgeCycles = 0;
        bool bFromBlock = false;
    };
    static SolidsTimes ReadSolidsTimes();
    // A complete bag flush's time: (purge + cycles x (purge + fill) + 300) s,
    // 30000 ms without the block; 0.
    static int GetSolidsFlushBagTime(DWORD& ms, CString& error);
    // Waits while the loader moves / a module macro runs (the loader idle) /
    // either: 0, -1 read failure or no module, -2 time-out.
    static int WaitTillSolidsLoaderStopped(DWORD timeoutMs, CString& error, bool abortable);
    static int WaitTillSolidsModuleReady(DWORD timeoutMs, CString& error, bool abortable);
    static int WaitTillSolidsModuleIdle(DWORD timeoutMs, CString& error);
    // Waits until the cached furnace temperature is within 20 degC of the
    // target: 0, -1 no module, -2 time-out.
    static int WaitTillSolidsFurnaceTemp(int targetC, CString& error);
    static int SOLIDSMoveLoader(int command, CString& error);
    static int SolidsSqueezeBag(CString& error);
    static int SolidsFillBag(CString& error);
    static int SolidsDepressurizeAccumulator(CString& error);
    static int SOLIDSFlushBag(CString& error);
    static int SolidsFlushBagFW(CString& error);
    // A solids step's outcome as an extended system error: raised (its run-log
    // text also into `error`) when `failed`, else cleared.
    static void ReportSolidsStep(bool failed, DWORD bit, CString& error);

    static int SOLIDSGoToStandBy(CString& error, bool abortable);
    static int SOLIDSGoToGasSaver(CString& error);
    static int SolidsConditionCup(CString& error);
    // Combusts a solids sample: 0, the failing step's negative code, 0 after
    // an abort; -1 with the pause flag and no machine.
    static int SolidsPrepSample(int furnaceC, DWORD combustMs, StateMachineID machine, int pause, CString& error);
    // Starts the start-up activity of a module that was reset, unless one
    // runs: 0.
    static int PerformSolidsStartupActivity();
    static int ProcSolidsStartupActivity();
    static int SolidsStartupActivityThreadProc(void* unused);
    // Waits for the start-up activity started last: false when ms passed.
    static bool WaitForSolidsStartupActivity(DWORD ms);

    // ------------------------------------------------------------------
    // CRDS analyser: sniff, pulse, results and split.

    static constexpr DWORD kCrdsCommandErrorBit = 0x20000;
    static constexpr DWORD kSolidsEfcErrorBit = 0x80000;

    static int GetInitialSplitFraction(float& percent);
    static int GetPulseDetectTime(DWORD& ms);
    static int HasSniffDetectTimeElapsed();
    static int TOCRingdownCRDSSniff(float& newSplit, float& lastC12, CString& error);
    static int TOCRingdownCRDSPulseExecute(CString& error, bool newSplitIs100);
    static int TOCRingdownCRDSPulseResponse(CString& error);
    static int TOCRingdownCRDSPulse(CString& error);
    static int RingdownFlushBag(StateMachineID machine, CString& error);
    using SniffReadings = OwnedList<Ringdown_Meas_GetConcExStruct>;
    static int WriteSniffDataToDebugFile(const SniffReadings& readings, float newSplit, float lastC12,
                                         CString& error);
    static int WritePulseDataToDebugFile(const Ringdown_Pulse_GetBufferFirst& buffer,
                                         const Ringdown_Pulse_GetStatusStruct& status, bool dataFound,
                                         CString& error);

    static int CalculateEFCSplitRatio(const SniffReadings& readings, float& newSplit, float& lastC12,
                                      CString& error);
    static int StoreSniffResults(const SniffReadings& readings, float newSplit, float lastC12, CString& error);
    static int StorePulseResults(const Ringdown_Pulse_GetBufferFirst& buffer,
                                 const Ringdown_Pulse_GetStatusStruct& status, bool dataFound, CString& error);
    static int BuildPulseResults(CRingdownPulseListData& values, const Ringdown_Pulse_GetBufferFirst& buffer,
                                 CRingdownPulseResultsData& results);
    static void AddPulseDayValue(const CRingdownPulseListData& values, CRingdownPulseResultsData& results);
    static void AddPulseStatisticNames(CRingdownPulseResultsData& results, bool extraSuffix);
    static bool SplitLabelAtName(const CString& label, const CString& name, CString& before, CString& after);
    static bool IsStatisticLabel(const CString& label, const CString& suffix, const CString& name);
    static void InitPulseNameTables();
    static CString GetPulseTokenDisplayName(int index);
    static CString GetPulseStatisticDisplayName(int index);
    static constexpr int kPulseTokenCount = 14;
    static constexpr int kPulseStatisticCount = 6;
    static constexpr int kSniffLabelCount = 5;
};
