/*
 * Keeps audit entries and the list that carries them through an archive. An entry passes its
 * fields through Exchange in one fixed order for both storing and loading. The header record owns
 * the entries in its list, so copying it clones them, and clearing or destroying it deletes them.
 */
#include "shared_types/records/audit_log.h"

#include "shared_types/records/record_image.h"

#include <utility>

IMPLEMENT_SERIAL(CTOCAuditLog, CObject, 1)
IMPLEMENT_SERIAL(CTOCAuditLogHeader, CObject, 1)

CTOCAuditLog::CTOCAuditLog() {
    Initialize();
}

// Memberwise copying is enough, since an entry holds plain values and no pointers.
CTOCAuditLog::CTOCAuditLog(const CTOCAuditLog& other) = default;
CTOCAuditLog& CTOCAuditLog::operator=(const CTOCAuditLog& other) = default;
CTOCAuditLog::~CTOCAuditLog() = default;

void CTOCAuditLog::Initialize() {
    m_lLogID = 0;
    m_strInstrumentID.Empty();
    m_dtDateTime = COleDateTime::GetCurrentTime();
    m_strUserID.Empty();
    m_strDescription.Empty();
}

int CTOCAuditLog::CreateLog(LONG logID, CString instrumentID, COleDateTime dateTime, CString userID,
                            CString description) {
    m_lLogID = logID;
    m_strInstrumentID = std::move(instrumentID);
    m_dtDateTime = dateTime;
    m_strUserID = std::move(userID);
    m_strDescription = std::move(description);
    return 0;
}

void CTOCAuditLog::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCAuditLog::Exchange(RecordImage& image) {
    // This order is the stored layout, so changing it would misread entries already stored.
    image(m_lLogID, m_strInstrumentID, m_dtDateTime, m_strUserID, m_strDescription);
}

CTOCAuditLogHeader::CTOCAuditLogHeader() = default;

CTOCAuditLogHeader::CTOCAuditLogHeader(const CTOCAuditLogHeader& other) : CObject() {
    owned_list::AppendCopies(m_listAuditLog, other.m_listAuditLog);
}

CTOCAuditLogHeader& CTOCAuditLogHeader::operator=(const CTOCAuditLogHeader& other) {
    // Assigning a header to itself would otherwise delete its entries before copying them.
    if (this != &other) {
        CleanUp();
        owned_list::AppendCopies(m_listAuditLog, other.m_listAuditLog);
    }
    return *this;
}

CTOCAuditLogHeader::~CTOCAuditLogHeader() {
    CleanUp();
}

void CTOCAuditLogHeader::CleanUp() {
    owned_list::DeleteAll(m_listAuditLog);
}

void CTOCAuditLogHeader::Serialize(CArchive& ar) {
    // A null entry would reach every reader of the log: refuse it here.
    owned_list::Exchange(ar, m_listAuditLog);
}
