#pragma once

// What is selected on the instrument, per oxidation mode, kept across
// restarts: the active named configuration, method and local audit policy,
// the running sequence, and the method and sequence last opened in the GUI's
// editors. Each selection is one small file in the "\Active\" folder of the
// database folder: a name file holds one archived string, the sequence file
// the archive image of the running CTOCActiveSequence.
//
// A selection names a stored record: a configuration, method or audit policy
// that does not exist is refused (-15) and the stored selection stays.
#include "local_records/settings/service_singleton.h"
#include "platform/core/cstring.h"
#include "platform/os/critical_section.h"
#include "platform/os/wintypes.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"
#include "shared_types/records/named_config.h"
#include "shared_types/records/users.h"

class CActiveService : public ModeGatedSingleton<CActiveService> {
public:
    // The method that is never recorded as the active one.
    static constexpr LPCTSTR kCleanUpMethodName = _T("DefaultCleanUpMethod");

    // Results of all operations: 0, or the record-file codes (-1 blank name,
    // -2 no record, -8 store failed, -10 deletion failed, -15 not found, -17
    // unreadable, -19 folder missing, -21 cannot create, -23 name refused,
    // -30 cannot open); the error text is set only on failure.

    // Writes the audit entry "Config '%s' activated" at audit levels above 0.
    int SetActiveConfiguration(const WCHAR* user, const WCHAR* name, int auditLevel, CString reason,
                               CString& error);
    int GetActiveConfigurationName(CString& name, CString& error);
    // The active configuration read through the configuration service (-15
    // when that service is not available).
    int GetActiveConfiguration(TOCConfigStruct* configuration, CString& error);

    // "DefaultCleanUpMethod" (exactly) is accepted and not recorded.
    int SetActiveMethod(const WCHAR* user, const WCHAR* name, CString& error);
    int GetActiveMethodName(CString& name, CString& error);
    int GetActiveMethod(TOCMethodStruct* method, CString& error);

    // The sequence's name must not be empty.
    int SetActiveSequence(const WCHAR* user, CTOCActiveSequence* sequence, CString& error);
    int GetActiveSequence(CTOCActiveSequence* sequence, CString& error);
    int RemoveActiveSeq(CString user, CString& error);

    int SetActiveAuditPolicy(CString user, CString name, CString& error);
    int GetActiveAuditPolicyName(CString user, CString& name, CString& error);
    // -2 for a null policy; -15 when the audit-policy service is not available.
    int GetActiveAuditPolicy(CString user, CTOCLocalAuditPolicy* policy, CString& error);

    // Any text is stored, the empty one included.
    int SaveAsLastLoadedEditorMethod(CString user, CString name, CString& error);
    int SaveAsLastLoadedEditorSequence(CString user, CString name, CString& error);
    int GetLastLoadedEditorMethodName(CString user, CString& name, CString& error);
    int GetLastLoadedEditorSequenceName(CString user, CString& name, CString& error);

    // Passes the text to the debug file (TOCGenUtil::WriteToDebugFile).
    static int WriteToDebugFile(CString text);

    virtual ~CActiveService();
    CActiveService(const CActiveService&) = delete;
    CActiveService& operator=(const CActiveService&) = delete;

private:
    friend class ModeGatedSingleton<CActiveService>;
    CActiveService();

    // -19 with "Invalid <word> database path." when the folder is missing.
    int CheckFolder(const CString& word, CString& error) const;
    // The folder check, then the name stored into or read from the file.
    int StoreName(LPCTSTR file, const CString& word, const CString& name, CString& error);
    int ReadName(LPCTSTR file, const CString& word, CString& name, CString& error);

    CString m_strFolder;
    // Held while the sequence file is stored or loaded.
    CCriticalSection m_lock;
};
