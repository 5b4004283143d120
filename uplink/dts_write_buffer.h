#pragma once

// The store side of the transfer to the RSX PC: each record handed in is
// wrapped in an RSX request packet and kept as one numbered file in the queue
// folder "DTSBuffer" below the database folder, until the sender has
// delivered it. A file appears under its numbered name only once it is
// complete. While transfer is disabled nothing is queued and every write
// returns 0.
#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "shared_types/records/enums.h"
#include "uplink/queue_files.h"

#include <cstdint>

class CObject;
class CTOCResultHeader;
class TOCConfigStruct;
class CTOCActiveSequence;
class CTOCActiveSequenceRow;
class CTOCResultOtherDetails;
class CTOCCnfgCO2Detector;
class CTOCCnfgTNbModule;
class CTOCCnfgPeakSettings;
class CTOCCnfgRWRBSettings;
class CTOCLinearizationInfo;
class CTOCSmplResultsHeader;
class CTOCSmplReplDetails;
class CRingdownSniffResultsData;
class CRingdownPulseResultsData;
class CTOCAuditLog;
class CTOCRawSignalDataBuffer;
class CTOCLIMSDataBuffer;
class CTOCCSVDataBuffer;
class TOCMethodStruct;
class CTOCCalibVerDateUpdate;
class CTOCRSXRequestPacket;

class CTOCDTSWriteBuffer {
public:
    virtual ~CTOCDTSWriteBuffer();

    static CTOCDTSWriteBuffer* GetInstance();
    // The instance if one was made, without making one.
    static CTOCDTSWriteBuffer* GetExistingInstance();
    static int Release();

    // 1 when transfer is enabled in the configuration.
    int IsEnabled();
    // The queue folder, ending in "\".
    CString GetDTSBufferPath();
    void SetInstrumentId(CString id);

    // Kept for its callers; it creates no file, since an empty numbered file
    // could never be sent and would only end in the bad-files folder.
    int WriteConfig();

    // Each write: 0 queued (or transfer disabled), -1 a required record is
    // null, -3 the file could not be created or written (or the packet would
    // not load back whole); the error text is set on every negative result.
    int WriteResultHeader(CTOCResultHeader* resultHeader, TOCConfigStruct* config,
                          CTOCActiveSequence* activeSequence, CTOCResultOtherDetails* otherDetails,
                          CTOCCnfgCO2Detector* co2Detector, CTOCCnfgTNbModule* tnbModule,
                          CTOCCnfgPeakSettings* peakSettings, CTOCCnfgRWRBSettings* rwrbSettings,
                          CTOCLinearizationInfo* linearization, short ndirType, double somCarbonContent,
                          int isShowSOM, UINT tnbScalingFactor, CString& errorText);
    int WriteResultHeaderUpdate(CTOCResultHeader* resultHeader, CString& errorText);
    int WriteSmplResultHeader(CTOCSmplResultsHeader* header, CString& errorText);
    int WriteSmplReplDetails(CTOCSmplReplDetails* details, CString& errorText);
    int WriteSmplReplPacket(CTOCSmplResultsHeader* header, CTOCSmplReplDetails* details,
                            CTOCActiveSequenceRow* activeSequenceRow, CString& errorText);
    int WriteSmplSniffResultsData(CRingdownSniffResultsData* data, CString& errorText);
    int WriteSmplPulseResultsData(CRingdownPulseResultsData* data, CString& errorText);
    int WriteAuditLog(CTOCAuditLog* entry, CString& errorText);
    int WriteRawSignalData(CTOCRawSignalDataBuffer* buffer, CString fileName, CString& errorText);
    int WriteLIMSDataFile(CTOCLIMSDataBuffer* buffer, CString fileName, int flag1, int flag2, int flag3,
                          CString text1, CString text2, CString text3, CString& errorText);
    int WriteCSVDataFile(CTOCCSVDataBuffer* buffer, CString fileName, int flag1, int flag2, int flag3,
                         CString text1, CString text2, CString text3, CString& errorText);
    int WriteMethodStruct(TOCMethodStruct* method, int isMethod, CString& errorText);
    int WriteCalibAnaSummaryPacket(TOCMethodStruct* method, CString& errorText);
    int WriteCalibVerDateUpdate(CTOCCalibVerDateUpdate* update, CString& errorText);
    int WriteSampleResultsSummaryAutoReportRequest(CString& text1, CString& text2, int isSolids,
                                                   int orientation, CString& errorText);

private:
    CTOCDTSWriteBuffer();
    CTOCDTSWriteBuffer(const CTOCDTSWriteBuffer&) = delete;
    CTOCDTSWriteBuffer& operator=(const CTOCDTSWriteBuffer&) = delete;

    // The common start of every write: nothing to do (disabled) or a record
    // missing. Returns 1 to go on, else the write's result.
    int CheckWrite(bool hasRequired, CString& errorText) const;
    // Fills the fields every packet carries.
    void PreparePacket(CTOCRSXRequestPacket& packet, CString subType, int dataType, CObject* payload) const;
    // Numbers, stores and writes one packet under the queue lock.
    int StorePacket(CTOCRSXRequestPacket& packet, LPCTSTR extension, CString& errorText);
    int WriteLIMSOrCSV(CObject* buffer, int dataType, LPCTSTR extension, CString fileName, int flag1,
                       int flag2, int flag3, CString text1, CString text2, CString text3, CString& errorText);

    // The number the next packet gets, under the queue lock.
    std::uint64_t NextQueueNumber();

    CString m_strBufferPath;
    CCriticalSection m_csQueue;
    // The highest queued number, scanned once and then kept, so that a long
    // queue costs nothing per packet.
    uplink::QueueTop m_queueTop;
    bool m_queueTopKnown = false;

    static CTOCDTSWriteBuffer* ms_pTOCDTSWriteBuffer;
    static TOCOxidationMode m_stcOxidationMode;
    static CString m_strInstrumentId;
};
