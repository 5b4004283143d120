#include <mutex>

#include "analyzer_engine/core_interface/core_interface.h"

namespace {

std::mutex& ServiceLock() {
    static std::mutex lock;
    return lock;
}

CCoreInterface::RunLogService& Service() {
    static CCoreInterface::RunLogService service;
    return service;
}

} // namespace

int CCoreInterface::AddLog(CString text, RunLogType type, int /*clearFirst*/) {
    std::lock_guard lock(ServiceLock());
    if (Service()) {
        Service()(text, type);
    }
    return 0;
}

void CCoreInterface::SetRunLogService(RunLogService service) {
    std::lock_guard lock(ServiceLock());
    Service() = std::move(service);
}
