#pragma once

// The one object of a driver class: made on first use, deleted by Release,
// both under a lock of its own. The lock is recursive because a driver's
// set-up may ask for its own instance again.
#include <atomic>
#include <mutex>

template <class T> class SingleInstance {
public:
    static T* Get() {
        return Get([] { return new T; });
    }

    template <class Make> static T* Get(Make make) {
        return Get(make, [](T*) {});
    }

    // `make` builds the object on the first call; `made` then runs on it once,
    // still under the lock, with the object already in place.
    template <class Make, class Made> static T* Get(Make make, Made made) {
        State& state = Shared();
        std::lock_guard lock(state.lock);
        if (state.instance.load() == nullptr) {
            state.instance.store(make());
            made(state.instance.load());
        }
        return state.instance.load();
    }

    // The object if there is one, without making it.
    static T* Peek() { return Shared().instance.load(); }

    static void Release() {
        Release([](T*) {});
    }

    // `beforeDelete` runs on the object, under the lock, before it goes.
    template <class BeforeDelete> static void Release(BeforeDelete beforeDelete) {
        State& state = Shared();
        std::lock_guard lock(state.lock);
        if (T* instance = state.instance.load()) {
            beforeDelete(instance);
            // Gone for every reader before it is deleted.
            state.instance.store(nullptr);
            delete instance;
        }
    }

private:
    struct State {
        std::recursive_mutex lock;
        std::atomic<T*> instance{nullptr};
    };

    static State& Shared() {
        static State state;
        return state;
    }
};
