// The login screen's commands: the user service takes the instrument's mode
// on the first command, and a password is compared as typed.
#include <gtest/gtest.h>

#include "analyzer_engine/tests/core_test_support.h"
#include "local_records/records/local_user_service.h"

namespace engine_test {
namespace {

class CoreUsersTest : public CoreTest {
protected:
    void TearDown() override {
        CLocalUserService::Release();
        CLocalUserService::m_stcOxidationMode = OXIDATION_MODE_NONE;
        CoreTest::TearDown();
    }
};

TEST_F(CoreUsersTest, APasswordInAnotherCaseIsRefused) {
    CLocalUserService::m_stcOxidationMode = OXIDATION_MODE_NONE;
    CTOCLocalUser user;
    user.m_strUserID = _T("dora");
    user.m_strPassword = _T("Secret1");
    user.m_bEnabled = TRUE;
    CString error;
    ASSERT_EQ(0, CCoreInterface::CreateUser(_T("alice"), &user, error)) << error.ToUtf8();
    EXPECT_EQ(kMode, CLocalUserService::m_stcOxidationMode) << "the instrument's mode";

    unsigned int rights = 0;
    EXPECT_EQ(-3, CCoreInterface::ValidateLocalUser(_T("dora"), _T("sECRET1"), rights, error));
    EXPECT_EQ(Text(208), error.ToUtf8());
    EXPECT_EQ(-1, CCoreInterface::ValidateLocalUser(_T("nobody"), _T("Secret1"), rights, error));
    EXPECT_EQ(Text(207), error.ToUtf8());
}

} // namespace
} // namespace engine_test
