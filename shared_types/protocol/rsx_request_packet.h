#pragma once

// The packet in which a result, an audit entry, a raw signal, a method,
// calibration data or an export record leaves the instrument for the RSX PC,
// and the request of the uplink's commands to it. A buffer file of the uplink
// is exactly one packet image.
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/core/object.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/records/enums.h"

class RecordImage;

class CTOCRSXRequestPacket : public CObject {
    DECLARE_SERIAL(CTOCRSXRequestPacket)
public:
    CTOCRSXRequestPacket();
    // A copy refers to the same data record but never owns it: only the
    // packet that loaded a record deletes it. The original must outlive the
    // copy's use of the record.
    CTOCRSXRequestPacket(const CTOCRSXRequestPacket& other);
    CTOCRSXRequestPacket& operator=(const CTOCRSXRequestPacket& other);
    ~CTOCRSXRequestPacket() override;

    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    // Attaches a record that stays the caller's; returns 0.
    int SetObject(CObject* obj);
    CObject* GetObjectW() const { return m_pObject; }
    // The display name of the data type, from the host program's texts.
    CString GetDataType() const;

    // The record class that a data type names, or null when it names none.
    static const CRuntimeClass* GetDataRecordClass(INT dataType);

    CString m_strRequestType;
    CString m_strRequestSubType;
    CString m_strInstrumentID;
    TOCOxidationMode m_nOxidationMode;
    COleDateTime m_dtTimeStamp;
    TOCDataType m_nDataType;
    CString m_strArg1;
    CString m_strArg2;
    CString m_strArg3;
    CString m_strArg4;
    CString m_strArg5;
    CString m_strArg6;
    CString m_strArg7;
    BOOL m_bDataPresent;

private:
    void CleanUp();

    BOOL m_bOwned;
    CObject* m_pObject;
};
