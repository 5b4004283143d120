#include "analyzer_engine/run_context/active_config_handler.h"

namespace {

std::mutex& InstanceLock() {
    static std::mutex lock;
    return lock;
}

CActiveConfigHandler*& Instance() {
    static CActiveConfigHandler* instance = nullptr;
    return instance;
}

} // namespace

CActiveConfigHandler* CActiveConfigHandler::GetInstance() {
    std::lock_guard lock(InstanceLock());
    if (Instance() == nullptr) {
        Instance() = new CActiveConfigHandler;
    }
    return Instance();
}

void CActiveConfigHandler::Release() {
    std::lock_guard lock(InstanceLock());
    delete Instance();
    Instance() = nullptr;
}

bool CActiveConfigHandler::GetActiveConfig(TOCConfigStruct& config) const {
    std::lock_guard lock(m_lock);
    if (!m_config) {
        return false;
    }
    config = *m_config;
    return true;
}

void CActiveConfigHandler::SetActiveConfig(const TOCConfigStruct* config) {
    std::lock_guard lock(m_lock);
    m_config = config != nullptr ? std::make_unique<TOCConfigStruct>(*config) : nullptr;
}
