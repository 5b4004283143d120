/*
 * Implements the archive form of users, groups and audit policies, and of the lists that own them.
 * A single record moves its fields through Exchange; a list empties itself before a load and
 * leaves its elements to owned_list. The template bodies are kept here and instantiated for the
 * three element types.
 */
#include "shared_types/records/users.h"

#include "shared_types/records/record_image.h"
#include "shared_types/records/users_structs.h"

IMPLEMENT_SERIAL(CTOCLocalUser, CObject, 1)
IMPLEMENT_SERIAL(CTOCLocalGroup, CObject, 1)
IMPLEMENT_SERIAL(CTOCLocalAuditPolicy, CObject, 1)
IMPLEMENT_SERIAL(CTOCLocalUsersHeader, CObject, 1)
IMPLEMENT_SERIAL(CTOCLocalGroupHeader, CObject, 1)
IMPLEMENT_SERIAL(CTOCLocalAuditPolicyHeader, CObject, 1)

CTOCLocalUser::CTOCLocalUser() {
    Initialize();
}

CTOCLocalUser::CTOCLocalUser(const CTOCLocalUser& other) = default;
CTOCLocalUser& CTOCLocalUser::operator=(const CTOCLocalUser& other) = default;
CTOCLocalUser::~CTOCLocalUser() = default;

void CTOCLocalUser::Initialize() {
    m_strUserID.Empty();
    m_strPassword.Empty();
    m_strGroupID.Empty();
    m_bEnabled = FALSE;
    m_bMustChangePassword = FALSE;
}

void CTOCLocalUser::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCLocalUser::Exchange(RecordImage& image) {
    image(m_strUserID, m_strPassword, m_strGroupID, m_bEnabled, m_bMustChangePassword);
}

CTOCLocalGroup::CTOCLocalGroup() {
    Initialize();
}

CTOCLocalGroup::CTOCLocalGroup(const CTOCLocalGroup& other) = default;
CTOCLocalGroup& CTOCLocalGroup::operator=(const CTOCLocalGroup& other) = default;
CTOCLocalGroup::~CTOCLocalGroup() = default;

void CTOCLocalGroup::Initialize() {
    m_strGroupID.Empty();
    m_strDescription.Empty();
    m_dwPermissionMask = 0;
}

void CTOCLocalGroup::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCLocalGroup::Exchange(RecordImage& image) {
    image(m_strGroupID, m_strDescription, m_dwPermissionMask);
}

CTOCLocalAuditPolicy::CTOCLocalAuditPolicy() {
    Initialize();
}

CTOCLocalAuditPolicy::CTOCLocalAuditPolicy(const CTOCLocalAuditPolicy& other) = default;
CTOCLocalAuditPolicy& CTOCLocalAuditPolicy::operator=(const CTOCLocalAuditPolicy& other) = default;
CTOCLocalAuditPolicy::~CTOCLocalAuditPolicy() = default;

void CTOCLocalAuditPolicy::Initialize() {
    m_strPolicyName.Empty();
    m_strDescription.Empty();
    m_dwAuditBitMask = 0;
    // Matches the level given to records from before version 20.
    m_nAuditLevel = 1;
}

void CTOCLocalAuditPolicy::Serialize(CArchive& ar) {
    RecordImage image(ar);
    Exchange(image);
}

void CTOCLocalAuditPolicy::Exchange(RecordImage& image) {
    image(m_strPolicyName, m_strDescription, m_dwAuditBitMask);
    // Older files compared the version unsigned: a negative one counts as new.
    if (static_cast<DWORD>(image.Version()) >= 20) {
        // After the cast, -1 is 4294967295, so the level is expected in the record.
        image(m_nAuditLevel);
    } else if (image.IsLoading()) {
        // Without this, an object loaded a second time would keep its previous level. Storing must
        // not touch the member.
        m_nAuditLevel = 1;
    }
}

template <class T> void LocalRecordList<T>::Serialize(CArchive& ar) {
    if (ar.IsLoading()) {
        // Loading appends, so with two users held and three read the list would end up with five.
        // Exchange does not clear, so a direct caller has to call CleanUp first.
        CleanUp();
    }
    RecordImage image(ar);
    Exchange(image);
}

template <class T> void LocalRecordList<T>::Exchange(RecordImage& image) {
    owned_list::Exchange(image.Archive(), m_list);
}

// Other sources see only the declarations, so a list of a further type needs its own line here to
// link.
template class LocalRecordList<CTOCLocalUser>;
template class LocalRecordList<CTOCLocalGroup>;
template class LocalRecordList<CTOCLocalAuditPolicy>;

// The second time copies the first, so both are equal instead of two clock readings. This relies
// on m_dtTime1 being declared before m_dtTime2.
TOCUserStruct::TOCUserStruct() : m_dtTime1(COleDateTime::GetCurrentTime()), m_dtTime2(m_dtTime1) {}
