#include "analyzer_engine/run_context/core_util.h"

#include <mutex>

namespace {

std::mutex& CheckLock() {
    static std::mutex lock;
    return lock;
}

CCoreUtil::PreRunSanityCheck& Check() {
    static CCoreUtil::PreRunSanityCheck check;
    return check;
}

} // namespace

int CCoreUtil::CheckPreRunSanity(CString& error) {
    PreRunSanityCheck check;
    {
        std::lock_guard lock(CheckLock());
        check = Check();
    }
    return check ? check(error) : 0;
}

void CCoreUtil::SetPreRunSanityCheck(PreRunSanityCheck check) {
    std::lock_guard lock(CheckLock());
    Check() = std::move(check);
}
