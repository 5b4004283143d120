/*
 * Declares three serializable packets that each travel as one item. A caller fills a packet
 * through its setters or public members and stores it, or loads it and reaches the records through
 * the getters or lists. The first two packets refer to their records by pointer, and copies refer
 * to the same ones; the third owns its list elements, and its copies get their own. The public
 * Exchange works on a RecordImage and does no clearing itself; Serialize creates that image and,
 * for the first two, clears before loading.
 */
#pragma once

// RSX data records that group several records into one item: a replicate
// with its sample and sequence row, a result header with the settings it was
// measured with, and the calibration summaries of a method. The grouped
// records follow the attach-or-own rule of AttachedRecord.
#include "platform/core/cstring.h"
#include "platform/core/object.h"
#include "shared_types/protocol/attached_record.h"
#include "shared_types/records/owned_list.h"

// Names are enough here because the packets hold these types through pointers and templates. The
// constructors, copies and destructors are defined in the .cpp, which includes the record headers.
class CTOCSmplResultsHeader;
class CTOCSmplReplDetails;
class CTOCActiveSequenceRow;
class CTOCResultHeader;
class TOCConfigStruct;
class CTOCActiveSequence;
class CTOCResultOtherDetails;
class CTOCCnfgCO2Detector;
class CTOCCnfgTNbModule;
class CTOCCnfgPeakSettings;
class CTOCCnfgRWRBSettings;
class CTOCLinearizationInfo;
class TOCMthCalibSummary;
class TOCMthCalibAnaStruct;
class RecordImage;

class CTOCRSXSmplReplPacket : public CObject {
    // The macro gives the class its runtime class, through which CreateObject can build a packet
    // without naming its type in code; that needs the default constructor below.
    DECLARE_SERIAL(CTOCRSXSmplReplPacket)
public:
    CTOCRSXSmplReplPacket();
    // Copies refer to the same records without owning them.
    CTOCRSXSmplReplPacket(const CTOCRSXSmplReplPacket& other);
    CTOCRSXSmplReplPacket& operator=(const CTOCRSXSmplReplPacket& other);
    ~CTOCRSXSmplReplPacket() override;

    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    // Each setter returns 0 whatever it is given, so the result tells a caller nothing.
    int SetSmplObject(CTOCSmplResultsHeader* record);
    int SetSmplReplObject(CTOCSmplReplDetails* record);
    int SetActiveSeqRowObject(CTOCActiveSequenceRow* record);
    CTOCSmplResultsHeader* GetSmplObject() const;
    CTOCSmplReplDetails* GetSmplReplObject() const;
    CTOCActiveSequenceRow* GetActiveSeqRowObject() const;

private:
    void CleanUp();

    AttachedRecord<CTOCSmplResultsHeader> m_smpl;
    AttachedRecord<CTOCSmplReplDetails> m_smplRepl;
    AttachedRecord<CTOCActiveSequenceRow> m_activeSeqRow;
};

// Holds nine optional records and four plain values. Some of them exist only from image version
// 67, 68 or 84 on, so a packet loaded from an older image may show defaults instead of stored
// values.
class CTOCRSXResultConfigSeqPacket : public CObject {
    DECLARE_SERIAL(CTOCRSXResultConfigSeqPacket)
public:
    CTOCRSXResultConfigSeqPacket();
    // Copies refer to the same records without owning them.
    CTOCRSXResultConfigSeqPacket(const CTOCRSXResultConfigSeqPacket& other);
    CTOCRSXResultConfigSeqPacket& operator=(const CTOCRSXResultConfigSeqPacket& other);
    ~CTOCRSXResultConfigSeqPacket() override;

    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    int SetResultHeaderObject(CTOCResultHeader* record);
    int SetConfigObject(TOCConfigStruct* record);
    int SetActiveSeqObject(CTOCActiveSequence* record);
    int SetResultOtherDetails(CTOCResultOtherDetails* record);
    int SetTOCCnfgCO2DetectorObject(CTOCCnfgCO2Detector* record);
    int SetTOCCnfgTNbModuleObject(CTOCCnfgTNbModule* record);
    int SetTOCCnfgPeakSettingsObject(CTOCCnfgPeakSettings* record);
    int SetTOCCnfgRWRBSettingsObject(CTOCCnfgRWRBSettings* record);
    int SetTOCLinearizationInfo(CTOCLinearizationInfo* record);
    CTOCResultHeader* GetResultHeaderObject() const;
    TOCConfigStruct* GetConfigObject() const;
    CTOCActiveSequence* GetActiveSeqObject() const;
    CTOCResultOtherDetails* GetResultOtherDetails() const;
    CTOCCnfgCO2Detector* GetTOCCnfgCO2DetectorObject() const;
    CTOCCnfgTNbModule* GetTOCCnfgTNbModuleObject() const;
    CTOCCnfgPeakSettings* GetTOCCnfgPeakSettingsObject() const;
    CTOCCnfgRWRBSettings* GetTOCCnfgRWRBSettingsObject() const;
    CTOCLinearizationInfo* GetTOCLinearizationInfo() const;

    int SetTypeOfNDIR(short type);
    int SetSOMCarbonContent(double content);
    int SetIsShowSOM(BOOL show);
    int SetTNbGraphicalScalingFactor(UINT factor);
    short GetTypeOfNDIR() const { return m_nTypeOfNDIR; }
    double GetSOMCarbonContent() const { return m_dSOMCarbonContent; }
    BOOL GetIsShowSOM() const { return m_bShowSOM; }
    UINT GetTNbGraphicalScalingFactor() const { return m_uTNbGraphicalScalingFactor; }

private:
    // Clears the nine records and the NDIR type; the other plain values keep what they had.
    void CleanUp();

    AttachedRecord<CTOCResultHeader> m_resultHeader;
    AttachedRecord<TOCConfigStruct> m_config;
    AttachedRecord<CTOCActiveSequence> m_activeSeq;
    AttachedRecord<CTOCResultOtherDetails> m_resultOtherDetails;
    AttachedRecord<CTOCCnfgCO2Detector> m_co2Detector;
    AttachedRecord<CTOCCnfgTNbModule> m_tnbModule;
    AttachedRecord<CTOCCnfgPeakSettings> m_peakSettings;
    AttachedRecord<CTOCCnfgRWRBSettings> m_rwrbSettings;
    AttachedRecord<CTOCLinearizationInfo> m_linearizationInfo;
    SHORT m_nTypeOfNDIR;
    double m_dSOMCarbonContent;
    // TRUE in a new packet and after loading an image older than 68.
    BOOL m_bShowSOM;
    // 30 in a new packet and after loading an image older than 84.
    UINT m_uTNbGraphicalScalingFactor;
};

// The calibration data of one method. The lists are filled by the uplink and
// owned by the packet; loading appends to them.
class CTOCRSXAnaSummaryListPacket : public CObject {
    DECLARE_SERIAL(CTOCRSXAnaSummaryListPacket)
public:
    CTOCRSXAnaSummaryListPacket();
    CTOCRSXAnaSummaryListPacket(const CTOCRSXAnaSummaryListPacket& other);
    CTOCRSXAnaSummaryListPacket& operator=(const CTOCRSXAnaSummaryListPacket& other);
    ~CTOCRSXAnaSummaryListPacket() override;

    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    CString m_strMethodName;
    OwnedList<TOCMthCalibSummary> m_listCalibSummary;
    OwnedList<TOCMthCalibAnaStruct> m_listCalibAnaStruct;
    // 1 for the solids analysis modes 27 and 28, else 0.
    INT m_nMethodKind;

private:
    // Deletes the elements of both lists; the method name and kind stay.
    void CleanUp();
};
