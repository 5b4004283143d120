#pragma once

// Building blocks of an in-process server: the lock count of a module, a
// reference-counted object with one interface, and the class factory that
// creates such objects.
#include "platform/com/unknown.h"

#include <atomic>
#include <new>

namespace platform {

// Counts the objects and server locks of one loadable module, so that
// DllCanUnloadNow can tell whether the module is still in use.
class ComModule {
public:
    void Lock() noexcept { ++locks_; }
    void Unlock() noexcept { --locks_; }
    // S_FALSE while any object or lock is outstanding, S_OK otherwise.
    HRESULT CanUnloadNow() const noexcept { return locks_.load() == 0 ? S_OK : S_FALSE; }

private:
    std::atomic<long> locks_{0};
};

// An object offering IUnknown and the one interface `Interface` (with
// identifier `InterfaceId`). It starts with one reference, which its creator
// owns, and deletes itself when the last reference is released.
template <class Interface, const IID& InterfaceId> class ComObject : public Interface {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (iid == IID_IUnknown || iid == InterfaceId) {
            AddRef();
            *object = static_cast<Interface*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG AddRef() override { return ++references_; }

    ULONG Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

protected:
    explicit ComObject(ComModule& module) : module_(module) { module_.Lock(); }
    virtual ~ComObject() { module_.Unlock(); }

    ComModule& module() const { return module_; }

private:
    ComModule& module_;
    std::atomic<ULONG> references_{1};
};

// Creates objects of class `Object` (constructed from the module). No
// aggregation; LockServer has no effect, the module counts the objects.
template <class Object> class ClassFactory final : public ComObject<IClassFactory, IID_IClassFactory> {
public:
    explicit ClassFactory(ComModule& module) : ComObject(module) {}

    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        Object* created = new (std::nothrow) Object(module());
        if (created == nullptr) {
            return E_OUTOFMEMORY;
        }
        // The caller ends up holding the only reference, or none on failure.
        const HRESULT result = created->QueryInterface(iid, object);
        created->Release();
        return result;
    }

    HRESULT LockServer(BOOL) override { return S_OK; }
};

// The body of DllGetClassObject for one class: a new factory asked for `iid`.
template <class Object> HRESULT GetClassFactory(ComModule& module, REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    auto* factory = new (std::nothrow) ClassFactory<Object>(module);
    if (factory == nullptr) {
        return E_OUTOFMEMORY;
    }
    const HRESULT result = factory->QueryInterface(iid, object);
    factory->Release();
    return result;
}

} // namespace platform
