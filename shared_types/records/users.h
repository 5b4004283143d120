#pragma once

// The device's own user management and audit policies: local users, their
// groups with the rights they grant, and the audit policies that say which
// operations the audit log records. Rights and audited operations share one
// bit layout.
#include "platform/core/cstring.h"
#include "platform/core/object.h"
#include "shared_types/records/owned_list.h"

class RecordImage;

// One bit per guarded operation; bits 26 to 31 carry none.
enum TOCQ750AuditPermissionsEnum : DWORD {
    TOCQ750_AUDIT_MONITOR_START_RUN = 0x1,
    TOCQ750_AUDIT_MONITOR_HOLD_RUN = 0x2,
    TOCQ750_AUDIT_MONITOR_ABORT_RUN = 0x4,
    TOCQ750_AUDIT_MONITOR_RESET_ALARMS = 0x8,
    TOCQ750_AUDIT_MONITOR_LOAD_ACTIVE_SEQ = 0x10,
    TOCQ750_AUDIT_MONITOR_MODIFY_ACTIVE_SEQ = 0x20,
    TOCQ750_AUDIT_MONITOR_CLEAR_RUN_LOG = 0x40,
    TOCQ750_AUDIT_EDITOR_MTH_MODIFY_MTH_SETTINGS = 0x80,
    TOCQ750_AUDIT_EDITOR_MTH_DELETE_MTH = 0x100,
    TOCQ750_AUDIT_EDITOR_MTH_MODIFY_ADV_MTH_SETTINGS = 0x200,
    TOCQ750_AUDIT_EDITOR_MTH_MODIFY_CALIB_SETTINGS = 0x400,
    TOCQ750_AUDIT_EDITOR_MTH_MODIFY_ADV_CALIB_SETTINGS = 0x800,
    TOCQ750_AUDIT_EDITOR_SEQ_MODIFY_SEQ_SETTINGS = 0x1000,
    TOCQ750_AUDIT_EDITOR_SEQ_DELETE_SEQ = 0x2000,
    TOCQ750_AUDIT_EDITOR_SAMPLEID_MODIFY_SAMPLEID_SETTINGS = 0x4000,
    TOCQ750_AUDIT_EDITOR_SAMPLEID_DELETE_SAMPLEID = 0x8000,
    TOCQ750_AUDIT_CONFIG_GENERAL_MODIFY_CONFIG_SETTINGS = 0x10000,
    TOCQ750_AUDIT_CONFIG_GENERAL_DELETE_CONFIGS = 0x20000,
    TOCQ750_AUDIT_CONFIG_GENERAL_MODIFY_ADV_CONFIG_SETTINGS = 0x40000,
    TOCQ750_AUDIT_CONFIG_SAMPLE_INTRO_MODIFY_CONFIG_SAMPLE_INTRO_SETTINGS = 0x80000,
    TOCQ750_AUDIT_CONFIG_ADV_MODIFY_CONFIG_ADV_SETTINGS = 0x100000,
    TOCQ750_AUDIT_CONFIG_SYSTEM_MODIFY_CONFIG_SYS_SETTINGS = 0x200000,
    TOCQ750_AUDIT_MAINT_PERFORM_SYS_MAINT = 0x400000,
    TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_USER_SETTINGS = 0x800000,
    TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_AUDIT_SETTINGS = 0x1000000,
    TOCQ750_AUDIT_SEC_AND_ADT_LOCAL_LOG = 0x2000000
};

// The password field holds whatever the users service stores there (a hash);
// the record only carries it as text.
class CTOCLocalUser : public CObject {
    DECLARE_SERIAL(CTOCLocalUser)
public:
    CTOCLocalUser();
    CTOCLocalUser(const CTOCLocalUser& other);
    CTOCLocalUser& operator=(const CTOCLocalUser& other);
    ~CTOCLocalUser() override;

    void Initialize();
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    CString m_strUserID;
    CString m_strPassword;
    CString m_strGroupID;
    // 0: disabled or locked; a new user is disabled.
    BOOL m_bEnabled;
    BOOL m_bMustChangePassword;
};

class CTOCLocalGroup : public CObject {
    DECLARE_SERIAL(CTOCLocalGroup)
public:
    CTOCLocalGroup();
    CTOCLocalGroup(const CTOCLocalGroup& other);
    CTOCLocalGroup& operator=(const CTOCLocalGroup& other);
    ~CTOCLocalGroup() override;

    void Initialize();
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    CString m_strGroupID;
    CString m_strDescription;
    // TOCQ750AuditPermissionsEnum bits that members may perform.
    DWORD m_dwPermissionMask;
};

class CTOCLocalAuditPolicy : public CObject {
    DECLARE_SERIAL(CTOCLocalAuditPolicy)
public:
    CTOCLocalAuditPolicy();
    CTOCLocalAuditPolicy(const CTOCLocalAuditPolicy& other);
    CTOCLocalAuditPolicy& operator=(const CTOCLocalAuditPolicy& other);
    ~CTOCLocalAuditPolicy() override;

    void Initialize();
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    CString m_strPolicyName;
    CString m_strDescription;
    // TOCQ750AuditPermissionsEnum bits written to the audit log while active.
    DWORD m_dwAuditBitMask;
    // At level 3 the panel asks for a comment on every audited operation.
    INT m_nAuditLevel;
};

// The lists of all users, groups and policies. Each owns its elements; a
// loaded list replaces what the record held, and a list that holds a null
// entry is refused once it has been read.
template <class T> class LocalRecordList : public CObject {
public:
    LocalRecordList() = default;
    LocalRecordList(const LocalRecordList& other) { owned_list::AppendCopies(m_list, other.m_list); }
    LocalRecordList& operator=(const LocalRecordList& other) {
        if (this != &other) {
            CleanUp();
            owned_list::AppendCopies(m_list, other.m_list);
        }
        return *this;
    }
    ~LocalRecordList() override { CleanUp(); }

    void CleanUp() { owned_list::DeleteAll(m_list); }
    BOOL ValidateData() const { return owned_list::HasNoNull(m_list); }
    void Serialize(CArchive& ar) override;
    void Exchange(RecordImage& image);

    OwnedList<T> m_list;
};

class CTOCLocalUsersHeader : public LocalRecordList<CTOCLocalUser> {
    DECLARE_SERIAL(CTOCLocalUsersHeader)
public:
    CTOCLocalUsersHeader() = default;
};

class CTOCLocalGroupHeader : public LocalRecordList<CTOCLocalGroup> {
    DECLARE_SERIAL(CTOCLocalGroupHeader)
public:
    CTOCLocalGroupHeader() = default;
};

class CTOCLocalAuditPolicyHeader : public LocalRecordList<CTOCLocalAuditPolicy> {
    DECLARE_SERIAL(CTOCLocalAuditPolicyHeader)
public:
    CTOCLocalAuditPolicyHeader() = default;
};
