/*
 * Builds, resets, copies and archives the status record. Construction and Initialize put a new
 * Fields into m_f; copying and assignment go through CopyArchivedFrom, which adds four
 * solids-module values. Serialize uses the same statements to store and to load, so the order of
 * its calls is the format of the image, and both ends must change together. Its reach is wider
 * than that of the others: it also carries the CRDS blocks, which copies and Initialize leave
 * alone.
 */
#include "shared_types/status/status_struct.h"

#include "shared_types/archive/archive_field.h"

#include <utility>

IMPLEMENT_SERIAL(CTOCStatusStruct, CObject, 1)

using record_archive::Array;

CTOCStatusStruct::CTOCStatusStruct() {
    Initialize();
}

CTOCStatusStruct::CTOCStatusStruct(const CTOCStatusStruct& other) : CObject(other) {
    // The new object has a lock of its own; only the source can be in use by other threads here.
    CopyArchivedFrom(other);
}

// Self-assignment works, because the fields pass through locals and the first lock is released
// before the second is taken.
CTOCStatusStruct& CTOCStatusStruct::operator=(const CTOCStatusStruct& other) {
    CopyArchivedFrom(other);
    return *this;
}

CTOCStatusStruct::~CTOCStatusStruct() = default;

void CTOCStatusStruct::CopyArchivedFrom(const CTOCStatusStruct& other) {
    Fields fields;
    SolidsModuleInfo solids;
    {
        CSingleLock lock(&other.m_lock, TRUE);
        // Both parts are read under one lock, so the solids values belong to the same moment as
        // the fields.
        fields = other.m_f;
        solids = other.m_solidsModuleInfo;
    }
    // A value that another thread wrote to this record while the source was being copied is
    // overwritten here.
    CSingleLock lock(&m_lock, TRUE);
    m_f = std::move(fields);
    // The firmware version is not carried.
    m_solidsModuleInfo.wStatusMask = solids.wStatusMask;
    m_solidsModuleInfo.wErrorMask = solids.wErrorMask;
    m_solidsModuleInfo.wTCTemp = solids.wTCTemp;
    m_solidsModuleInfo.wAuxTemp = solids.wAuxTemp;
}

void CTOCStatusStruct::Initialize() {
    // A fresh set of fields brings new pictures, new self-test data and a
    // cleared Skate/Okapi block with it.
    Fields fields;
    // The defaults are built before the lock is taken, so other threads wait only for the move.
    CSingleLock lock(&m_lock, TRUE);
    m_f = std::move(fields);
}

void CTOCStatusStruct::Serialize(CArchive& ar) {
    CSingleLock lock(&m_lock, TRUE);
    Fields& f = m_f;

    // Bits 31 to 62, then bits 0 to 31: the form the life line has always
    // carried, which keeps every activity bit (all are below 63).
    DWORD maskHigh = static_cast<DWORD>(f.ongoingActivityMask >> 31);
    // Bit 31 travels in both words: a mask of 0x80000000 gives a high word of 1 and a low word of
    // 0x80000000, and 1 shifted by 31 joined with the low word gives 0x80000000 again.
    DWORD maskLow = static_cast<DWORD>(f.ongoingActivityMask);
    record_archive::Fields(ar, maskHigh, maskLow);
    // The words are combined only on loading; on storing the field stays untouched, so a bit 63 is
    // left out of the image but kept in the record.
    if (ar.IsLoading()) {
        f.ongoingActivityMask = (static_cast<ULONGLONG>(maskHigh) << 31) | maskLow;
    }

    record_archive::Fields(ar, f.operationalMode, f.actvCnfgNm);
    Array(ar, f.actvSmplType);
    record_archive::Field(ar, f.sampleIntroInUse);
    Array(ar, f.stateMsg);
    Array(ar, f.stateMsgType);
    Array(ar, f.dtldStateMsg);
    record_archive::Fields(ar, f.statusMsg, f.dtldStatusMsg, f.statusMsgType);
    Array(ar, f.methodName);
    record_archive::Field(ar, f.activeStateMachine);
    Array(ar, f.tmRemainingForSt);
    Array(ar, f.totTmForSt);
    Array(ar, f.tmRemainingForSmpl);
    Array(ar, f.totTmForSmpl);
    Array(ar, f.tmRemainingForRepl);
    Array(ar, f.totTmForRepl);
    Array(ar, f.curSmpl);
    record_archive::Field(ar, f.totSmpl);
    Array(ar, f.curRepl);
    Array(ar, f.totRepl);
    record_archive::Fields(ar, f.tmpChamber1, f.tmpChamber2, f.tmpTC, f.tmpPOC, f.tmpTNb, f.tmpIR);
    record_archive::Fields(ar, f.usePOCModule, f.useCO2Trap, f.useTNbModule, f.keyboardInUse, f.epc, f.efc);
    record_archive::Fields(ar, f.actvSeqChangeCnt, f.eoReplChangeCnt, f.eoSmplChangeCnt, f.runLogChangeCnt,
                           f.activeCalibChangeCnt, f.smplReplDataClearedChangeCnt, f.actvMthChangeCnt);
    record_archive::Fields(ar, f.bitMaskFan, f.bitMaskVlvA, f.bitMaskVlvB, f.bitMaskHtr);
    record_archive::Fields(ar, f.criticalMsgType, f.criticalMessage, f.co2DetectorSignal,
                           f.nitrogenDetectorSignal, f.co2DetectorMode, f.nitrogenDetectorMode);
    record_archive::Fields(ar, f.prefSeqRepl, f.prefCalibRepl, f.prefVialSize, f.actvAuditLevel,
                           f.actvAuditBitMask);
    record_archive::Fields(ar, f.selfTestCounter, f.lastSelfTestResultText, f.lastSelfTestStatus,
                           f.selfTestRunning);
    Array(ar, f.currentState);
    Array(ar, f.currentAnaMode);
    Array(ar, f.currentStatePausable);
    record_archive::Fields(ar, f.userNoticeEnabled, f.loggedInUserCount, f.lastSysErrMsg, f.sysErrChangeCtr);
    Array(ar, f.stateType);
    record_archive::Field(ar, f.useAttachedPrinter);

    EpcEfcCalibStatusData& calib = f.epcEfcCalib;
    // The blocks are archived member by member, so padding in the structures never enters the
    // image.
    record_archive::Fields(ar, calib.nCalibStep, calib.nStepRunning, calib.nLastReading, calib.byReadingCount,
                           calib.fStepValue1, calib.fStepValue2, calib.nError, calib.nUpdateCounter);
    RotaryAsInfo& rotary = f.rotaryAs;
    record_archive::Fields(ar, rotary.wRegister1, rotary.wRegister2, rotary.byRegister3, rotary.byStatus,
                           rotary.byUpdateCounter);
    LeakTestStatusStruct& leak = f.leakTestStatus;
    Array(ar, leak.anState);
    record_archive::Fields(ar, leak.strTitle, leak.strInstruction, leak.nShowSystemPressure);

    record_archive::Fields(ar, f.availableMemory, f.activeSyringeSize, f.lastCalibratedMethodName,
                           f.lastCalibratedMethodChangeCtr, f.sampleIntroAddlDetails);
    Array(ar, f.chamberUsedBySM);
    record_archive::Fields(ar, f.guiButton1SM, f.guiButton2SM, f.guiStatusScreenButton1,
                           f.guiStatusScreenButton2, f.guiPrimarySM);
    record_archive::Fields(ar, f.systemError, f.asStatusMessageBlinking, f.dtsEnableStatus,
                           f.rsxConnectStatus, f.efcEnableStatus);
    record_archive::Fields(ar, f.noOfFilesToCopy, f.noOfFilesCopied, f.noOfFilesToRemove, f.noOfFilesRemoved,
                           f.copyRemoveCompleted, f.copyRemoveErrorMessage);

    SolidsModuleInfo& solids = m_solidsModuleInfo;
    // The firmware version stays out of the image, so a loading record keeps the one it had.
    record_archive::Fields(ar, solids.wStatusMask, solids.wErrorMask, solids.wTCTemp, solids.wAuxTemp);
    SkateOkapiDetectorInfo& detector = f.skateOkapi;
    record_archive::Fields(ar, detector.wStatusMask, detector.fRelativeHumidity, detector.fCellPressure,
                           detector.fDetectorTemp, detector.fGasTemp);

    record_archive::Fields(ar, f.flashWarning, f.manualRinseStatus, f.solidMacroErrMsg, f.withCRDSModule);
    // Direct calls write the fields alone, without a class tag or the schema number of
    // IMPLEMENT_SERIAL.
    f.stateImage[0].Serialize(ar);
    f.stateImage[1].Serialize(ar);
    f.currentSelfTest.Serialize(ar);
    // Loading overwrites the CRDS blocks, although assignment keeps them.
    m_ringdownUIStatus.Serialize(ar);
    m_ringdownCRDSStatus.Serialize(ar);
}
