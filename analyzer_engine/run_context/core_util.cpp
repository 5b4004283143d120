// The run start's entry to the pre-run check, and the replacement that the
// controller's own tests install in its place.
#include "analyzer_engine/run_context/core_util.h"

#include <mutex>

namespace {

std::mutex& CheckLock() {
    static std::mutex lock;
    return lock;
}

CCoreUtil::PreRunSanityCheck& Replacement() {
    static CCoreUtil::PreRunSanityCheck check;
    return check;
}

} // namespace

int CCoreUtil::CheckPreRunSanity(CString& error) {
    PreRunSanityCheck check;
    {
        std::lock_guard lock(CheckLock());
        check = Replacement();
    }
    if (check) {
        return check(error);
    }
    unsigned long failed = 0;
    unsigned long preLoad = 0;
    return CheckPreRunSanity(failed, preLoad, error);
}

void CCoreUtil::SetPreRunSanityCheck(PreRunSanityCheck check) {
    std::lock_guard lock(CheckLock());
    Replacement() = std::move(check);
}
