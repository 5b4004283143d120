#pragma once

// The local audit policies ("\LocalUsers\LocalAuditPolicy.aud" of the
// database folder, only read) and the RSX PC's active global policy.
#include "local_records/settings/service_singleton.h"
#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/users.h"

class CLocalAuditPolicyService : public ModeGatedSingleton<CLocalAuditPolicyService> {
public:
    // Transfer disabled, or the command channel cannot connect.
    static constexpr int kGlobalUnavailable = -5;
    // The PC's policy has undefined bits, a level outside 1 to 3, or no number.
    static constexpr int kInvalidRsxAnswer = -112;

    virtual ~CLocalAuditPolicyService();

    int FindAllAuditPolicy(CTOCLocalAuditPolicyHeader* policies, CString& error);
    // The first policy of that name, letter case ignored.
    int FindAuditPolicyByName(CString name, CTOCLocalAuditPolicy* policy, CString& error);
    // 0 when a policy of that name exists, else FindAuditPolicyByName's code.
    int IsAuditPolicyExists(CString name, CString& error);
    // Mask and level are written only on success.
    int GetActiveGlobalAuditPolicy(unsigned int& bitMask, unsigned int& auditLevel, CString& error);

private:
    friend class ModeGatedSingleton<CLocalAuditPolicyService>;
    CLocalAuditPolicyService();

    int CheckFolder(CString& error) const;

    CString m_strFolderPath;
    CString m_strPolicyFilePath;
    // Held across each read of the policy file.
    CCriticalSection m_lock;
};
