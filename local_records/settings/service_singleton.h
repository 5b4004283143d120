#pragma once

// The singleton shape of the record services. A service's record paths are
// fixed when its instance is built, so the instance waits for the oxidation
// mode of the run: GetInstance gives null until SetOxidationMode accepted one.
// Release deletes the instance and keeps the mode; a later GetInstance builds
// a new instance with fresh paths. None of these take a lock: start-up sets
// the modes before any request is served, and shut-down releases after the
// users have ended.
#include "shared_types/records/enums.h"

#include <new>

// Service: the class itself, whose constructor is private and which names
// this template a friend.
template <class Service> class ModeGatedSingleton {
public:
    // 1 when accepted: a mode of 1 to 3 while no instance exists; else 0 and
    // nothing changes.
    static int SetOxidationMode(TOCOxidationMode mode) {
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
        if (ms_pInstance == nullptr) {
            ms_pInstance = new (std::nothrow) Service();
        }
        return ms_pInstance;
    }

    static int Release() {
        delete ms_pInstance;
        ms_pInstance = nullptr;
        return 0;
    }

    // The mode given to SetOxidationMode; 0 until then.
    static inline TOCOxidationMode m_stcOxidationMode = OXIDATION_MODE_NONE;

protected:
    ModeGatedSingleton() = default;
    ~ModeGatedSingleton() = default;

    static inline Service* ms_pInstance = nullptr;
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
        if (ms_pInstance == nullptr) {
            ms_pInstance = new (std::nothrow) Service();
        }
        return ms_pInstance;
    }

    static void Release() {
        delete ms_pInstance;
        ms_pInstance = nullptr;
    }

protected:
    ModeStoringSingleton() = default;
    ~ModeStoringSingleton() = default;

    static inline TOCOxidationMode ms_oxMode = OXIDATION_MODE_NONE;
    static inline Service* ms_pInstance = nullptr;
};

// A singleton that needs no mode.
template <class Service> class PlainSingleton {
public:
    static Service* GetInstance() {
        if (ms_pInstance == nullptr) {
            ms_pInstance = new (std::nothrow) Service();
        }
        return ms_pInstance;
    }

    static int Release() {
        delete ms_pInstance;
        ms_pInstance = nullptr;
        return 0;
    }

protected:
    PlainSingleton() = default;
    ~PlainSingleton() = default;

    static inline Service* ms_pInstance = nullptr;
};
