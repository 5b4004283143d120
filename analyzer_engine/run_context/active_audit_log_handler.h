#pragma once

// The audit policy in force: which operations are audited (one bit each) and
// at which level. The policy fails closed: until it is restored, and when
// neither the RSX PC's global policy nor the active local policy can be
// read, every operation is audited at level 2.
#include <atomic>

#include "platform/core/cstring.h"
#include "shared_types/records/users.h"

class CActiveAuditLogHandler {
public:
    // Every operation of the policy's event mask.
    static constexpr unsigned kAllItems = 0x3FFFFFFu;
    static constexpr unsigned kFailClosedLevel = 2;

    // Loads the global policy, failing that the active local policy, and
    // publishes level and mask in the status record: 0 when one was loaded,
    // else the non-zero result of the local attempt.
    static int RestoreActiveAuditSettings(CString& error);
    // `level` becomes the policy's level when any bit of `item` is in the
    // mask, else 0. Returns 0.
    static int GetAuditLogForItem(TOCQ750AuditPermissionsEnum item, int& level);

    // Back to the fail-closed state of process start; for tests.
    static void ResetForTesting();

    static inline std::atomic<unsigned> ms_nBitmask{kAllItems};
    static inline std::atomic<unsigned> ms_nAuditLevel{kFailClosedLevel};
};
