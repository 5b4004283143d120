/*
 * Turns records into numbered files that wait in a queue folder for delivery to the RSX PC. The
 * queuing methods share one path: CheckWrite decides whether to go on, PreparePacket labels a
 * request packet and attaches the record, and StorePacket numbers it and writes it through
 * WritePacketFile. All of this runs in the caller's thread, so with transfer enabled a result of 0
 * means the file has been written. One shared instance holds the folder and the highest queue
 * number. Its m_csQueue guards the numbering and the use of the static instrument identifier,
 * while instanceLock guards only the instance pointer.
 */
#include "uplink/dts_write_buffer.h"

#include "platform/core/archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/file.h"
#include "platform/os/clock.h"
#include "platform/os/directory.h"
#include "shared_types/protocol/data_buffers.h"
#include "shared_types/protocol/rsx_group_packets.h"
#include "shared_types/protocol/rsx_request_packet.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/audit_log.h"
#include "shared_types/records/calibration.h"
#include "shared_types/records/crds_results.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_helper.h"
#include "uplink/queue_files.h"
#include "uplink/uplink_text_ids.h"
#include <mutex>

CTOCDTSWriteBuffer* CTOCDTSWriteBuffer::ms_pTOCDTSWriteBuffer = nullptr;
TOCOxidationMode CTOCDTSWriteBuffer::m_stcOxidationMode = OXIDATION_MODE_NONE;
CString CTOCDTSWriteBuffer::m_strInstrumentId;

namespace {

constexpr int kArchiveBufferBytes = 4096;
// The solids analysis modes mark a calibration packet as one of a solids method.
constexpr int kFirstSolidsAnalysisMode = 27;
constexpr int kLastSolidsAnalysisMode = 28;

// Any non-zero flag counts as yes: 1 and -1 both give "Y", 0 gives "N".
LPCTSTR YesNo(int flag) {
    return flag != 0 ? _T("Y") : _T("N");
}

// Writes the packet's image into a new file. A file being created only
// appears under its name when closed whole, so the sender never meets half a
// packet; a failure leaves no file at all.
int WritePacketFile(CTOCRSXRequestPacket& packet, const CString& path, CString& errorText) {
    // Failing to open and failing to write both return -3 and differ only in the error text.
    // Exceptions thrown while writing end in this function, so the caller has only the result to
    // look at.
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive)) {
        errorText = CDTSHelper::LoadStringW(uplink_text::kUnableToCreateFile);
        return -3;
    }
    try {
        // The archive has its own block so that it is finished before the file is closed below. It
        // passes the data on through a 4096-byte buffer, so a disk error can surface during
        // Serialize as well as in Close.
        CArchive ar(&file, CArchive::store, kArchiveBufferBytes);
        try {
            packet.Serialize(ar);
            ar.Close();
        } catch (...) {
            ar.Abort();
            throw;
        }
        // Closing stays inside the try because it can fail too, and only a successful close puts
        // the file under its queue name.
        file.Close();
    } catch (...) {
        file.Abort();
        errorText = CDTSHelper::LoadStringW(uplink_text::kUnableToWriteFile);
        return -3;
    }
    return 0;
}

} // namespace

// Folder, oxidation mode and instrument identifier are taken from the configuration once. A later
// change of the database path or the mode is not seen until Release and a fresh GetInstance; the
// identifier can also be replaced through SetInstrumentId.
CTOCDTSWriteBuffer::CTOCDTSWriteBuffer() {
    const CTOCDTSConfiguration* configuration = CTOCDTSConfiguration::GetInstance();
    m_strBufferPath = uplink::QueueFolderOf(configuration->GetDBPath());
    CSingleLock lock(&m_csQueue, TRUE);
    m_stcOxidationMode = configuration->GetOxidationMode();
    m_strInstrumentId = configuration->GetInstrumentID();
}

CTOCDTSWriteBuffer::~CTOCDTSWriteBuffer() = default;

namespace {
// Audit entries are queued from several threads; the instance is made once.
std::mutex instanceLock;
} // namespace

CTOCDTSWriteBuffer* CTOCDTSWriteBuffer::GetInstance() {
    std::lock_guard lock(instanceLock);
    // Test and creation sit under one lock, so two first callers get the same object. If the
    // constructor throws, the pointer stays null and the next call tries again.
    if (ms_pTOCDTSWriteBuffer == nullptr) {
        ms_pTOCDTSWriteBuffer = new CTOCDTSWriteBuffer();
    }
    return ms_pTOCDTSWriteBuffer;
}

CTOCDTSWriteBuffer* CTOCDTSWriteBuffer::GetExistingInstance() {
    std::lock_guard lock(instanceLock);
    return ms_pTOCDTSWriteBuffer;
}

// Ends the instance, not the queue: the files stay in the folder. Pointers handed out earlier are
// dead afterwards, so their users must have finished first. Deleting null does nothing, so a
// second call simply returns 0 again.
int CTOCDTSWriteBuffer::Release() {
    std::lock_guard lock(instanceLock);
    delete ms_pTOCDTSWriteBuffer;
    ms_pTOCDTSWriteBuffer = nullptr;
    return 0;
}

int CTOCDTSWriteBuffer::IsEnabled() {
    return CTOCDTSConfiguration::GetInstance()->IsDTSEnabled() != 0 ? 1 : 0;
}

CString CTOCDTSWriteBuffer::GetDTSBufferPath() {
    return m_strBufferPath;
}

void CTOCDTSWriteBuffer::SetInstrumentId(CString id) {
    // Writers read the identifier under the queue lock.
    CSingleLock lock(&m_csQueue, TRUE);
    // Applies to packets stored from now on; files already queued keep the old identifier. When
    // the constructor runs again, the configured one replaces this value.
    m_strInstrumentId = id;
}

int CTOCDTSWriteBuffer::WriteConfig() {
    return 0;
}

// The switch is tested first: with transfer disabled, a missing record gives 0 and no error text,
// not -1. Callers go on only at 1 and return anything else as their own result.
int CTOCDTSWriteBuffer::CheckWrite(bool hasRequired, CString& errorText) const {
    if (CTOCDTSConfiguration::GetInstance()->IsDTSEnabled() == 0) {
        return 0;
    }
    if (!hasRequired) {
        errorText = CDTSHelper::LoadStringW(uplink_text::kDataEmpty);
        return -1;
    }
    return 1;
}

// The payload is handed over as a pointer, so the record must stay alive until StorePacket has
// serialized it. Instrument identifier and oxidation mode are not filled in here, because they are
// read under the queue lock, which StorePacket takes.
void CTOCDTSWriteBuffer::PreparePacket(CTOCRSXRequestPacket& packet, CString subType, int dataType,
                                       CObject* payload) const {
    packet.m_strRequestType = _T("DATA");
    packet.m_strRequestSubType = subType;
    packet.m_nDataType = static_cast<TOCDataType>(dataType);
    packet.SetObject(payload);
}

// The caller must hold m_csQueue until it has recorded the new top, or two packets could get the
// same number. While the file with number 41 is the known top and still in the folder, the result
// is 42 after one attribute query, without listing the folder.
std::uint64_t CTOCDTSWriteBuffer::NextQueueNumber() {
    // The sender takes the lowest files first, so the highest one goes only
    // when the queue has emptied (or by a hand in the folder): then the
    // folder is scanned again and the numbering starts over as before.
    if (!m_queueTopKnown || m_queueTop.name.IsEmpty() ||
        platform::GetFileAttributes((m_strBufferPath + m_queueTop.name).ToUtf8()) ==
            platform::INVALID_FILE_ATTRIBUTES) {
        m_queueTop = uplink::HighestQueued(m_strBufferPath);
        m_queueTopKnown = true;
    }
    return m_queueTop.number + 1;
}

// Picking the number, writing the file and recording the new top happen under one lock, so packets
// from several threads get their numbers in the order in which they are written. The type check
// comes before the lock, and a refused packet uses up no number.
int CTOCDTSWriteBuffer::StorePacket(CTOCRSXRequestPacket& packet, LPCTSTR extension, CString& errorText) {
    // A record the packet class cannot load again would reach the RSX PC
    // without its data; refuse it here rather than lose it there.
    if (packet.GetObjectW() != nullptr &&
        CTOCRSXRequestPacket::GetDataRecordClass(packet.m_nDataType) == nullptr) {
        errorText.Format(_T("DTS: Data type %d cannot be transferred to the RSX PC."),
                         static_cast<int>(packet.m_nDataType));
        return -3;
    }
    CSingleLock lock(&m_csQueue, TRUE);
    packet.m_strInstrumentID = m_strInstrumentId;
    packet.m_nOxidationMode = m_stcOxidationMode;

    const std::uint64_t number = NextQueueNumber();
    CString name;
    // Number 42 with ".aul" gives "000042-", the time stamp and ".aul". The hyphen ends the digits
    // for LeadingNumber, so the stamp cannot run into the number. Six digits is only the least
    // width: 1000000 is written in full.
    name.Format(_T("%06llu-%s%s"), static_cast<unsigned long long>(number), TOCGenUtil::GetTimeStamp(),
                extension);
    const CString path = m_strBufferPath + name;

    const DWORD started = platform::Clock::GetTickCount();
    const int result = WritePacketFile(packet, path, errorText);
    if (result == 0) {
        // Recorded only once the whole file exists. After a failure the old top stays, and the
        // next packet tries the same number again.
        m_queueTop = {number, name};
    }
    if (result == 0 && CTOCQ750IniConfig::GetInstance()->FileRWTime) {
        CString trace;
        // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32. It covers creating and writing the file, not the wait for the lock.
        trace.Format(_T("Elapse time to write '%s' to DTS Buffer is %d milli seconds.\n"), path,
                     static_cast<int>(platform::Clock::GetTickCount() - started));
        TOCGenUtil::WriteToDebugFile(trace);
    }
    return result;
}

// Only the first three records are required; the other pointers go into the group as they come,
// null or not. One packet holds them all, so they are queued together or not at all.
int CTOCDTSWriteBuffer::WriteResultHeader(
    CTOCResultHeader* resultHeader, TOCConfigStruct* config, CTOCActiveSequence* activeSequence,
    CTOCResultOtherDetails* otherDetails, CTOCCnfgCO2Detector* co2Detector, CTOCCnfgTNbModule* tnbModule,
    CTOCCnfgPeakSettings* peakSettings, CTOCCnfgRWRBSettings* rwrbSettings,
    CTOCLinearizationInfo* linearization, short ndirType, double somCarbonContent, int isShowSOM,
    UINT tnbScalingFactor, CString& errorText) {
    const int check =
        CheckWrite(resultHeader != nullptr && config != nullptr && activeSequence != nullptr, errorText);
    if (check != 1) {
        return check;
    }
    // Declared before the packet and so destroyed after it, which keeps the group alive for as
    // long as the packet refers to it.
    CTOCRSXResultConfigSeqPacket group;
    group.SetResultHeaderObject(resultHeader);
    group.SetConfigObject(config);
    group.SetActiveSeqObject(activeSequence);
    group.SetResultOtherDetails(otherDetails);
    group.SetTOCCnfgCO2DetectorObject(co2Detector);
    group.SetTOCCnfgTNbModuleObject(tnbModule);
    group.SetTOCCnfgPeakSettingsObject(peakSettings);
    group.SetTOCCnfgRWRBSettingsObject(rwrbSettings);
    group.SetTOCLinearizationInfo(linearization);
    group.SetTypeOfNDIR(ndirType);
    group.SetSOMCarbonContent(somCarbonContent);
    group.SetIsShowSOM(isShowSOM);
    group.SetTNbGraphicalScalingFactor(tnbScalingFactor);
    CTOCRSXRequestPacket packet;
    PreparePacket(packet, CString(), TOC_DT_RSX_RESULT_CONFIG_SEQ_PACKET, &group);
    return StorePacket(packet, _T(".rdh"), errorText);
}

int CTOCDTSWriteBuffer::WriteResultHeaderUpdate(CTOCResultHeader* resultHeader, CString& errorText) {
    const int check = CheckWrite(resultHeader != nullptr, errorText);
    if (check != 1) {
        return check;
    }
    CTOCRSXRequestPacket packet;
    // The sub type and the data type set this lone header apart from the group that
    // WriteResultHeader queues.
    PreparePacket(packet, _T("UpdateResultHeader"), TOC_DT_RESULT_HEADER, resultHeader);
    return StorePacket(packet, _T(".rhu"), errorText);
}

int CTOCDTSWriteBuffer::WriteSmplResultHeader(CTOCSmplResultsHeader* header, CString& errorText) {
    const int check = CheckWrite(header != nullptr, errorText);
    if (check != 1) {
        return check;
    }
    CTOCRSXRequestPacket packet;
    PreparePacket(packet, CString(), TOC_DT_SMPL_RESULTS_HEADER, header);
    return StorePacket(packet, _T(".smp"), errorText);
}

int CTOCDTSWriteBuffer::WriteSmplReplDetails(CTOCSmplReplDetails* details, CString& errorText) {
    const int check = CheckWrite(details != nullptr, errorText);
    if (check != 1) {
        return check;
    }
    CTOCRSXRequestPacket packet;
    PreparePacket(packet, CString(), TOC_DT_SMPL_REPL_DETAILS, details);
    return StorePacket(packet, _T(".rpl"), errorText);
}

// Shares ".smp" with WriteSmplResultHeader; the data type inside the packet, not the extension,
// tells the group from the lone header. The same holds for the three kinds of record stored as
// ".rpl".
int CTOCDTSWriteBuffer::WriteSmplReplPacket(CTOCSmplResultsHeader* header, CTOCSmplReplDetails* details,
                                            CTOCActiveSequenceRow* activeSequenceRow, CString& errorText) {
    const int check =
        CheckWrite(header != nullptr && details != nullptr && activeSequenceRow != nullptr, errorText);
    if (check != 1) {
        return check;
    }
    CTOCRSXSmplReplPacket group;
    group.SetSmplObject(header);
    group.SetSmplReplObject(details);
    group.SetActiveSeqRowObject(activeSequenceRow);
    CTOCRSXRequestPacket packet;
    PreparePacket(packet, CString(), TOC_DT_RSX_SMPL_REPL_PACKET, &group);
    return StorePacket(packet, _T(".smp"), errorText);
}

int CTOCDTSWriteBuffer::WriteSmplSniffResultsData(CRingdownSniffResultsData* data, CString& errorText) {
    const int check = CheckWrite(data != nullptr, errorText);
    if (check != 1) {
        return check;
    }
    CTOCRSXRequestPacket packet;
    PreparePacket(packet, CString(), TOC_DT_RINGDOWN_SNIFF_RESULTS, data);
    return StorePacket(packet, _T(".rpl"), errorText);
}

int CTOCDTSWriteBuffer::WriteSmplPulseResultsData(CRingdownPulseResultsData* data, CString& errorText) {
    const int check = CheckWrite(data != nullptr, errorText);
    if (check != 1) {
        return check;
    }
    CTOCRSXRequestPacket packet;
    PreparePacket(packet, CString(), TOC_DT_RINGDOWN_PULSE_RESULTS, data);
    return StorePacket(packet, _T(".rpl"), errorText);
}

int CTOCDTSWriteBuffer::WriteAuditLog(CTOCAuditLog* entry, CString& errorText) {
    const int check = CheckWrite(entry != nullptr, errorText);
    if (check != 1) {
        return check;
    }
    CTOCRSXRequestPacket packet;
    PreparePacket(packet, CString(), TOC_DT_AUDIT_LOG_ENTRY, entry);
    return StorePacket(packet, _T(".aul"), errorText);
}

int CTOCDTSWriteBuffer::WriteRawSignalData(CTOCRawSignalDataBuffer* buffer, CString fileName,
                                           CString& errorText) {
    const int check = CheckWrite(buffer != nullptr, errorText);
    if (check != 1) {
        return check;
    }
    CTOCRSXRequestPacket packet;
    PreparePacket(packet, CString(), TOC_DT_RAW_SIGNAL, buffer);
    // The name only travels along as an argument; the file in the queue folder gets its own
    // numbered name from StorePacket.
    packet.m_strArg1 = fileName;
    return StorePacket(packet, _T(".dat"), errorText);
}

// Common body of the LIMS and CSV writes, which differ only in data type and extension. The
// arguments go by position: file name in 1, flags in 2 to 4, texts in 5 to 7. Flags 1, 0, 1 travel
// as "Y", "N", "Y".
int CTOCDTSWriteBuffer::WriteLIMSOrCSV(CObject* buffer, int dataType, LPCTSTR extension, CString fileName,
                                       int flag1, int flag2, int flag3, CString text1, CString text2,
                                       CString text3, CString& errorText) {
    const int check = CheckWrite(buffer != nullptr, errorText);
    if (check != 1) {
        return check;
    }
    CTOCRSXRequestPacket packet;
    PreparePacket(packet, CString(), dataType, buffer);
    packet.m_strArg1 = fileName;
    packet.m_strArg2 = YesNo(flag1);
    packet.m_strArg3 = YesNo(flag2);
    packet.m_strArg4 = YesNo(flag3);
    packet.m_strArg5 = text1;
    packet.m_strArg6 = text2;
    packet.m_strArg7 = text3;
    return StorePacket(packet, extension, errorText);
}

int CTOCDTSWriteBuffer::WriteLIMSDataFile(CTOCLIMSDataBuffer* buffer, CString fileName, int flag1, int flag2,
                                          int flag3, CString text1, CString text2, CString text3,
                                          CString& errorText) {
    return WriteLIMSOrCSV(buffer, TOC_DT_LIMS_DATA, _T(".lim"), fileName, flag1, flag2, flag3, text1, text2,
                          text3, errorText);
}

int CTOCDTSWriteBuffer::WriteCSVDataFile(CTOCCSVDataBuffer* buffer, CString fileName, int flag1, int flag2,
                                         int flag3, CString text1, CString text2, CString text3,
                                         CString& errorText) {
    return WriteLIMSOrCSV(buffer, TOC_DT_CSV_DATA, _T(".csv"), fileName, flag1, flag2, flag3, text1, text2,
                          text3, errorText);
}

// isMethod changes only the sub type. Data type and extension are the same either way, so "Method"
// or "Calib" is what tells the two uses apart.
int CTOCDTSWriteBuffer::WriteMethodStruct(TOCMethodStruct* method, int isMethod, CString& errorText) {
    const int check = CheckWrite(method != nullptr, errorText);
    if (check != 1) {
        return check;
    }
    CTOCRSXRequestPacket packet;
    PreparePacket(packet, isMethod != 0 ? _T("Method") : _T("Calib"), TOC_DT_METHOD, method);
    return StorePacket(packet, _T(".mth"), errorText);
}

int CTOCDTSWriteBuffer::WriteCalibAnaSummaryPacket(TOCMethodStruct* method, CString& errorText) {
    const int check = CheckWrite(method != nullptr, errorText);
    if (check != 1) {
        return check;
    }
    CTOCRSXAnaSummaryListPacket group;
    group.m_strMethodName = method->strName;
    owned_list::AppendCopies(group.m_listCalibSummary, method->lstCalibSummary);
    owned_list::AppendCopies(group.m_listCalibAnaStruct, method->lstCalibAna);
    // Modes 27 and 28 give kind 1; any other value, such as 26, gives 0.
    const int mode = static_cast<int>(method->amActive);
    group.m_nMethodKind = (mode == kFirstSolidsAnalysisMode || mode == kLastSolidsAnalysisMode) ? 1 : 0;
    CTOCRSXRequestPacket packet;
    PreparePacket(packet, CString(), TOC_DT_RSX_ANA_SUMMARY_LIST_PACKET, &group);
    return StorePacket(packet, _T(".clb"), errorText);
}

int CTOCDTSWriteBuffer::WriteCalibVerDateUpdate(CTOCCalibVerDateUpdate* update, CString& errorText) {
    const int check = CheckWrite(update != nullptr, errorText);
    if (check != 1) {
        return check;
    }
    CTOCRSXRequestPacket packet;
    PreparePacket(packet, _T("CalibVerInfo"), TOC_DT_CALIB_VER_DATE_UPDATE, update);
    return StorePacket(packet, _T(".clu"), errorText);
}

// A request without a record: nothing can be missing, so CheckWrite gets true and stops only when
// transfer is disabled. The null payload also passes StorePacket's check for a record class, and
// the request is told by sub type and arguments alone.
int CTOCDTSWriteBuffer::WriteSampleResultsSummaryAutoReportRequest(CString& text1, CString& text2,
                                                                   int isSolids, int orientation,
                                                                   CString& errorText) {
    const int check = CheckWrite(true, errorText);
    if (check != 1) {
        return check;
    }
    CTOCRSXRequestPacket packet;
    PreparePacket(packet, _T("SampleResultsSummaryAutoReportPrint"), TOC_DT_NONE, nullptr);
    packet.m_strArg1 = text1;
    packet.m_strArg2 = _T("1");
    packet.m_strArg3 = text2;
    packet.m_strArg4 = isSolids != 0 ? _T("SolidsSample") : _T("NonSolidsSample");
    // Only 1 gives portrait; 0, 2 or any other value gives landscape.
    packet.m_strArg5 = orientation == 1 ? _T("Portrait") : _T("Landscape");
    return StorePacket(packet, _T(".prr"), errorText);
}
