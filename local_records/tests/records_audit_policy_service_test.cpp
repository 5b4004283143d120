// Local audit policies from the policy file, and the RSX PC's global policy.
#include "user_services_test_support.h"

#include <algorithm>
#include <string>

namespace {

using settings_test::Bytes;
using settings_test::Text;

constexpr LPCTSTR kPolicyFile = _T("\\LocalUsers\\LocalAuditPolicy.aud");

class AuditPolicyServiceTest : public user_test::UserServicesTest {
protected:
    // Writes the policy file directly, in the given order and without checks, so that names
    // differing just in case can be stored side by side.
    static void StorePolicies(std::initializer_list<std::tuple<LPCTSTR, DWORD, INT>> policies) {
        CTOCLocalAuditPolicyHeader header;
        for (const auto& [name, mask, level] : policies) {
            auto* policy = new CTOCLocalAuditPolicy();
            policy->m_strPolicyName = name;
            policy->m_dwAuditBitMask = mask;
            policy->m_nAuditLevel = level;
            header.m_list.AddTail(policy);
        }
        StoreList(kPolicyFile, header);
    }

    // Both numbers are passed by reference. Tests preset them to see that a failed call leaves
    // them unchanged.
    static int GetGlobal(unsigned int& mask, unsigned int& level, CString& error) {
        return Policies().GetActiveGlobalAuditPolicy(mask, level, error);
    }

    static void EnableTransfer() { CTOCDTSConfiguration::GetInstance()->SetDTSEnabled(1); }
};

// The lookup ignores case and takes the first match in file order: "strict" finds "Strict" with
// level 3, not the later "STRICT" with level 2.
TEST_F(AuditPolicyServiceTest, ListsAndFindsLocalPoliciesByNameIgnoringCase) {
    StorePolicies({{_T("Strict"), 0x3FFFFFF, 3}, {_T("Light"), 0x1, 1}, {_T("STRICT"), 0x2, 2}});
    CString error;
    CTOCLocalAuditPolicyHeader all;
    ASSERT_EQ(0, Policies().FindAllAuditPolicy(&all, error));
    EXPECT_EQ(3, all.m_list.GetCount());

    CTOCLocalAuditPolicy policy;
    ASSERT_EQ(0, Policies().FindAuditPolicyByName(_T("strict"), &policy, error));
    EXPECT_EQ("Strict", policy.m_strPolicyName.ToUtf8()) << "the first of two names that differ in case";
    EXPECT_EQ(0x3FFFFFFu, policy.m_dwAuditBitMask);
    EXPECT_EQ(3, policy.m_nAuditLevel);
    EXPECT_EQ(0, Policies().IsAuditPolicyExists(_T("LIGHT"), error));

    // An unknown name gives -15, a blank name -1 and a null target -2, each with its own text.
    EXPECT_EQ(-15, Policies().IsAuditPolicyExists(_T("None"), error));
    EXPECT_EQ(Text(6), error.ToUtf8());
    EXPECT_EQ(-1, Policies().FindAuditPolicyByName(_T(""), &policy, error));
    EXPECT_EQ("[E.01.0024] Local Audit Setting name cannot be blank.", error.ToUtf8());
    EXPECT_EQ(-2, Policies().FindAuditPolicyByName(_T("Light"), nullptr, error));
    EXPECT_EQ("[E.01.0025] Empty Local Audit Setting data structure supplied.", error.ToUtf8());
}

// Three states of the store give different codes. A missing file reads like an unknown policy
// (-15), a damaged file gives -17, and a missing folder gives -19.
TEST_F(AuditPolicyServiceTest, MissingDamagedOrFolderlessPolicyFile) {
    CString error;
    CTOCLocalAuditPolicyHeader all;
    CTOCLocalAuditPolicy policy;
    EXPECT_EQ(-15, Policies().FindAllAuditPolicy(&all, error));
    EXPECT_EQ(-15, Policies().FindAuditPolicyByName(_T("Strict"), &policy, error));
    EXPECT_EQ(-15, Policies().IsAuditPolicyExists(_T("Strict"), error));

    StorePolicies({{_T("Strict"), 0x3, 3}});
    CutShort("LocalUsers/LocalAuditPolicy.aud", 2);
    EXPECT_EQ(-17, Policies().FindAuditPolicyByName(_T("Strict"), &policy, error));
    EXPECT_EQ(Text(89), error.ToUtf8());

    std::filesystem::remove_all(Host(Db("LocalUsers")));
    EXPECT_EQ(-19, Policies().FindAllAuditPolicy(&all, error));
    EXPECT_EQ("[E.01.0068] Invalid Local Audit Setting database path.", error.ToUtf8());
}

TEST_F(AuditPolicyServiceTest, PoliciesOfAFormatBelow20ReadLevel1) {
    // One policy stored with level 3, then turned into the older element
    // image: format number 19 and no level field.
    StorePolicies({{_T("Older"), 0x10, 3}});
    const auto path = Host(Db("LocalUsers/LocalAuditPolicy.aud"));
    Bytes image = ReadFile(path);
    const std::string className = "CTOCLocalAuditPolicy";
    // The archive writes the class name as plain bytes with the object's data right after it, so
    // the format number is found by searching for the name.
    const auto name = std::search(image.begin(), image.end(), className.begin(), className.end());
    ASSERT_NE(image.end(), name);
    const auto version = name + static_cast<std::ptrdiff_t>(className.size());
    // Guards the patch: if the image layout changes, the test stops here instead of altering some
    // other byte.
    ASSERT_EQ(84, *version);
    *version = 19;
    // The level is the last field, four bytes with the lowest first, so level 3 ends the image as
    // 3, 0, 0, 0. Dropping these bytes leaves the mask as the final field.
    ASSERT_EQ(3, *(image.end() - 4));
    image.resize(image.size() - 4);
    WriteFile(path, image);

    CString error;
    CTOCLocalAuditPolicy policy;
    // The stored 3 is gone, so the level of 1 comes from the reader's default for old formats,
    // while the mask is still read from the file.
    ASSERT_EQ(0, Policies().FindAuditPolicyByName(_T("older"), &policy, error)) << error;
    EXPECT_EQ(0x10u, policy.m_dwAuditBitMask);
    EXPECT_EQ(1, policy.m_nAuditLevel);
}

// With transfer off the call fails before it contacts the PC: the simulator counts no connection,
// and both preset values stay at 7.
TEST_F(AuditPolicyServiceTest, GlobalPolicyNeedsTransferEnabled) {
    unsigned int mask = 7;
    unsigned int level = 7;
    CString error;
    EXPECT_EQ(-5, GetGlobal(mask, level, error));
    EXPECT_EQ(7u, mask);
    EXPECT_EQ(7u, level);
    EXPECT_EQ(0, m_pc.AcceptedConnections());
}

TEST_F(AuditPolicyServiceTest, GlobalPolicyFromTheRsxPc) {
    EnableTransfer();
    m_pc.SetAuditPolicy(0x1234, 2);
    unsigned int mask = 0;
    unsigned int level = 0;
    CString error;
    ASSERT_EQ(0, GetGlobal(mask, level, error)) << error;
    EXPECT_EQ(0x1234u, mask);
    EXPECT_EQ(2u, level);
    // The connection lasts for one request; it is closed again by the time the call returns.
    EXPECT_FALSE(CTOCDTSCommandSender::IsConnected());
    const std::vector<rsx_pc::ReceivedPacket> received = m_pc.Received();
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ("COMMAND", received[0].requestType.ToUtf8());
    EXPECT_EQ("GetActiveGlobalAuditPolicy", received[0].requestSubType.ToUtf8());
    EXPECT_TRUE(received[0].arguments[0].IsEmpty());
    EXPECT_TRUE(received[0].arguments[1].IsEmpty());

    // A rejection by the PC reaches the caller with its own code and text.
    m_pc.Script({rsx_pc::Reaction::Reject(-7, _T("No active policy"))});
    EXPECT_EQ(-7, GetGlobal(mask, level, error));
    EXPECT_EQ("No active policy", error.ToUtf8());

    // Answers the core could not interpret leave the policy in force as it was.
    struct Case {
        unsigned int mask;
        unsigned int level;
    };
    // Levels 0 and 4 lie outside 1 to 3, and 0x04000000 is the first bit above the mask 0x3FFFFFF.
    // Mask and level must still hold 0x1234 and 2 from the successful call above, which also
    // covers the rejected one.
    for (const Case& c : {Case{0x1, 0}, Case{0x1, 4}, Case{0x04000000, 1}}) {
        m_pc.SetAuditPolicy(c.mask, c.level);
        EXPECT_EQ(CLocalAuditPolicyService::kInvalidRsxAnswer, GetGlobal(mask, level, error))
            << c.mask << " " << c.level;
        EXPECT_EQ(0x1234u, mask);
        EXPECT_EQ(2u, level);
    }
}

// The code is the same -5 as with transfer off; here the text names the failed connection.
TEST_F(AuditPolicyServiceTest, UnreachablePcGivesMinus5) {
    EnableTransfer();
    m_pc.Stop();
    unsigned int mask = 9;
    unsigned int level = 9;
    CString error;
    EXPECT_EQ(-5, GetGlobal(mask, level, error));
    EXPECT_THAT(error.ToUtf8(), ::testing::HasSubstr("Failed to connect to the RSX"));
    EXPECT_EQ(9u, mask);
}

} // namespace
