#pragma once

// Run-time class information for archived objects. A serializable class
// names itself with DECLARE_SERIAL in its declaration and IMPLEMENT_SERIAL in
// its source; the class name then appears in the class tags of every archive
// that holds one of its objects, and loading re-creates objects by that name.
#include "platform/os/wintypes.h"

class CArchive;
class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName; // exactly the C++ class name; part of stored files
    int m_nObjectSize;
    UINT m_wSchema;                  // 0xFFFF for classes that cannot be archived
    CObject* (*m_pfnCreateObject)(); // null when the class cannot be created by name
    const CRuntimeClass* m_pBaseClass;

    // A new default-constructed object, or null when the class has no creation function.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* baseClass) const;

    // The registered class of that name, or null. Classes register themselves
    // when their library is loaded (IMPLEMENT_SERIAL) and leave when it is unloaded.
    static const CRuntimeClass* FromName(const char* className);
};

namespace platform {

// Keeps one class in the by-name registry for its own lifetime; IMPLEMENT_SERIAL
// places one beside each class so that every library registers what it defines.
class RuntimeClassRegistration {
public:
    explicit RuntimeClassRegistration(const CRuntimeClass* runtimeClass);
    ~RuntimeClassRegistration();
    RuntimeClassRegistration(const RuntimeClassRegistration&) = delete;
    RuntimeClassRegistration& operator=(const RuntimeClassRegistration&) = delete;

private:
    const CRuntimeClass* m_class;
};

} // namespace platform

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

class CObject {
public:
    static const CRuntimeClass classCObject;
    static const CRuntimeClass* GetThisClass();

    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const;

    BOOL IsKindOf(const CRuntimeClass* runtimeClass) const;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// In the class declaration (public section follows):
//   DECLARE_SERIAL(CMyRecord)
// and in its source file:
//   IMPLEMENT_SERIAL(CMyRecord, CObject, 1)
// The class needs a public default constructor and overrides Serialize with
// `override`. `ar >> pRecord` with a CMyRecord* reads an object and raises an
// archive exception when the archive holds another class there.
#define DECLARE_SERIAL(class_name)                                                                           \
public:                                                                                                      \
    static const CRuntimeClass class##class_name;                                                            \
    static const CRuntimeClass* GetThisClass();                                                              \
    static CObject* CreateObject();                                                                          \
    const CRuntimeClass* GetRuntimeClass() const override;                                                   \
    friend CArchive& operator>>(CArchive& ar, class_name*& object);

#define IMPLEMENT_SERIAL(class_name, base_class_name, schema)                                                \
    CObject* class_name::CreateObject() {                                                                    \
        return new class_name;                                                                               \
    }                                                                                                        \
    constinit const CRuntimeClass class_name::class##class_name = {                                          \
        #class_name, static_cast<int>(sizeof(class_name)), schema, &class_name::CreateObject,                \
        RUNTIME_CLASS(base_class_name)};                                                                     \
    static const platform::RuntimeClassRegistration qxctoc_registration_##class_name(                        \
        RUNTIME_CLASS(class_name));                                                                          \
    const CRuntimeClass* class_name::GetThisClass() {                                                        \
        return RUNTIME_CLASS(class_name);                                                                    \
    }                                                                                                        \
    const CRuntimeClass* class_name::GetRuntimeClass() const {                                               \
        return RUNTIME_CLASS(class_name);                                                                    \
    }                                                                                                        \
    CArchive& operator>>(CArchive& ar, class_name*& object) {                                                \
        object = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));                         \
        return ar;                                                                                           \
    }
