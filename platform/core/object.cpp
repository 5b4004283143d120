#include "platform/core/object.h"

#include <map>
#include <mutex>
#include <string_view>

namespace {

// Classes by name. Filled by the static initialisers of every loaded library
// (possibly from several threads loading modules), hence the lock; built on
// first use so that registration order between libraries does not matter.
struct ClassRegistry {
    std::mutex lock;
    std::map<std::string_view, const CRuntimeClass*> byName;
};

ClassRegistry& Registry() {
    static ClassRegistry registry;
    return registry;
}

} // namespace

constinit const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF,
                                                       nullptr, nullptr};

CObject* CRuntimeClass::CreateObject() const {
    return m_pfnCreateObject != nullptr ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* baseClass) const {
    for (const CRuntimeClass* current = this; current != nullptr; current = current->m_pBaseClass) {
        if (current == baseClass) {
            return TRUE;
        }
    }
    return FALSE;
}

const CRuntimeClass* CRuntimeClass::FromName(const char* className) {
    if (className == nullptr) {
        return nullptr;
    }
    ClassRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    const auto found = registry.byName.find(className);
    return found != registry.byName.end() ? found->second : nullptr;
}

namespace platform {

// A name already taken keeps its first class: the same class linked into two
// libraries of one process registers twice, and either copy creates it alike.
RuntimeClassRegistration::RuntimeClassRegistration(const CRuntimeClass* runtimeClass)
    : m_class(runtimeClass) {
    ClassRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    registry.byName.emplace(runtimeClass->m_lpszClassName, runtimeClass);
}

RuntimeClassRegistration::~RuntimeClassRegistration() {
    ClassRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    const auto found = registry.byName.find(m_class->m_lpszClassName);
    if (found != registry.byName.end() && found->second == m_class) {
        registry.byName.erase(found);
    }
}

} // namespace platform

const CRuntimeClass* CObject::GetThisClass() {
    return RUNTIME_CLASS(CObject);
}

const CRuntimeClass* CObject::GetRuntimeClass() const {
    return RUNTIME_CLASS(CObject);
}

void CObject::Serialize(CArchive&) {}

void CObject::AssertValid() const {}

BOOL CObject::IsKindOf(const CRuntimeClass* runtimeClass) const {
    return GetRuntimeClass()->IsDerivedFrom(runtimeClass);
}
