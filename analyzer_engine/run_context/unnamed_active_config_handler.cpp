#include "analyzer_engine/run_context/unnamed_active_config_handler.h"

#include "platform/os/critical_section.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

CCriticalSection& InstanceLock() {
    static CCriticalSection lock;
    return lock;
}

CUnnamedActiveConfigHandler*& Instance() {
    static CUnnamedActiveConfigHandler* instance = nullptr;
    return instance;
}

constexpr UINT kUndefinedTypeText = 2101;

} // namespace

CUnnamedActiveConfigHandler* CUnnamedActiveConfigHandler::GetInstance() {
    CSingleLock lock(&InstanceLock(), TRUE);
    if (Instance() == nullptr) {
        Instance() = new CUnnamedActiveConfigHandler;
    }
    return Instance();
}

void CUnnamedActiveConfigHandler::Release() {
    CSingleLock lock(&InstanceLock(), TRUE);
    delete Instance();
    Instance() = nullptr;
}

CObject* CUnnamedActiveConfigHandler::GetUnnamedConfigStruct(UnnamedConfigType type, CString& error) {
    switch (type) {
    case DeviceConfigOtherSettings:
        return &m_otherSettings;
    case HeatedZonesSettings:
        return &m_heatedZones;
    case SyringePumpSettings:
        return &m_syringePumps;
    }
    error = TOCGenUtil::LoadStringW(kUndefinedTypeText);
    return nullptr;
}
