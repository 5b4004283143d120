#pragma once

// Audit log entries: who did what on which instrument, and when. The list
// record carries a portion of the local audit log; loading appends to it.
#include "platform/core/cstring.h"
#include "platform/core/datetime.h"
#include "platform/core/object.h"
#include "shared_types/records/owned_list.h"

class RecordImage;

class CTOCAuditLog : public CObject {
    DECLARE_SERIAL(CTOCAuditLog)
public:
    CTOCAuditLog();
    CTOCAuditLog(const CTOCAuditLog& other);
    CTOCAuditLog& operator=(const CTOCAuditLog& other);
    ~CTOCAuditLog() override;

    // Log ID 0, empty texts, the current local time.
    void Initialize();
    // Sets the five fields; returns 0.
    int CreateLog(LONG logID, CString instrumentID, COleDateTime dateTime, CString userID,
                  CString description);
    // The entry owns nothing.
    void CleanUp() {}
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    // Assigned when the entry is stored in the local audit log.
    LONG m_lLogID;
    CString m_strInstrumentID;
    COleDateTime m_dtDateTime;
    CString m_strUserID;
    CString m_strDescription;
};

// The image is the list alone, without a format version.
class CTOCAuditLogHeader : public CObject {
    DECLARE_SERIAL(CTOCAuditLogHeader)
public:
    CTOCAuditLogHeader();
    CTOCAuditLogHeader(const CTOCAuditLogHeader& other);
    CTOCAuditLogHeader& operator=(const CTOCAuditLogHeader& other);
    ~CTOCAuditLogHeader() override;

    void CleanUp();
    void Serialize(CArchive& ar) override;

    // In log order; entries added here become the header's.
    OwnedList<CTOCAuditLog> m_listAuditLog;
};
