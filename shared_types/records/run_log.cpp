/*
 * Holds the entries of the run log and the list that owns them. An entry stores its five fields
 * through a RecordImage, while the header passes its list straight to the owned_list helpers for
 * copying, deleting and storing.
 */
#include "shared_types/records/run_log.h"

#include "shared_types/records/record_image.h"

IMPLEMENT_SERIAL(CTOCRunLogStruct, CObject, 1)
IMPLEMENT_SERIAL(CTOCRunLogHeader, CObject, 1)

CTOCRunLogStruct::CTOCRunLogStruct() {
    Initialize();
}

// Memberwise copying is enough here, since an entry holds plain values, texts and a date but owns
// no pointers.
CTOCRunLogStruct::CTOCRunLogStruct(const CTOCRunLogStruct& other) = default;
CTOCRunLogStruct& CTOCRunLogStruct::operator=(const CTOCRunLogStruct& other) = default;
CTOCRunLogStruct::~CTOCRunLogStruct() = default;

void CTOCRunLogStruct::Initialize() {
    nRunLogID = 0;
    typeRunLog = RUNLOG_INFO;
    tmTimeStamp = COleDateTime::GetCurrentTime();
    strUserID.Empty();
    strDescription.Empty();
}

// Overwrites the whole entry, including the time set by the constructor, and checks none of the
// arguments.
int CTOCRunLogStruct::CreateLog(int id, RunLogType type, COleDateTime time, const WCHAR* userID,
                                const WCHAR* description) {
    nRunLogID = id;
    typeRunLog = type;
    tmTimeStamp = time;
    strUserID = userID;
    strDescription = description;
    return 0;
}

void CTOCRunLogStruct::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCRunLogStruct::Exchange(RecordImage& image) {
    image(nRunLogID, typeRunLog, tmTimeStamp, strUserID, strDescription);
}

CTOCRunLogHeader::CTOCRunLogHeader() = default;

CTOCRunLogHeader::CTOCRunLogHeader(const CTOCRunLogHeader& other) : CObject() {
    owned_list::AppendCopies(m_listRunLog, other.m_listRunLog);
}

CTOCRunLogHeader& CTOCRunLogHeader::operator=(const CTOCRunLogHeader& other) {
    // CleanUp would otherwise delete the entries of a header assigned to itself before they were
    // copied.
    if (this != &other) {
        CleanUp();
        owned_list::AppendCopies(m_listRunLog, other.m_listRunLog);
    }
    return *this;
}

CTOCRunLogHeader::~CTOCRunLogHeader() {
    CleanUp();
}

void CTOCRunLogHeader::CleanUp() {
    owned_list::DeleteAll(m_listRunLog);
}

void CTOCRunLogHeader::Serialize(CArchive& ar) {
    // A null entry would reach every reader of the log: refuse it here.
    owned_list::Exchange(ar, m_listRunLog);
}
