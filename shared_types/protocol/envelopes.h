#pragma once

// The request and answer of the service protocol between the panel (or a PC)
// and DeviceHost: who asks, which service and command, string arguments or
// results, a result code and optionally one record as payload, whose class
// the payload type names (payload_types.h). Neither image has a format
// version.
#include "platform/core/cstring.h"
#include "platform/core/object.h"
#include "shared_types/protocol/data_type.h"
#include "shared_types/protocol/payload_types.h"
#include "shared_types/records/enums.h"

// Payload ownership, shared by both envelopes: a payload attached with
// SetData stays the caller's; one created by loading is deleted by CleanUp
// when the delete-loaded flag is set (the default); the delete-always flag
// makes CleanUp delete any payload. A copy refers to the same payload but
// never owns it, so no payload is deleted twice.
class EnvelopePayload {
public:
    CObject* GetData() const { return m_pData; }
    // CleanUp, then attach `obj` (may be null) without ownership; returns 0.
    // The payload-present flag is left alone: storing computes it.
    int SetData(CObject* obj);
    void CleanUp();

    BOOL m_bDeleteAlways = FALSE;
    BOOL m_bDeleteLoaded = TRUE;
    BOOL m_bLoaded = FALSE;
    BOOL m_bPayloadPresent = FALSE;

protected:
    EnvelopePayload() = default;
    EnvelopePayload(const EnvelopePayload& other);
    EnvelopePayload& operator=(const EnvelopePayload& other);
    ~EnvelopePayload();

    // Storing: the present flag from the pointer, then the flag.
    // Loading: the flag as stored.
    void ExchangePresent(CArchive& ar);
    // Storing: the payload's image when present.
    void StorePayload(CArchive& ar);
    // Loading: when the flag is set, a new record of the type's class on
    // `side` reads the image and is owned as loaded; a type without a class
    // on that side, or outside the table, leaves no payload and clears the
    // flag.
    void LoadNewPayload(CArchive& ar, INT type, EnvelopeSide side);
    // The pointer becomes null; an attached record is not deleted, an owned
    // loaded one is.
    void ForgetPayload();

private:
    CObject* m_pData = nullptr;
};

class CTOCRequestPacket : public CObject, public EnvelopePayload {
    DECLARE_SERIAL(CTOCRequestPacket)
public:
    CTOCRequestPacket();
    CTOCRequestPacket(const CTOCRequestPacket& other);
    CTOCRequestPacket& operator=(const CTOCRequestPacket& other);
    ~CTOCRequestPacket() override;

    // A payload type whose request side has no record (also any type
    // outside the table) loads without payload.
    void Serialize(CArchive& ar) override;

    CString m_strUserID;
    CString m_strInstrumentID;
    CString m_strRegistrationToken;
    TOCOxidationMode m_nOxidationMode;
    TOCDataType m_nPayloadType;
    // "CORE" or "LOCALDB".
    CString m_strService;
    CString m_strCommand;
    CString m_strArg1;
    CString m_strArg2;
    CString m_strArg3;
    CString m_strArg4;
    CString m_strArg5;
};

class CTOCResponsePacket : public CObject, public EnvelopePayload {
    DECLARE_SERIAL(CTOCResponsePacket)
public:
    CTOCResponsePacket();
    explicit CTOCResponsePacket(int deleteLoaded);
    // The read-into flag is not copied: a copy starts with it clear, and
    // assignment leaves the target's as it was.
    CTOCResponsePacket(const CTOCResponsePacket& other);
    CTOCResponsePacket& operator=(const CTOCResponsePacket& other);
    ~CTOCResponsePacket() override;

    // With the read-into flag set and a record attached, the payload is read
    // into that record whatever the payload type says. Otherwise as for the
    // request, with the answer side of the table.
    void Serialize(CArchive& ar) override;

    CString m_strInstrumentID;
    TOCOxidationMode m_nOxidationMode;
    TOCDataType m_nPayloadType;
    CString m_strResult1;
    CString m_strResult2;
    CString m_strResult3;
    CString m_strResult4;
    // "RegisterUser" returns the registration token here.
    CString m_strResult5;
    CString m_strErrorText;
    // 0 success, negative failure.
    INT m_nResultCode;
    BOOL m_bReadInto;
};
