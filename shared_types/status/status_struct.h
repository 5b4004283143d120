/*
 * Defines the record as one struct of fields, m_f, with the CRDS blocks, the solids-module values
 * and the lock beside it. The inline accessors pass a reference to one field into Get or Put,
 * which take the lock for that single copy. Methods with further rules are defined outside the
 * class. AnySlot and StrictSlot turn a state machine id into an array index. Two calls in a row
 * are two separate lock periods, so related values need GetLock() around them.
 */
#pragma once

// The live picture of the whole instrument: for each of the two analysis
// state machines its state, messages, times and schematic, and for the
// instrument its mode, messages, temperatures, signals, flows, relays,
// change stamps and module readings. Its archive image, with no version, tag
// or envelope, is the whole life-line answer that the panel loads once a
// second.
//
// The device's one record is written by the status poller, the state
// machines, the drivers and the request handlers at once while the life-line
// handler archives it. Every accessor and Serialize therefore hold the
// record's lock, so a reader never sees a half-written text or block; a
// writer that must change several fields as one holds GetLock() around them
// (the lock may be taken again by the thread that holds it).
#include "platform/core/cstring.h"
#include "platform/core/object.h"
#include "platform/os/critical_section.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/maintenance.h"
#include "shared_types/status/module_status.h"
#include "shared_types/status/state_image.h"
#include "shared_types/status/status_enums.h"
#include "shared_types/status/time_span_ext.h"
#include "shared_types/util/analysis_mode.h"

// A new archived field needs a default in Fields, a place in Serialize that the other end shares,
// and accessors built on Get and Put. Initialize and the copies then pick it up on their own,
// because they move Fields as a whole.
class CTOCStatusStruct : public CObject {
    DECLARE_SERIAL(CTOCStatusStruct)
public:
    CTOCStatusStruct();
    // Copies every archived field except the two CRDS blocks: a copy has the
    // CRDS defaults and an assigned record keeps its own.
    CTOCStatusStruct(const CTOCStatusStruct& other);
    CTOCStatusStruct& operator=(const CTOCStatusStruct& other);
    ~CTOCStatusStruct() override;

    // Every default again, except the CRDS blocks and the solids-module information.
    void Initialize();
    // Nothing is held by pointer.
    void CleanUp() {}
    // Holds the lock for the whole image. Loading writes straight into this record, so other
    // threads wait until every field has been read.
    void Serialize(CArchive& ar) override;

    // Const, so a reader of a const record can also take it. A caller locks it with a CSingleLock,
    // makes its calls and lets the CSingleLock go; each call inside takes the lock again on the
    // same thread.
    CCriticalSection& GetLock() const { return m_lock; }

    // Instrument as a whole.
    ULONGLONG GetOngoingActivityMask() const { return Get(m_f.ongoingActivityMask); }
    // Replaces the whole mask. To add one bit, hold GetLock() over the read and the write;
    // otherwise two threads that both start from 1 and add 2 and 4 can end with 3 or 5 instead of
    // 7.
    int SetOngoingActivityMask(ULONGLONG mask) { return Put(m_f.ongoingActivityMask, mask); }
    int GetOperationalMode() const { return Get(m_f.operationalMode); }
    // The result of an int setter that returns Put is 0 and says nothing about the value, which is
    // stored unchecked.
    int SetOperationalMode(int mode) { return Put(m_f.operationalMode, mode); }
    CString GetActvCnfgNm() const { return Get(m_f.actvCnfgNm); }
    int SetActvCnfgNm(CString name) { return Put(m_f.actvCnfgNm, name); }
    SampleIntro GetSampleIntroInUse() const { return Get(m_f.sampleIntroInUse); }
    int SetSampleIntroInUse(SampleIntro intro) { return Put(m_f.sampleIntroInUse, intro); }
    CString GetSampleIntroAddlDetails() const { return Get(m_f.sampleIntroAddlDetails); }
    // Separate from SetSampleIntroInUse, so set both under GetLock() when the details belong to a
    // new sample intro.
    int SetSampleIntroAddlDetails(CString details) { return Put(m_f.sampleIntroAddlDetails, details); }

    CString GetStatusMsg() const { return Get(m_f.statusMsg); }
    MessageType GetStatusMsgType() const { return Get(m_f.statusMsgType); }
    int SetStatusMsg(CString text, MessageType type);
    CString GetDtldStatusMsg() const { return Get(m_f.dtldStatusMsg); }
    int SetDtldStatusMsg(CString text) { return Put(m_f.dtldStatusMsg, text); }
    SHORT GetCriticalMsgType() const { return Get(m_f.criticalMsgType); }
    // The type and its text have separate setters. Without GetLock() around both, an image may
    // carry the new type with the old text.
    int SetCriticalMsgType(SHORT type) { return Put(m_f.criticalMsgType, type); }
    CString GetCriticalMessage() const { return Get(m_f.criticalMessage); }
    int SetCriticalMessage(CString text) { return Put(m_f.criticalMessage, text); }
    CString GetLastSysErrMsg() const { return Get(m_f.lastSysErrMsg); }
    void SetLastSysErrMsg(CString text) { Put(m_f.lastSysErrMsg, text); }
    BOOL IsSystemError() const { return Get(m_f.systemError); }
    // Sets the flag alone; the last error text and its change stamp have setters of their own.
    int SetSystemError(BOOL error) { return Put(m_f.systemError, error); }
    int GetFlashWarning() const { return Get(m_f.flashWarning); }
    void SetFlashWarning(int warning) { Put(m_f.flashWarning, warning); }

    StateMachineID GetActiveStateMachineID() const { return Get(m_f.activeStateMachine); }
    // Stored as given. The per-machine accessors do not look at this field; they go by the id
    // passed to them.
    void SetActiveStateMachineID(StateMachineID id) { Put(m_f.activeStateMachine, id); }
    int GetTotSmpl() const { return Get(m_f.totSmpl); }
    // One total for the instrument, while the current sample number is kept per state machine.
    int SetTotSmpl(int total) { return Put(m_f.totSmpl, total); }

    WORD GetTmpForChamber1() const { return Get(m_f.tmpChamber1); }
    // No scaling or range check takes place; the 16-bit number is stored as it was given.
    int SetTmpForChamber1(WORD temp) { return Put(m_f.tmpChamber1, temp); }
    WORD GetTmpForChamber2() const { return Get(m_f.tmpChamber2); }
    int SetTmpForChamber2(WORD temp) { return Put(m_f.tmpChamber2, temp); }
    WORD GetTmpForTC() const { return Get(m_f.tmpTC); }
    int SetTmpForTC(WORD temp) { return Put(m_f.tmpTC, temp); }
    WORD GetTmpForPOC() const { return Get(m_f.tmpPOC); }
    int SetTmpForPOC(WORD temp) { return Put(m_f.tmpPOC, temp); }
    WORD GetTmpForTNb() const { return Get(m_f.tmpTNb); }
    int SetTmpForTNb(WORD temp) { return Put(m_f.tmpTNb, temp); }
    WORD GetTmpForIR() const { return Get(m_f.tmpIR); }
    int SetTmpForIR(WORD temp) { return Put(m_f.tmpIR, temp); }

    BOOL GetUsePOCModule() const { return Get(m_f.usePOCModule); }
    // The BOOL fields keep the number they are given, so a 2 stays 2; test them against 0 rather
    // than against 1.
    int SetUsePOCModule(BOOL use) { return Put(m_f.usePOCModule, use); }
    BOOL GetUseCO2Trap() const { return Get(m_f.useCO2Trap); }
    int SetUseCO2Trap(BOOL use) { return Put(m_f.useCO2Trap, use); }
    BOOL GetUseTNbModule() const { return Get(m_f.useTNbModule); }
    int SetUseTNbModule(BOOL use) { return Put(m_f.useTNbModule, use); }
    BOOL GetKeyboardInUse() const { return Get(m_f.keyboardInUse); }
    int SetKeyboardInUse(BOOL inUse) { return Put(m_f.keyboardInUse, inUse); }
    BOOL GetWithCRDSModule() const { return Get(m_f.withCRDSModule); }
    int SetWithCRDSModule(BOOL with) { return Put(m_f.withCRDSModule, with); }
    BOOL GetUseAttachedPrinterFlag() const { return Get(m_f.useAttachedPrinter); }
    void SetUseAttachedPrinterFlag(BOOL use) { Put(m_f.useAttachedPrinter, use); }

    float GetEPC() const { return Get(m_f.epc); }
    int SetEPC(float flow) { return Put(m_f.epc, flow); }
    float GetEFC() const { return Get(m_f.efc); }
    int SetEFC(float flow) { return Put(m_f.efc, flow); }

    DWORD GetBitMaskForFan() const { return Get(m_f.bitMaskFan); }
    // Each of the four bit masks is replaced whole and in its own lock period, so a change across
    // two masks can show half done unless GetLock() covers it.
    int SetBitMaskForFan(DWORD mask) { return Put(m_f.bitMaskFan, mask); }
    DWORD GetBitMaskForVlvA() const { return Get(m_f.bitMaskVlvA); }
    int SetBitMaskForVlvA(DWORD mask) { return Put(m_f.bitMaskVlvA, mask); }
    DWORD GetBitMaskForVlvB() const { return Get(m_f.bitMaskVlvB); }
    int SetBitMaskForVlvB(DWORD mask) { return Put(m_f.bitMaskVlvB, mask); }
    DWORD GetBitMaskForHtr() const { return Get(m_f.bitMaskHtr); }
    int SetBitMaskForHtr(DWORD mask) { return Put(m_f.bitMaskHtr, mask); }

    WORD GetCO2DetectorSignal() const { return Get(m_f.co2DetectorSignal); }
    int SetCO2DetectorSignal(WORD signal) { return Put(m_f.co2DetectorSignal, signal); }
    WORD GetNitrogenDetectorSignal() const { return Get(m_f.nitrogenDetectorSignal); }
    int SetNitrogenDetectorSignal(WORD signal) { return Put(m_f.nitrogenDetectorSignal, signal); }
    BYTE GetCO2DetectorMode() const { return Get(m_f.co2DetectorMode); }
    // Signal and mode are independent fields; changing a mode leaves the last signal in place.
    int SetCO2DetectorMode(BYTE mode) { return Put(m_f.co2DetectorMode, mode); }
    BYTE GetNitrogenDetectorMode() const { return Get(m_f.nitrogenDetectorMode); }
    int SetNitrogenDetectorMode(BYTE mode) { return Put(m_f.nitrogenDetectorMode, mode); }

    int GetPrefSeqRepl() const { return Get(m_f.prefSeqRepl); }
    int SetPrefSeqRepl(int replicates) { return Put(m_f.prefSeqRepl, replicates); }
    int GetPrefCalibRepl() const { return Get(m_f.prefCalibRepl); }
    int SetPrefCalibRepl(int replicates) { return Put(m_f.prefCalibRepl, replicates); }
    double GetPrefVialSize() const { return Get(m_f.prefVialSize); }
    int SetPrefVialSize(double size) { return Put(m_f.prefVialSize, size); }
    AuditLevel GetActvAuditLevel() const { return Get(m_f.actvAuditLevel); }
    // The level and the bit mask are two fields that nothing here keeps in step; a writer sets
    // both.
    int SetActvAuditLevel(AuditLevel level) { return Put(m_f.actvAuditLevel, level); }
    DWORD GetActvAuditBitMask() const { return Get(m_f.actvAuditBitMask); }
    int SetActvAuditBitMask(DWORD mask) { return Put(m_f.actvAuditBitMask, mask); }

    BOOL IsUserNoticeEnabled() const { return Get(m_f.userNoticeEnabled); }
    void SetUserNoticeEnabled(BOOL enabled) { Put(m_f.userNoticeEnabled, enabled); }
    int GetLoggedInUserCount() const { return Get(m_f.loggedInUserCount); }
    // An absolute count. A caller that adds or removes one user must hold GetLock() from the read
    // to the write.
    void SetLoggedInUserCount(int count) { Put(m_f.loggedInUserCount, count); }
    DWORD GetAvailableSystemMemoryInBytes() const { return Get(m_f.availableMemory); }
    // A DWORD ends at 4294967295, so a caller with a wider count must limit it first; 4294967296
    // would be stored as 0.
    void SetAvailableSystemMemoryInBytes(DWORD bytes) { Put(m_f.availableMemory, bytes); }
    SyringeSize GetActiveSyringeSize() const { return Get(m_f.activeSyringeSize); }
    void SetActiveSyringeSize(SyringeSize size) { Put(m_f.activeSyringeSize, size); }
    CString GetLastCalibratedMethodName() const { return Get(m_f.lastCalibratedMethodName); }
    // Store the name before calling UpdateLastCalibratedMethodChangeCtr, so that a reader which
    // sees the new stamp finds the new name too.
    void SetLastCalibratedMethodName(CString name) { Put(m_f.lastCalibratedMethodName, name); }

    StateMachineID GetGUIButton1SM() const { return Get(m_f.guiButton1SM); }
    int SetGUIButton1SM(StateMachineID id) { return Put(m_f.guiButton1SM, id); }
    StateMachineID GetGUIButton2SM() const { return Get(m_f.guiButton2SM); }
    int SetGUIButton2SM(StateMachineID id) { return Put(m_f.guiButton2SM, id); }
    GUIStatusScreenButton GetGUIStatusScreenButton1() const { return Get(m_f.guiStatusScreenButton1); }
    // Returns the number of the button, not 0, so a nonzero result is no error.
    int SetGUIStatusScreenButton1(GUIStatusScreenButton button);
    GUIStatusScreenButton GetGUIStatusScreenButton2() const { return Get(m_f.guiStatusScreenButton2); }
    int SetGUIStatusScreenButton2(GUIStatusScreenButton button);
    StateMachineID GetGUIPrimarySM() const { return Get(m_f.guiPrimarySM); }
    int SetGUIPrimarySM(StateMachineID id) { return Put(m_f.guiPrimarySM, id); }

    BOOL GetASStatusMessageBlinking() const { return Get(m_f.asStatusMessageBlinking); }
    int SetASStatusMessageBlinking(BOOL blinking) { return Put(m_f.asStatusMessageBlinking, blinking); }
    int GetDTSEnableStatus() const { return Get(m_f.dtsEnableStatus); }
    int SetDTSEnableStatus(int status) { return Put(m_f.dtsEnableStatus, status); }
    int GetRSXConnectStatus() const { return Get(m_f.rsxConnectStatus); }
    int SetRSXConnectStatus(int status) { return Put(m_f.rsxConnectStatus, status); }
    int GetEFCEnableStatus() const { return Get(m_f.efcEnableStatus); }
    int SetEFCEnableStatus(int status) { return Put(m_f.efcEnableStatus, status); }
    int GetManualRinseStatus() const { return Get(m_f.manualRinseStatus); }
    int SetManualRinseStatus(int status) { return Put(m_f.manualRinseStatus, status); }
    CString GetSolidMacroErrMsg() const { return Get(m_f.solidMacroErrMsg); }
    void SetSolidMacroErrMsg(CString text) { Put(m_f.solidMacroErrMsg, text); }

    int GetNoOfFilesToCopy() const { return Get(m_f.noOfFilesToCopy); }
    // The four file counts and the completion state are stored one by one, so an image taken
    // between two calls mixes old and new progress. GetLock() around the group prevents this.
    void SetNoOfFilesToCopy(int count) { Put(m_f.noOfFilesToCopy, count); }
    int GetNoOfFilesCopied() const { return Get(m_f.noOfFilesCopied); }
    void SetNoOfFilesCopied(int count) { Put(m_f.noOfFilesCopied, count); }
    int GetNoOfFilesToRemove() const { return Get(m_f.noOfFilesToRemove); }
    void SetNoOfFilesToRemove(int count) { Put(m_f.noOfFilesToRemove, count); }
    int GetNoOfFilesRemoved() const { return Get(m_f.noOfFilesRemoved); }
    void SetNoOfFilesRemoved(int count) { Put(m_f.noOfFilesRemoved, count); }
    CopyRemoveCompleted GetCopyRemoveCompleted() const { return Get(m_f.copyRemoveCompleted); }
    // The list skips 1: the values are 0, 2 and 3. Setting COPY_REMOVE_FAILED does not touch the
    // error message, which has its own setter.
    void SetCopyRemoveCompleted(CopyRemoveCompleted completed) { Put(m_f.copyRemoveCompleted, completed); }
    CString GetCopyRemoveErrorMessage() const { return Get(m_f.copyRemoveErrorMessage); }
    void SetCopyRemoveErrorMessage(CString text) { Put(m_f.copyRemoveErrorMessage, text); }

    // Self test.
    BYTE GetSelfTestCounter() const { return Get(m_f.selfTestCounter); }
    void SetSelfTestCounter(BYTE counter) { Put(m_f.selfTestCounter, counter); }
    // 255 plus 1 gives 0.
    void IncreaseSelfTestCounter();
    // After a reset the next increase gives 1, while a new record, which starts at 255, reaches 0
    // first.
    void ResetSelfTestCounter() { Put(m_f.selfTestCounter, BYTE{0}); }
    CString GetLastSelfTestResultText() const { return Get(m_f.lastSelfTestResultText); }
    void SetLastSelfTestResultText(CString text) { Put(m_f.lastSelfTestResultText, text); }
    SelfTestStatus GetLastSelfTestStatus() const { return Get(m_f.lastSelfTestStatus); }
    void SetLastSelfTestStatus(SelfTestStatus status) { Put(m_f.lastSelfTestStatus, status); }
    BOOL IsSelfTestRunning() const { return Get(m_f.selfTestRunning); }
    // Changes the running flag only. The counter, the last result and the current self-test data
    // keep what the previous test left until their own setters run.
    void StartSelfTest() { Put(m_f.selfTestRunning, BOOL{1}); }
    void StopSelfTest() { Put(m_f.selfTestRunning, BOOL{0}); }
    CTOCSelfTest GetCurrentTOCSelfTestData() const { return Get(m_f.currentSelfTest); }
    // The argument is only read: Put takes it as const and assigns it to the record's own object.
    int SetTOCCurrentSelfTestData(CTOCSelfTest& data) { return Put(m_f.currentSelfTest, data); }

    // Solids module and Skate/Okapi detector.
    WORD GetSolidsModuleStatusMAsk() const;
    // The solids values live outside Fields, so Initialize does not clear them; a caller that
    // wants zero must set it.
    void SetSolidsModuleStatusMask(WORD mask);
    WORD GetSolidsModuleErrorMask() const;
    void SetSolidsModuleErrorMask(WORD mask);
    // Stored in 16 bits and returned zero-extended.
    int GetSolidsModuleTCTemp() const;
    void SetSolidsModuleTCTemp(int temp);
    int GetSolidsModuleAuxTemp() const;
    void SetSolidsModuleAuxTemp(int temp);
    WORD GetSkateOkapiDetectorStatusMask() const { return Get(m_f.skateOkapi.wStatusMask); }
    // The five detector values are stored singly, and unlike the solids values they return to
    // their defaults in Initialize.
    void SetSkateOkapiDetectorStatusMask(WORD mask) { Put(m_f.skateOkapi.wStatusMask, mask); }
    float GetSkateOkapiDetectorRelativeHumidity() const { return Get(m_f.skateOkapi.fRelativeHumidity); }
    void SetSkateOkapiDetectorRelativeHumidity(float value) { Put(m_f.skateOkapi.fRelativeHumidity, value); }
    float GetSkateOkapiDetectorCellPressure() const { return Get(m_f.skateOkapi.fCellPressure); }
    void SetSkateOkapiDetectorCellPressure(float value) { Put(m_f.skateOkapi.fCellPressure, value); }
    float GetSkateOkapiDetectorDetectorTemp() const { return Get(m_f.skateOkapi.fDetectorTemp); }
    void SetSkateOkapiDetectorDetectorTemp(float value) { Put(m_f.skateOkapi.fDetectorTemp, value); }
    float GetSkateOkapiDetectorGasTemp() const { return Get(m_f.skateOkapi.fGasTemp); }
    void SetSkateOkapiDetectorGasTemp(float value) { Put(m_f.skateOkapi.fGasTemp, value); }

    // Whole blocks.
    LeakTestStatusStruct GetLeakTestStatusStruct() const { return Get(m_f.leakTestStatus); }
    // Replaces the whole block. To change one member, get the block, edit the copy and set it
    // again, all under GetLock(), or a change made by another thread in between is lost.
    void SetLeakTestStatusStruct(LeakTestStatusStruct& status) { Put(m_f.leakTestStatus, status); }
    EpcEfcCalibStatusData GetEpcEfcCalibInfo() const { return Get(m_f.epcEfcCalib); }
    void SetEpcEfcCalibInfo(EpcEfcCalibStatusData& data) { Put(m_f.epcEfcCalib, data); }
    RotaryAsInfo GetRotaryAutoSamplerInfo() const { return Get(m_f.rotaryAs); }
    void SetRotaryAutoSamplerInfo(RotaryAsInfo& info) { Put(m_f.rotaryAs, info); }
    // The block is copied to a temporary under the lock; the assignment to the caller's variable
    // comes after the lock is released.
    void GetRingdownUIStruct(RingdownUIStatusStruct& status) const { status = Get(m_ringdownUIStatus); }
    // This block and the CRDS one below are replaced by their setters or by loading an image, not
    // by Initialize or assignment.
    void SetRingdownUIStruct(RingdownUIStatusStruct status) { Put(m_ringdownUIStatus, status); }
    void GetRingdownCRDSStruct(RingdownCRDSStatusStruct& status) const { status = Get(m_ringdownCRDSStatus); }
    void SetRingdownCRDSStruct(RingdownCRDSStatusStruct status) { Put(m_ringdownCRDSStatus, status); }

    // Change stamps: the panel fetches the related data again when one differs.
    int GetActvSeqChangeCnt() const { return Get(m_f.actvSeqChangeCnt); }
    // The caller supplies this stamp; unlike the stamps below it has no Update method.
    int SetActvSeqChangeCnt(int stamp) { return Put(m_f.actvSeqChangeCnt, stamp); }
    int GetEOReplChangeCnt() const { return Get(m_f.eoReplChangeCnt); }
    int SetEOReplChangeCnt(int stamp) { return Put(m_f.eoReplChangeCnt, stamp); }
    // Returns 0 from Put, not the stamp. Call it after the related data is in place, since a
    // reader that sees the new stamp too early fetches old data and has no later reason to fetch
    // again.
    int UpdateEOReplChangeCnt() { return Renew(m_f.eoReplChangeCnt); }
    int GetEOSmplChangeCnt() const { return Get(m_f.eoSmplChangeCnt); }
    int SetEOSmplChangeCnt(int stamp) { return Put(m_f.eoSmplChangeCnt, stamp); }
    int UpdateEOSmplChangeCnt() { return Renew(m_f.eoSmplChangeCnt); }
    int GetRunLogChangeCnt() const { return Get(m_f.runLogChangeCnt); }
    int SetRunLogChangeCnt(int stamp) { return Put(m_f.runLogChangeCnt, stamp); }
    int UpdateRunLogChangeCnt() { return Renew(m_f.runLogChangeCnt); }
    int GetActiveCalibChangeCnt() const { return Get(m_f.activeCalibChangeCnt); }
    int SetActiveCalibChangeCnt(int stamp) { return Put(m_f.activeCalibChangeCnt, stamp); }
    int UpdateActiveCalibChangeCnt() { return Renew(m_f.activeCalibChangeCnt); }
    int GetSmplReplDataClearedChangeCnt() const { return Get(m_f.smplReplDataClearedChangeCnt); }
    int SetSmplReplDataClearedChangeCnt(int stamp) { return Put(m_f.smplReplDataClearedChangeCnt, stamp); }
    int UpdateSmplReplDataClearedChangeCnt() { return Renew(m_f.smplReplDataClearedChangeCnt); }
    int GetActvMthChangeCnt() const { return Get(m_f.actvMthChangeCnt); }
    int SetActvMthChangeCnt(int stamp) { return Put(m_f.actvMthChangeCnt, stamp); }
    int UpdateActvMthChangeCnt() { return Renew(m_f.actvMthChangeCnt); }
    int GetLastCalibratedMethodChangeCtr() const { return Get(m_f.lastCalibratedMethodChangeCtr); }
    // This stamp has no plain setter: apart from renewing, only assignment, a reset or loading
    // changes it.
    int UpdateLastCalibratedMethodChangeCtr() { return Renew(m_f.lastCalibratedMethodChangeCtr); }
    int GetSysErrChangeCtr() const { return Get(m_f.sysErrChangeCtr); }
    void SetSysErrChangeCtr(int stamp) { Put(m_f.sysErrChangeCtr, stamp); }
    // 0 when cleared is 0 a new stamp, otherwise the stamp 0; returns cleared.
    int UpdateSysErrChangeCtr(int cleared);

    // Per state machine: id 1 is the first slot and any other id the second.
    int GetCurRepl(StateMachineID id) const { return Get(m_f.curRepl[AnySlot(id)]); }
    // The value comes first and the id second. With id 0 the second slot changes, so the caller
    // must not use SM_NONE to mean no slot.
    int SetCurRepl(int replicate, StateMachineID id) { return Put(m_f.curRepl[AnySlot(id)], replicate); }
    int GetCurSmpl(StateMachineID id) const { return Get(m_f.curSmpl[AnySlot(id)]); }
    int SetCurSmpl(int sample, StateMachineID id) { return Put(m_f.curSmpl[AnySlot(id)], sample); }
    int GetTotRepl(StateMachineID id) const { return Get(m_f.totRepl[AnySlot(id)]); }
    int SetTotRepl(int total, StateMachineID id) { return Put(m_f.totRepl[AnySlot(id)], total); }
    CString GetStateMsg(StateMachineID id) const { return Get(m_f.stateMsg[AnySlot(id)]); }
    MessageType GetStateMsgType(StateMachineID id) const { return Get(m_f.stateMsgType[AnySlot(id)]); }
    // Text and type go in under one lock. A reader that calls GetStateMsg and GetStateMsgType
    // still needs GetLock() to get a matching pair.
    int SetStateMsg(CString text, MessageType type, StateMachineID id);
    CTimeSpanExt GetTmRemainingForSt(StateMachineID id) const {
        return Get(m_f.tmRemainingForSt[AnySlot(id)]);
    }
    // The remaining and the total time are independent: nothing checks that the remaining time is
    // the smaller one, and storing it does not start a countdown.
    int SetTmRemainingForSt(CTimeSpanExt span, StateMachineID id) {
        return Put(m_f.tmRemainingForSt[AnySlot(id)], span);
    }
    CTimeSpanExt GetTotTmForSt(StateMachineID id) const { return Get(m_f.totTmForSt[AnySlot(id)]); }
    int SetTotTmForSt(CTimeSpanExt span, StateMachineID id) { return Put(m_f.totTmForSt[AnySlot(id)], span); }
    CTimeSpanExt GetTmRemaningForSmpl(StateMachineID id) const {
        return Get(m_f.tmRemainingForSmpl[AnySlot(id)]);
    }
    int SetTmRemainingForSmpl(CTimeSpanExt span, StateMachineID id) {
        return Put(m_f.tmRemainingForSmpl[AnySlot(id)], span);
    }
    CTimeSpanExt GetTotTmForSmpl(StateMachineID id) const { return Get(m_f.totTmForSmpl[AnySlot(id)]); }
    int SetTotTmForSmpl(CTimeSpanExt span, StateMachineID id) {
        return Put(m_f.totTmForSmpl[AnySlot(id)], span);
    }
    CTimeSpanExt GetTmRemainingForRepl(StateMachineID id) const {
        return Get(m_f.tmRemainingForRepl[AnySlot(id)]);
    }
    int SetTmRemainingForRepl(CTimeSpanExt span, StateMachineID id) {
        return Put(m_f.tmRemainingForRepl[AnySlot(id)], span);
    }
    CTimeSpanExt GetTotTmForRepl(StateMachineID id) const { return Get(m_f.totTmForRepl[AnySlot(id)]); }
    int SetTotTmForRepl(CTimeSpanExt span, StateMachineID id) {
        return Put(m_f.totTmForRepl[AnySlot(id)], span);
    }
    SmplType GetActvSmplType(StateMachineID id) const { return Get(m_f.actvSmplType[AnySlot(id)]); }
    int SetActvSmplType(SmplType type, StateMachineID id) { return Put(m_f.actvSmplType[AnySlot(id)], type); }
    STATES_ENUM GetCurrentState(StateMachineID id) const { return Get(m_f.currentState[AnySlot(id)]); }
    // Does not touch the state type, the pausable flag or the state message, so a state change
    // that involves them needs GetLock() around the calls.
    void SetCurrentState(STATES_ENUM state, StateMachineID id) { Put(m_f.currentState[AnySlot(id)], state); }
    AnalysisMode GetCurrentAnaMode(StateMachineID id) const { return Get(m_f.currentAnaMode[AnySlot(id)]); }
    void SetCurrentAnaMode(AnalysisMode mode, StateMachineID id) {
        Put(m_f.currentAnaMode[AnySlot(id)], mode);
    }
    BOOL IsCurrentStatePausable(StateMachineID id) const {
        return Get(m_f.currentStatePausable[AnySlot(id)]);
    }
    void SetCurrentStatePausable(BOOL pausable, StateMachineID id) {
        Put(m_f.currentStatePausable[AnySlot(id)], pausable);
    }
    CString GetMethodName(StateMachineID id) const { return Get(m_f.methodName[AnySlot(id)]); }
    void SetMethodName(CString name, StateMachineID id) { Put(m_f.methodName[AnySlot(id)], name); }

    // Per state machine, strictly: an id other than 1 or 2 reads a neutral
    // value and changes nothing.
    int GetChamberUsedBySM(StateMachineID id) const;
    // The caller gets no sign that an id was refused; SetDtldStateMsg is the strict setter that
    // reports it, with -1.
    void SetChamberUsedBySM(int chamber, StateMachineID id);
    // 0, or -1 for another id.
    int SetDtldStateMsg(CString text, StateMachineID id);
    CString GetDtldStateMessage(StateMachineID id) const;
    int SetStateType(StateType type, StateMachineID id);
    // Id 0 reads 0; any id but 1 reads the second slot.
    StateType GetStateType(StateMachineID id) const;
    // Here the id comes first. The image is copied, so later changes to the caller's object stay
    // out of the record until it is set again.
    void SetStateImageForStateMacine(StateMachineID id, CStateImage& image);
    // Another id gives a new default picture.
    CStateImage GetStateImageForStateMacine(StateMachineID id) const;

private:
    // Everything that Initialize resets and that copies carry, with the defaults of a new record.
    struct Fields {
        // Each member needs an initializer or a default constructor that sets it, because
        // Initialize assigns a default-built Fields and has no list of its own.
        ULONGLONG ongoingActivityMask = 0;
        int operationalMode = 0;
        CString actvCnfgNm;
        // In the two-element arrays index 0 belongs to id 1 and index 1 to id 2.
        SmplType actvSmplType[2] = {SMPL_TYPE_CALIB_STD, SMPL_TYPE_CALIB_STD};
        SampleIntro sampleIntroInUse = SI_NONE;
        CString stateMsg[2];
        MessageType stateMsgType[2] = {MSG_TYPE_TEXT, MSG_TYPE_TEXT};
        CString dtldStateMsg[2];
        CString statusMsg;
        CString dtldStatusMsg;
        MessageType statusMsgType = MSG_TYPE_TEXT;
        CString methodName[2];
        StateMachineID activeStateMachine = SM_NONE;
        CTimeSpanExt tmRemainingForSt[2];
        CTimeSpanExt totTmForSt[2];
        CTimeSpanExt tmRemainingForSmpl[2];
        CTimeSpanExt totTmForSmpl[2];
        CTimeSpanExt tmRemainingForRepl[2];
        CTimeSpanExt totTmForRepl[2];
        int curSmpl[2] = {};
        int totSmpl = 0;
        int curRepl[2] = {};
        int totRepl[2] = {};
        WORD tmpChamber1 = 0;
        WORD tmpChamber2 = 0;
        WORD tmpTC = 0;
        WORD tmpPOC = 0;
        WORD tmpTNb = 0;
        WORD tmpIR = 0;
        BOOL usePOCModule = 0;
        BOOL useCO2Trap = 0;
        BOOL useTNbModule = 0;
        BOOL keyboardInUse = 0;
        float epc = 0;
        float efc = 0;
        // The change stamps start at 0 and return to 0 in Initialize, until a setter or Renew
        // stores another value.
        int actvSeqChangeCnt = 0;
        int eoReplChangeCnt = 0;
        int eoSmplChangeCnt = 0;
        int runLogChangeCnt = 0;
        int activeCalibChangeCnt = 0;
        int smplReplDataClearedChangeCnt = 0;
        int actvMthChangeCnt = 0;
        DWORD bitMaskFan = 0;
        DWORD bitMaskVlvA = 0;
        DWORD bitMaskVlvB = 0;
        DWORD bitMaskHtr = 0;
        SHORT criticalMsgType = 0;
        CString criticalMessage;
        WORD co2DetectorSignal = 0;
        WORD nitrogenDetectorSignal = 0;
        BYTE co2DetectorMode = 0;
        BYTE nitrogenDetectorMode = 0;
        int prefSeqRepl = 0;
        int prefCalibRepl = 0;
        double prefVialSize = 0;
        AuditLevel actvAuditLevel = AUDIT_LEVEL_DEFAULT;
        DWORD actvAuditBitMask = 0;
        // One below the wrap, so the first IncreaseSelfTestCounter gives 0.
        BYTE selfTestCounter = 255;
        CString lastSelfTestResultText;
        // Reads as aborted until a first result is stored.
        SelfTestStatus lastSelfTestStatus = SELF_TEST_ABORTED;
        BOOL selfTestRunning = 0;
        STATES_ENUM currentState[2] = {};
        // Both slots start with the same mode, the second machine's included, until
        // SetCurrentAnaMode, a copy or a load replaces it.
        AnalysisMode currentAnaMode[2] = {AM_STATE_MACHINE_FIRST, AM_STATE_MACHINE_FIRST};
        BOOL currentStatePausable[2] = {};
        BOOL userNoticeEnabled = 0;
        int loggedInUserCount = 0;
        CString lastSysErrMsg;
        int sysErrChangeCtr = 0;
        StateType stateType[2] = {};
        BOOL useAttachedPrinter = 0;
        EpcEfcCalibStatusData epcEfcCalib;
        RotaryAsInfo rotaryAs;
        LeakTestStatusStruct leakTestStatus;
        DWORD availableMemory = 0;
        // Starts at -1, not 0, so a check for zero does not find a size that was never set.
        SyringeSize activeSyringeSize = static_cast<SyringeSize>(-1);
        CString lastCalibratedMethodName;
        int lastCalibratedMethodChangeCtr = 0;
        CString sampleIntroAddlDetails;
        int chamberUsedBySM[2] = {};
        StateMachineID guiButton1SM = SM_FIRST;
        StateMachineID guiButton2SM = SM_SECOND;
        GUIStatusScreenButton guiStatusScreenButton1 = GUI_BUTTON_CHAMBER2;
        // The controller sets both buttons together before the panel reads them.
        GUIStatusScreenButton guiStatusScreenButton2 = GUI_BUTTON_CHAMBER1;
        StateMachineID guiPrimarySM = SM_FIRST;
        BOOL systemError = 0;
        BOOL asStatusMessageBlinking = 0;
        int dtsEnableStatus = 0;
        int rsxConnectStatus = 0;
        int efcEnableStatus = 0;
        int noOfFilesToCopy = 0;
        int noOfFilesCopied = 0;
        int noOfFilesToRemove = 0;
        int noOfFilesRemoved = 0;
        CopyRemoveCompleted copyRemoveCompleted = COPY_REMOVE_RESET;
        CString copyRemoveErrorMessage;
        SkateOkapiDetectorInfo skateOkapi;
        int flashWarning = 0;
        int manualRinseStatus = 0;
        CString solidMacroErrMsg;
        BOOL withCRDSModule = 0;
        // The constructor of each picture stamps it, so a reset also renews both change counters.
        CStateImage stateImage[2];
        CTOCSelfTest currentSelfTest;
    };

    // Gives a valid index for any number: 1 maps to 0, while 0, 2 and a foreign 7 map to 1.
    static int AnySlot(StateMachineID id) { return id == SM_FIRST ? 0 : 1; }
    // 0 or 1, or -1 for an id other than 1 and 2.
    static int StrictSlot(StateMachineID id) { return id == SM_FIRST ? 0 : id == SM_SECOND ? 1 : -1; }

    // Returns by value: the copy is finished before the CSingleLock is destroyed, so the caller
    // works on its own data. Returning a reference would let the caller read the field without the
    // lock.
    template <class T> T Get(const T& field) const {
        CSingleLock lock(&m_lock, TRUE);
        return field;
    }
    // T and U may differ, and the assignment then converts by the rules of C++, so an integer
    // field cuts a wider value to its size. A value equal to the stored one is written again, and
    // the result is 0 in every case.
    template <class T, class U> int Put(T& field, const U& value) {
        CSingleLock lock(&m_lock, TRUE);
        field = value;
        return 0;
    }
    int Renew(int& stamp);
    // Takes the source's fields under its lock, then stores them under ours,
    // so two records assigned to each other at once cannot deadlock.
    void CopyArchivedFrom(const CTOCStatusStruct& other);

    // Outside Fields, so Initialize and CopyArchivedFrom pass them by, while Serialize handles
    // them like the rest.
    RingdownUIStatusStruct m_ringdownUIStatus;
    RingdownCRDSStatusStruct m_ringdownCRDSStatus;
    // Kept apart from Fields, since Initialize leaves it alone and a copy takes only four of its
    // members.
    SolidsModuleInfo m_solidsModuleInfo;
    Fields m_f;
    // Mutable, so that const getters and the copy from a const source can lock it. It does not
    // travel with the data: each record keeps its own lock through copying and assignment.
    mutable CCriticalSection m_lock;
};
