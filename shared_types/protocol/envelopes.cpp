/*
 * Moves the request and the answer envelope through a CArchive in either direction and looks after
 * the one record each may carry. Both envelopes inherit that record handling from EnvelopePayload:
 * their Serialize exchanges the plain fields, then the present flag, then the record. The order
 * matters on loading, because the payload type must be known before LoadNewPayload can ask
 * payload_types::Creator for the right class. Storing and loading share one field sequence, so
 * moving a field changes the image for both.
 */
#include "shared_types/protocol/envelopes.h"

#include "platform/core/archive.h"
#include "shared_types/protocol/payload_types.h"

IMPLEMENT_SERIAL(CTOCRequestPacket, CObject, 1)
IMPLEMENT_SERIAL(CTOCResponsePacket, CObject, 1)

namespace {

template <class T> void Exchange(CArchive& ar, T& value) {
    if (ar.IsStoring()) {
        ar << value;
    } else {
        ar >> value;
    }
}

// The comma fold works through the values from left to right, which makes the argument order the
// image order.
template <class... T> void ExchangeAll(CArchive& ar, T&... values) {
    (Exchange(ar, values), ...);
}

// Enumerations travel as 32-bit values; any value is kept as it came.
template <class E> void ExchangeEnum(CArchive& ar, E& value) {
    INT raw = static_cast<INT>(value);
    Exchange(ar, raw);
    value = static_cast<E>(raw);
}

} // namespace

// The ownership state is left at its defaults: m_bLoaded and m_bDeleteAlways start FALSE, so
// CleanUp on the copy leaves the shared record alone.
EnvelopePayload::EnvelopePayload(const EnvelopePayload& other)
    : m_bDeleteLoaded(other.m_bDeleteLoaded), m_bPayloadPresent(other.m_bPayloadPresent),
      m_pData(other.m_pData) {}

EnvelopePayload& EnvelopePayload::operator=(const EnvelopePayload& other) {
    // Self-assignment must skip CleanUp, which could delete the very record about to be copied.
    if (this != &other) {
        CleanUp();
        m_pData = other.m_pData;
        m_bPayloadPresent = other.m_bPayloadPresent;
        m_bDeleteLoaded = other.m_bDeleteLoaded;
        // The original keeps the payload's ownership.
        m_bLoaded = FALSE;
        m_bDeleteAlways = FALSE;
    }
    return *this;
}

EnvelopePayload::~EnvelopePayload() {
    CleanUp();
}

int EnvelopePayload::SetData(CObject* obj) {
    CleanUp();
    // CleanUp clears this flag only when it deletes. A loaded record that it spared would
    // otherwise pass its mark on to obj, and a later CleanUp could delete the caller's record.
    m_bLoaded = FALSE;
    m_pData = obj;
    return 0;
}

void EnvelopePayload::CleanUp() {
    // With the default flags a record from SetData (m_bLoaded FALSE) survives and one from
    // LoadNewPayload (m_bLoaded TRUE) is deleted. A spared record keeps its pointer, so code that
    // needs the pointer gone must overwrite it or call ForgetPayload.
    if (m_pData != nullptr && (m_bDeleteAlways || (m_bDeleteLoaded && m_bLoaded))) {
        delete m_pData;
        m_pData = nullptr;
        m_bLoaded = FALSE;
        m_bPayloadPresent = FALSE;
    }
}

void EnvelopePayload::ExchangePresent(CArchive& ar) {
    if (ar.IsStoring()) {
        m_bPayloadPresent = m_pData != nullptr;
    }
    Exchange(ar, m_bPayloadPresent);
}

void EnvelopePayload::StorePayload(CArchive& ar) {
    if (m_pData != nullptr) {
        m_pData->Serialize(ar);
    }
}

// Unlike CleanUp, this ends with a null pointer in every case and does not look at
// m_bDeleteAlways.
void EnvelopePayload::ForgetPayload() {
    // A record this envelope loaded and owns is not left behind.
    if (m_bLoaded && m_bDeleteLoaded) {
        delete m_pData;
    }
    m_pData = nullptr;
    m_bLoaded = FALSE;
}

void EnvelopePayload::LoadNewPayload(CArchive& ar, INT type, EnvelopeSide side) {
    ForgetPayload();
    if (!m_bPayloadPresent) {
        return;
    }
    const payload_types::CreateFunction create = payload_types::Creator(type, side);
    if (create == nullptr) {
        // No record for this type on this side, nor for a type outside the
        // table: the envelope has no payload, and the payload bytes, whose
        // length nothing tells, stay unread (nothing follows in a message).
        m_bPayloadPresent = FALSE;
        return;
    }
    // Owned before it reads, so that a failed read leaves it to CleanUp.
    m_pData = create();
    m_bLoaded = TRUE;
    m_pData->Serialize(ar);
}

CTOCRequestPacket::CTOCRequestPacket() : m_nOxidationMode(OXIDATION_MODE_NONE), m_nPayloadType(TOC_DT_NONE) {}

CTOCRequestPacket::CTOCRequestPacket(const CTOCRequestPacket& other) = default;
CTOCRequestPacket& CTOCRequestPacket::operator=(const CTOCRequestPacket& other) = default;
CTOCRequestPacket::~CTOCRequestPacket() = default;

void CTOCRequestPacket::Serialize(CArchive& ar) {
    if (ar.IsLoading()) {
        CleanUp();
    }
    ExchangeAll(ar, m_strUserID, m_strInstrumentID, m_strRegistrationToken);
    ExchangeEnum(ar, m_nOxidationMode);
    ExchangeEnum(ar, m_nPayloadType);
    ExchangeAll(ar, m_strService, m_strCommand, m_strArg1, m_strArg2, m_strArg3, m_strArg4, m_strArg5);
    ExchangePresent(ar);
    if (ar.IsStoring()) {
        StorePayload(ar);
    } else {
        LoadNewPayload(ar, m_nPayloadType, EnvelopeSide::request);
    }
}

CTOCResponsePacket::CTOCResponsePacket() : CTOCResponsePacket(TRUE) {}

CTOCResponsePacket::CTOCResponsePacket(int deleteLoaded)
    : m_nOxidationMode(OXIDATION_MODE_NONE), m_nPayloadType(TOC_DT_NONE), m_nResultCode(0),
      m_bReadInto(FALSE) {
    // A base class member cannot be named in this initializer list, so its default TRUE is
    // overwritten here.
    m_bDeleteLoaded = deleteLoaded;
}

// The fields are listed by hand, so a new one must be added here and in operator=, or copies lose
// it silently.
CTOCResponsePacket::CTOCResponsePacket(const CTOCResponsePacket& other)
    : CObject(), EnvelopePayload(other), m_strInstrumentID(other.m_strInstrumentID),
      m_nOxidationMode(other.m_nOxidationMode), m_nPayloadType(other.m_nPayloadType),
      m_strResult1(other.m_strResult1), m_strResult2(other.m_strResult2), m_strResult3(other.m_strResult3),
      m_strResult4(other.m_strResult4), m_strResult5(other.m_strResult5),
      m_strErrorText(other.m_strErrorText), m_nResultCode(other.m_nResultCode), m_bReadInto(FALSE) {}

CTOCResponsePacket& CTOCResponsePacket::operator=(const CTOCResponsePacket& other) {
    if (this != &other) {
        EnvelopePayload::operator=(other);
        m_strInstrumentID = other.m_strInstrumentID;
        m_nOxidationMode = other.m_nOxidationMode;
        m_nPayloadType = other.m_nPayloadType;
        m_strResult1 = other.m_strResult1;
        m_strResult2 = other.m_strResult2;
        m_strResult3 = other.m_strResult3;
        m_strResult4 = other.m_strResult4;
        m_strResult5 = other.m_strResult5;
        m_strErrorText = other.m_strErrorText;
        m_nResultCode = other.m_nResultCode;
    }
    return *this;
}

CTOCResponsePacket::~CTOCResponsePacket() = default;

void CTOCResponsePacket::Serialize(CArchive& ar) {
    // Decided before anything is read, because the CleanUp below may delete the record that
    // read-into needs alive until its payload arrives.
    const bool readInto = ar.IsLoading() && m_bReadInto && GetData() != nullptr;
    if (ar.IsLoading() && !readInto) {
        CleanUp();
    }
    Exchange(ar, m_strInstrumentID);
    ExchangeEnum(ar, m_nOxidationMode);
    ExchangeEnum(ar, m_nPayloadType);
    ExchangeAll(ar, m_strResult1, m_strResult2, m_strResult3, m_strResult4, m_strResult5, m_strErrorText,
                m_nResultCode);
    ExchangePresent(ar);
    if (ar.IsStoring()) {
        StorePayload(ar);
    } else if (!readInto) {
        LoadNewPayload(ar, m_nPayloadType, EnvelopeSide::response);
    } else if (m_bPayloadPresent) {
        // The caller's own record takes the payload, whatever its type says.
        GetData()->Serialize(ar);
    } else {
        // No payload came, so the pointer is cleared and the old contents of the record cannot be
        // taken for the answer.
        ForgetPayload();
    }
}
