#pragma once

// The singleton shape of the record services. A service's record paths are
// fixed when its instance is built, so the instance waits for the oxidation
// mode of the run: GetInstance gives null until SetOxidationMode accepted one.
// Release deletes the instance and keeps the mode; a later GetInstance builds
// a new instance with fresh paths. The first GetInstance can come from
// several threads at once (request handlers, state machines), so the instance
// is made under a lock; shut-down releases after the users have ended.
#include "shared_types/records/enums.h"

#include <mutex>
#include <new>

namespace singleton_detail {

// The instance, made by `make` when there is none yet.
template <class Service, class Make> Service* Obtain(Service*& instance, std::mutex& lock, Make make) {
    std::lock_guard held(lock);
    if (instance == nullptr) {
        instance = make();
    }
    return instance;
}

template <class Service> void Destroy(Service*& instance, std::mutex& lock) {
    std::lock_guard held(lock);
    delete instance;
    instance = nullptr;
}

} // namespace singleton_detail

// Service: the class itself, whose constructor is private and which names
// this template a friend.
template <class Service> class ModeGatedSingleton {
public:
    // 1 when accepted: a mode of 1 to 3 while no instance exists; else 0 and
    // nothing changes.
    static int SetOxidationMode(TOCOxidationMode mode) {
        std::lock_guard held(ms_instanceLock);
        if (ms_pInstance != nullptr || mode < OXIDATION_MODE_WET_CHEMISTRY || mode > OXIDATION_MODE_SOLIDS) {
            return 0;
        }
        m_stcOxidationMode = mode;
        return 1;
    }

    static Service* GetInstance() {
        if (m_stcOxidationMode == OXIDATION_MODE_NONE) {
            return nullptr;
        }
        return singleton_detail::Obtain(ms_pInstance, ms_instanceLock,
                                        [] { return new (std::nothrow) Service(); });
    }

    static int Release() {
        singleton_detail::Destroy(ms_pInstance, ms_instanceLock);
        return 0;
    }

    // The mode given to SetOxidationMode; 0 until then.
    static inline TOCOxidationMode m_stcOxidationMode = OXIDATION_MODE_NONE;

protected:
    ModeGatedSingleton() = default;
    ~ModeGatedSingleton() = default;

    static inline Service* ms_pInstance = nullptr;
    static inline std::mutex ms_instanceLock;
};

// The test-record services' variant: the mode is stored whatever it is, also
// while the instance exists (where it only gates what the service checks).
template <class Service> class ModeStoringSingleton {
public:
    static void SetOxidationMode(TOCOxidationMode mode) { ms_oxMode = mode; }

    static Service* GetInstance() {
        if (ms_oxMode == OXIDATION_MODE_NONE) {
            return nullptr;
        }
        return singleton_detail::Obtain(ms_pInstance, ms_instanceLock,
                                        [] { return new (std::nothrow) Service(); });
    }

    static void Release() { singleton_detail::Destroy(ms_pInstance, ms_instanceLock); }

protected:
    ModeStoringSingleton() = default;
    ~ModeStoringSingleton() = default;

    static inline TOCOxidationMode ms_oxMode = OXIDATION_MODE_NONE;
    static inline Service* ms_pInstance = nullptr;
    static inline std::mutex ms_instanceLock;
};

// A singleton that needs no mode.
template <class Service> class PlainSingleton {
public:
    static Service* GetInstance() {
        return singleton_detail::Obtain(ms_pInstance, ms_instanceLock,
                                        [] { return new (std::nothrow) Service(); });
    }

    static int Release() {
        singleton_detail::Destroy(ms_pInstance, ms_instanceLock);
        return 0;
    }

protected:
    PlainSingleton() = default;
    ~PlainSingleton() = default;

    static inline Service* ms_pInstance = nullptr;
    static inline std::mutex ms_instanceLock;
};
