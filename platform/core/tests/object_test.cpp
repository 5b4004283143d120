// Run-time class information and the registry of classes by name.
#include "platform/core/archive.h"
#include "platform/core/object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

class CObjBase : public CObject {
    DECLARE_SERIAL(CObjBase)
public:
    // No test here archives an object, so there is nothing to write or read.
    void Serialize(CArchive&) override {}
};
IMPLEMENT_SERIAL(CObjBase, CObject, 1)

class CObjDerived : public CObjBase {
    DECLARE_SERIAL(CObjDerived)
};
IMPLEMENT_SERIAL(CObjDerived, CObjBase, 1)

TEST(Object, RuntimeClassCarriesNameSizeSchemaAndBase) {
    // The schema expected below is the last argument of IMPLEMENT_SERIAL.
    const CRuntimeClass* derived = RUNTIME_CLASS(CObjDerived);
    EXPECT_STREQ(derived->m_lpszClassName, "CObjDerived");
    EXPECT_EQ(derived->m_nObjectSize, static_cast<int>(sizeof(CObjDerived)));
    EXPECT_EQ(derived->m_wSchema, 1u);
    EXPECT_EQ(derived->m_pBaseClass, RUNTIME_CLASS(CObjBase));
    EXPECT_EQ(CObjDerived::GetThisClass(), derived);
    EXPECT_STREQ(RUNTIME_CLASS(CObject)->m_lpszClassName, "CObject");
    // CObject has a runtime class but cannot be created from it, so the result is null.
    EXPECT_EQ(RUNTIME_CLASS(CObject)->CreateObject(), nullptr);
}

TEST(Object, KindAndDerivation) {
    CObjDerived derived;
    // Asking through the base reference shows that the answer follows the object's real class, not
    // the type of the reference.
    const CObject& asObject = derived;
    EXPECT_EQ(asObject.GetRuntimeClass(), RUNTIME_CLASS(CObjDerived));
    EXPECT_TRUE(asObject.IsKindOf(RUNTIME_CLASS(CObjDerived)));
    EXPECT_TRUE(asObject.IsKindOf(RUNTIME_CLASS(CObjBase)));
    EXPECT_TRUE(asObject.IsKindOf(RUNTIME_CLASS(CObject)));
    CObjBase base;
    // Kinship runs from derived to base only, and a null class is no ancestor.
    EXPECT_FALSE(base.IsKindOf(RUNTIME_CLASS(CObjDerived)));
    EXPECT_FALSE(RUNTIME_CLASS(CObjBase)->IsDerivedFrom(RUNTIME_CLASS(CObjDerived)));
    EXPECT_FALSE(RUNTIME_CLASS(CObjBase)->IsDerivedFrom(nullptr));
}

TEST(Object, ClassesAreFoundAndCreatedByTheirName) {
    const CRuntimeClass* found = CRuntimeClass::FromName("CObjDerived");
    // Must stop the test on failure, because found is dereferenced next.
    ASSERT_EQ(found, RUNTIME_CLASS(CObjDerived));
    // The caller owns what CreateObject returns, here and in the direct call on CObjBase below.
    const std::unique_ptr<CObject> created(found->CreateObject());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->GetRuntimeClass(), RUNTIME_CLASS(CObjDerived));
    const std::unique_ptr<CObject> direct(CObjBase::CreateObject());
    EXPECT_EQ(direct->GetRuntimeClass(), RUNTIME_CLASS(CObjBase));

    EXPECT_EQ(CRuntimeClass::FromName("objderived"), nullptr); // names match exactly
    EXPECT_EQ(CRuntimeClass::FromName("CObject"), nullptr);    // cannot be created, so never loaded
    EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
}

TEST(Object, RegistrationLastsWhileItsOwnerLives) {
    // The lookup returns this very address, so the descriptor has to outlive its registration.
    // Static storage sees to that.
    static constexpr CRuntimeClass temporary = {"CObjTemporary", 8, 1, nullptr, nullptr};
    {
        // The inner block sets the lifetime: the name can be found from here until the closing
        // brace destroys the registration, after which the lookup gives null again.
        const platform::RuntimeClassRegistration registration(&temporary);
        EXPECT_EQ(CRuntimeClass::FromName("CObjTemporary"), &temporary);
        // A second class of a taken name does not displace the first, nor remove it when it goes.
        static constexpr CRuntimeClass twin = {"CObjTemporary", 8, 1, nullptr, nullptr};
        { const platform::RuntimeClassRegistration second(&twin); }
        EXPECT_EQ(CRuntimeClass::FromName("CObjTemporary"), &temporary);
    }
    EXPECT_EQ(CRuntimeClass::FromName("CObjTemporary"), nullptr);
}
