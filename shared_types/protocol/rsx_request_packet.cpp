/*
 * Carries one RSX request: identifying strings, a time stamp, seven string arguments and
 * optionally one record whose class follows from the data type. A constant table links each data
 * type to its record class and its display text, and serves both loading and GetDataType.
 * SetObject lends the packet a record, whereas Exchange creates one when loading and marks it
 * owned; CleanUp deletes only the owned kind. The data type is read before the record, since it
 * selects the class to create.
 */
#include "shared_types/protocol/rsx_request_packet.h"

#include "shared_types/protocol/data_buffers.h"
#include "shared_types/protocol/rsx_group_packets.h"
#include "shared_types/records/audit_log.h"
#include "shared_types/records/calibration.h"
#include "shared_types/records/method.h"
#include "shared_types/records/record_image.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"
#include "shared_types/util/toc_gen_util.h"

#include <iterator>

IMPLEMENT_SERIAL(CTOCRSXRequestPacket, CObject, 1)

namespace {

struct RsxDataType {
    INT type;
    const CRuntimeClass* recordClass;
    UINT deviceTextId;
    UINT panelTextId;
};

// Data types can share a label: the replicate record and the replicate packet both use 1743 and
// 57555, so the text cannot be turned back into a type.
const RsxDataType kDataTypes[] = {
    {TOC_DT_RESULT_HEADER, RUNTIME_CLASS(CTOCResultHeader), 1741, 57550},
    {TOC_DT_SMPL_RESULTS_HEADER, RUNTIME_CLASS(CTOCSmplResultsHeader), 1742, 57556},
    {TOC_DT_SMPL_REPL_DETAILS, RUNTIME_CLASS(CTOCSmplReplDetails), 1743, 57555},
    {TOC_DT_RSX_SMPL_REPL_PACKET, RUNTIME_CLASS(CTOCRSXSmplReplPacket), 1743, 57555},
    {TOC_DT_RSX_RESULT_CONFIG_SEQ_PACKET, RUNTIME_CLASS(CTOCRSXResultConfigSeqPacket), 1744, 57551},
    {TOC_DT_AUDIT_LOG_ENTRY, RUNTIME_CLASS(CTOCAuditLog), 1745, 57475},
    {TOC_DT_RAW_SIGNAL, RUNTIME_CLASS(CTOCRawSignalDataBuffer), 1746, 57544},
    {TOC_DT_METHOD, RUNTIME_CLASS(TOCMethodStruct), 1747, 57511},
    {TOC_DT_RSX_ANA_SUMMARY_LIST_PACKET, RUNTIME_CLASS(CTOCRSXAnaSummaryListPacket), 1748, 57476},
    {TOC_DT_CALIB_VER_DATE_UPDATE, RUNTIME_CLASS(CTOCCalibVerDateUpdate), 1749, 57477},
    {TOC_DT_LIMS_DATA, RUNTIME_CLASS(CTOCLIMSDataBuffer), 3070, 57662},
    {TOC_DT_CSV_DATA, RUNTIME_CLASS(CTOCCSVDataBuffer), 4037, 57783},
};

// "[Bad Data Type]"
constexpr UINT kBadDataTypeDeviceTextId = 1750;
constexpr UINT kBadDataTypePanelTextId = 57462;

// The first match wins, so a type should have one row only. Null means that the type names no
// record.
const RsxDataType* FindDataType(INT type) {
    for (const RsxDataType& entry : kDataTypes) {
        if (entry.type == type) {
            return &entry;
        }
    }
    return nullptr;
}

// Each build uses just one parameter, which is why both are marked maybe_unused. For TOC_DT_METHOD
// the result is 57511 with PANEL_TYPES defined and 1747 without it.
constexpr UINT HostTextId([[maybe_unused]] UINT deviceId, [[maybe_unused]] UINT panelId) {
#ifdef PANEL_TYPES
    return panelId;
#else
    return deviceId;
#endif
}

} // namespace

CTOCRSXRequestPacket::CTOCRSXRequestPacket()
    : m_nOxidationMode(OXIDATION_MODE_NONE), m_dtTimeStamp(COleDateTime::GetCurrentTime()),
      m_nDataType(TOC_DT_NONE), m_bDataPresent(FALSE), m_bOwned(FALSE), m_pObject(nullptr) {}

// Both members must be set before the assignment, which calls SetObject and through it CleanUp; an
// unset m_bOwned could make that delete a stray pointer.
CTOCRSXRequestPacket::CTOCRSXRequestPacket(const CTOCRSXRequestPacket& other)
    : CObject(), m_bOwned(FALSE), m_pObject(nullptr) {
    *this = other;
}

CTOCRSXRequestPacket& CTOCRSXRequestPacket::operator=(const CTOCRSXRequestPacket& other) {
    // Without this test, SetObject would delete an owned record and then attach the dead pointer
    // again.
    if (this == &other) {
        return *this;
    }
    // The target only borrows the record, so it must not use it after the source has deleted it.
    SetObject(other.m_pObject);
    m_strRequestType = other.m_strRequestType;
    m_strRequestSubType = other.m_strRequestSubType;
    m_strInstrumentID = other.m_strInstrumentID;
    m_nOxidationMode = other.m_nOxidationMode;
    m_dtTimeStamp = other.m_dtTimeStamp;
    m_nDataType = other.m_nDataType;
    m_strArg1 = other.m_strArg1;
    m_strArg2 = other.m_strArg2;
    m_strArg3 = other.m_strArg3;
    m_strArg4 = other.m_strArg4;
    m_strArg5 = other.m_strArg5;
    m_strArg6 = other.m_strArg6;
    m_strArg7 = other.m_strArg7;
    m_bDataPresent = other.m_bDataPresent;
    return *this;
}

CTOCRSXRequestPacket::~CTOCRSXRequestPacket() {
    CleanUp();
}

void CTOCRSXRequestPacket::CleanUp() {
    if (m_bOwned) {
        delete m_pObject;
    }
    m_pObject = nullptr;
    m_bOwned = FALSE;
}

int CTOCRSXRequestPacket::SetObject(CObject* obj) {
    CleanUp();
    m_pObject = obj;
    return 0;
}

const CRuntimeClass* CTOCRSXRequestPacket::GetDataRecordClass(INT dataType) {
    const RsxDataType* entry = FindDataType(dataType);
    return entry != nullptr ? entry->recordClass : nullptr;
}

CString CTOCRSXRequestPacket::GetDataType() const {
    const RsxDataType* entry = FindDataType(m_nDataType);
    return TOCGenUtil::LoadStringW(entry != nullptr
                                       ? HostTextId(entry->deviceTextId, entry->panelTextId)
                                       : HostTextId(kBadDataTypeDeviceTextId, kBadDataTypePanelTextId));
}

void CTOCRSXRequestPacket::Serialize(CArchive& ar) {
    if (ar.IsLoading()) {
        CleanUp();
    }
    RecordImage image(ar);
    Exchange(image);
}

void CTOCRSXRequestPacket::Exchange(RecordImage& image) {
    if (!image.IsLoading()) {
        // Storing derives the flag from the pointer, so a stale value from an earlier load or copy
        // cannot reach the image.
        m_bDataPresent = m_pObject != nullptr;
    }
    // The present flag ends the chain and is exchanged for every image version. A version 57 image
    // supplies arguments 1 to 6, leaves argument 7 empty and goes straight on to the flag.
    image(m_strRequestType, m_strRequestSubType, m_strInstrumentID, m_nOxidationMode, m_dtTimeStamp,
          m_nDataType, m_strArg1, m_strArg2)
        .Since(54, m_strArg3, CString())
        .Since(54, m_strArg4, CString())
        .Since(54, m_strArg5, CString())
        .Since(57, m_strArg6, CString())
        .Since(82, m_strArg7, CString())(m_bDataPresent);
    CArchive& ar = image.Archive();
    if (!image.IsLoading()) {
        if (m_pObject != nullptr) {
            m_pObject->Serialize(ar);
        }
        return;
    }
    if (!m_bDataPresent) {
        return;
    }
    const CRuntimeClass* recordClass = GetDataRecordClass(m_nDataType);
    if (recordClass == nullptr) {
        // A type that names no record: the packet loads without one.
        m_bDataPresent = FALSE;
        return;
    }
    m_pObject = recordClass->CreateObject();
    // Set before the record reads itself: if Serialize throws, CleanUp or the destructor still
    // deletes it.
    m_bOwned = TRUE;
    m_pObject->Serialize(ar);
}
