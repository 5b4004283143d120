/*
 * Serializes three packets that bundle several records into one item, and manages the records they
 * hold. The first two keep each record in an AttachedRecord and put present flags ahead of the
 * records, so a loader knows what follows before it reads any of them. The third owns two lists
 * outright and copies their elements when it is copied. In each packet Serialize wraps the archive
 * in a RecordImage and hands it to Exchange, which holds the field order for both directions and
 * guards some fields by image version.
 */
#include "shared_types/protocol/rsx_group_packets.h"

#include "shared_types/records/active_sequence.h"
#include "shared_types/records/calibration.h"
#include "shared_types/records/detection_settings.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/record_image.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"

IMPLEMENT_SERIAL(CTOCRSXSmplReplPacket, CObject, 1)
IMPLEMENT_SERIAL(CTOCRSXResultConfigSeqPacket, CObject, 1)
IMPLEMENT_SERIAL(CTOCRSXAnaSummaryListPacket, CObject, 1)

namespace {

// The present flags of `records`, in order: storing takes them from the
// pointers, loading reads them.
template <class... R> void ExchangeFlags(RecordImage& image, AttachedRecord<R>&... records) {
    // Flags are derived from the pointers only when storing; on loading the pointers say nothing
    // about the image, and the flags must come from it.
    if (!image.IsLoading()) {
        (records.SyncPresent(), ...);
    }
    image(records.Present()...);
}

// Must get the same records in the same order as the flags were exchanged, since nothing here
// marks in the image which record comes next.
template <class... R> void ExchangeRecords(RecordImage& image, AttachedRecord<R>&... records) {
    (records.SerializeRecord(image.Archive()), ...);
}

} // namespace

CTOCRSXSmplReplPacket::CTOCRSXSmplReplPacket() = default;
CTOCRSXSmplReplPacket::CTOCRSXSmplReplPacket(const CTOCRSXSmplReplPacket& other) = default;
CTOCRSXSmplReplPacket& CTOCRSXSmplReplPacket::operator=(const CTOCRSXSmplReplPacket& other) = default;
CTOCRSXSmplReplPacket::~CTOCRSXSmplReplPacket() = default;

void CTOCRSXSmplReplPacket::CleanUp() {
    m_smpl.CleanUp();
    m_smplRepl.CleanUp();
    m_activeSeqRow.CleanUp();
}

void CTOCRSXSmplReplPacket::Serialize(CArchive& ar) {
    // Clears what an earlier load or Set call left, so that old records do not mix with those of
    // the new image.
    if (ar.IsLoading()) {
        CleanUp();
    }
    RecordImage image(ar);
    Exchange(image);
}

void CTOCRSXSmplReplPacket::Exchange(RecordImage& image) {
    ExchangeFlags(image, m_smpl, m_smplRepl, m_activeSeqRow);
    ExchangeRecords(image, m_smpl, m_smplRepl, m_activeSeqRow);
}

int CTOCRSXSmplReplPacket::SetSmplObject(CTOCSmplResultsHeader* record) {
    m_smpl.Set(record);
    return 0;
}

int CTOCRSXSmplReplPacket::SetSmplReplObject(CTOCSmplReplDetails* record) {
    m_smplRepl.Set(record);
    return 0;
}

int CTOCRSXSmplReplPacket::SetActiveSeqRowObject(CTOCActiveSequenceRow* record) {
    m_activeSeqRow.Set(record);
    return 0;
}

CTOCSmplResultsHeader* CTOCRSXSmplReplPacket::GetSmplObject() const {
    return m_smpl.Get();
}

CTOCSmplReplDetails* CTOCRSXSmplReplPacket::GetSmplReplObject() const {
    return m_smplRepl.Get();
}

CTOCActiveSequenceRow* CTOCRSXSmplReplPacket::GetActiveSeqRowObject() const {
    return m_activeSeqRow.Get();
}

// The last two defaults equal the values given when an image lacks these fields, so a new packet
// and one loaded from an old image agree on them.
CTOCRSXResultConfigSeqPacket::CTOCRSXResultConfigSeqPacket()
    : m_nTypeOfNDIR(0), m_dSOMCarbonContent(0.0), m_bShowSOM(TRUE), m_uTNbGraphicalScalingFactor(30) {}

CTOCRSXResultConfigSeqPacket::CTOCRSXResultConfigSeqPacket(const CTOCRSXResultConfigSeqPacket& other) =
    default;
CTOCRSXResultConfigSeqPacket&
CTOCRSXResultConfigSeqPacket::operator=(const CTOCRSXResultConfigSeqPacket& other) = default;
CTOCRSXResultConfigSeqPacket::~CTOCRSXResultConfigSeqPacket() = default;

void CTOCRSXResultConfigSeqPacket::CleanUp() {
    m_resultHeader.CleanUp();
    m_config.CleanUp();
    m_activeSeq.CleanUp();
    m_resultOtherDetails.CleanUp();
    m_co2Detector.CleanUp();
    m_tnbModule.CleanUp();
    m_peakSettings.CleanUp();
    m_rwrbSettings.CleanUp();
    m_linearizationInfo.CleanUp();
    // Of the plain values only this one is reset. The carbon content in particular must survive,
    // because loading an image older than 68 keeps it.
    m_nTypeOfNDIR = 0;
}

void CTOCRSXResultConfigSeqPacket::Serialize(CArchive& ar) {
    if (ar.IsLoading()) {
        CleanUp();
    }
    RecordImage image(ar);
    Exchange(image);
}

void CTOCRSXResultConfigSeqPacket::Exchange(RecordImage& image) {
    ExchangeFlags(image, m_resultHeader, m_config, m_activeSeq, m_resultOtherDetails, m_co2Detector,
                  m_tnbModule, m_peakSettings, m_rwrbSettings);
    // The linearization flag follows the eight others, and its record follows the eight other
    // records further down. Both tests must name the same version, or flag and record would get
    // out of step.
    if (image.Has(67)) {
        ExchangeFlags(image, m_linearizationInfo);
    }
    // Older images lack the NDIR type (0 then) and the carbon content (kept).
    image.Since(68, m_nTypeOfNDIR, 0).SinceKeep(68, m_dSOMCarbonContent);
    ExchangeRecords(image, m_resultHeader, m_config, m_activeSeq, m_resultOtherDetails, m_co2Detector,
                    m_tnbModule, m_peakSettings, m_rwrbSettings);
    if (image.Has(67)) {
        ExchangeRecords(image, m_linearizationInfo);
    }
    // An image of version 67 has none of the four plain values: the NDIR type becomes 0, the
    // carbon content stays, the show flag becomes TRUE and the factor 30. Version 70 supplies all
    // but the factor, which becomes 30.
    image.Since(68, m_bShowSOM, TRUE).Since(84, m_uTNbGraphicalScalingFactor, 30);
}

// Generates the Set and Get pair for each of the nine records. A new record needs a line below, an
// entry in CleanUp and a place in both the flag and the record step of Exchange.
#define RESULT_CONFIG_SEQ_RECORD(Setter, Getter, Type, member)                                               \
    int CTOCRSXResultConfigSeqPacket::Setter(Type* record) {                                                 \
        member.Set(record);                                                                                  \
        return 0;                                                                                            \
    }                                                                                                        \
    Type* CTOCRSXResultConfigSeqPacket::Getter() const {                                                     \
        return member.Get();                                                                                 \
    }

RESULT_CONFIG_SEQ_RECORD(SetResultHeaderObject, GetResultHeaderObject, CTOCResultHeader, m_resultHeader)
RESULT_CONFIG_SEQ_RECORD(SetConfigObject, GetConfigObject, TOCConfigStruct, m_config)
RESULT_CONFIG_SEQ_RECORD(SetActiveSeqObject, GetActiveSeqObject, CTOCActiveSequence, m_activeSeq)
RESULT_CONFIG_SEQ_RECORD(SetResultOtherDetails, GetResultOtherDetails, CTOCResultOtherDetails,
                         m_resultOtherDetails)
RESULT_CONFIG_SEQ_RECORD(SetTOCCnfgCO2DetectorObject, GetTOCCnfgCO2DetectorObject, CTOCCnfgCO2Detector,
                         m_co2Detector)
RESULT_CONFIG_SEQ_RECORD(SetTOCCnfgTNbModuleObject, GetTOCCnfgTNbModuleObject, CTOCCnfgTNbModule, m_tnbModule)
RESULT_CONFIG_SEQ_RECORD(SetTOCCnfgPeakSettingsObject, GetTOCCnfgPeakSettingsObject, CTOCCnfgPeakSettings,
                         m_peakSettings)
RESULT_CONFIG_SEQ_RECORD(SetTOCCnfgRWRBSettingsObject, GetTOCCnfgRWRBSettingsObject, CTOCCnfgRWRBSettings,
                         m_rwrbSettings)
RESULT_CONFIG_SEQ_RECORD(SetTOCLinearizationInfo, GetTOCLinearizationInfo, CTOCLinearizationInfo,
                         m_linearizationInfo)

#undef RESULT_CONFIG_SEQ_RECORD

int CTOCRSXResultConfigSeqPacket::SetTypeOfNDIR(short type) {
    m_nTypeOfNDIR = type;
    return 0;
}

int CTOCRSXResultConfigSeqPacket::SetSOMCarbonContent(double content) {
    m_dSOMCarbonContent = content;
    return 0;
}

int CTOCRSXResultConfigSeqPacket::SetIsShowSOM(BOOL show) {
    m_bShowSOM = show;
    return 0;
}

int CTOCRSXResultConfigSeqPacket::SetTNbGraphicalScalingFactor(UINT factor) {
    m_uTNbGraphicalScalingFactor = factor;
    return 0;
}

CTOCRSXAnaSummaryListPacket::CTOCRSXAnaSummaryListPacket() : m_nMethodKind(0) {}

// The lists are copied element by element rather than by pointer, because each packet deletes its
// own elements in its destructor.
CTOCRSXAnaSummaryListPacket::CTOCRSXAnaSummaryListPacket(const CTOCRSXAnaSummaryListPacket& other)
    : CObject(), m_strMethodName(other.m_strMethodName), m_nMethodKind(other.m_nMethodKind) {
    owned_list::AppendCopies(m_listCalibSummary, other.m_listCalibSummary);
    owned_list::AppendCopies(m_listCalibAnaStruct, other.m_listCalibAnaStruct);
}

CTOCRSXAnaSummaryListPacket&
CTOCRSXAnaSummaryListPacket::operator=(const CTOCRSXAnaSummaryListPacket& other) {
    if (this != &other) {
        // AppendCopies adds to what is there, so the old elements must go first. The self test
        // above keeps this from emptying the very lists about to be copied.
        CleanUp();
        m_strMethodName = other.m_strMethodName;
        m_nMethodKind = other.m_nMethodKind;
        owned_list::AppendCopies(m_listCalibSummary, other.m_listCalibSummary);
        owned_list::AppendCopies(m_listCalibAnaStruct, other.m_listCalibAnaStruct);
    }
    return *this;
}

CTOCRSXAnaSummaryListPacket::~CTOCRSXAnaSummaryListPacket() {
    CleanUp();
}

void CTOCRSXAnaSummaryListPacket::CleanUp() {
    owned_list::DeleteAll(m_listCalibSummary);
    owned_list::DeleteAll(m_listCalibAnaStruct);
}

void CTOCRSXAnaSummaryListPacket::Serialize(CArchive& ar) {
    // No CleanUp comes before this, unlike in the other two packets, so elements already in the
    // lists are not removed ahead of a load.
    RecordImage image(ar);
    Exchange(image);
}

void CTOCRSXAnaSummaryListPacket::Exchange(RecordImage& image) {
    // An image older than 66 leaves the method kind unchanged, which is 0 in a packet fresh from
    // the constructor.
    image(m_strMethodName).SinceKeep(66, m_nMethodKind);
    owned_list::Exchange(image.Archive(), m_listCalibSummary);
    owned_list::Exchange(image.Archive(), m_listCalibAnaStruct);
}
