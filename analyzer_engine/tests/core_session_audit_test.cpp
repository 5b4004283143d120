// The panel's handshake with the device and the one audit path of the
// core's commands.
#include <gtest/gtest.h>

#include "analyzer_engine/tests/core_test_support.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/network_service.h"
#include "local_records/settings/registry_services.h"
#include "platform/os/directory.h"
#include "platform/os/registry.h"

namespace engine_test {
namespace {

// Checks how a panel is accepted by the device and when a command leaves an audit entry. The
// handshake tests arrange the copies of the instrument's id, in its file, in the registry name and
// in the ini configuration, and then call AuthenticateDevice, which both reads and rewrites the id
// it is given. The audit tests set level and mask through Policy, call AuditCommand and read the
// stored log back. Log and policy are shared static state, so each audit case sets them again
// before its call.
class CoreSessionTest : public CoreTest {
protected:
    // Returns void because ASSERT_EQ leaves the function with a plain return, which a function
    // with a result could not compile.
    static void AssignInstrumentId(LPCTSTR id) {
        CString error;
        ASSERT_EQ(0, CCoreInterface::SetDeviceInstrumentID(_T("tester"), id, error)) << error.ToUtf8();
    }
};

TEST_F(CoreSessionTest, AuthenticateDeviceTable) {
    // `deviceId`, `renamed` and `fileLost` describe the device before the call, `given` is the
    // panel's id, and `returned` is what that id holds afterwards.
    struct Case {
        const char* label;
        LPCTSTR deviceId; // nullptr: none assigned
        LPCTSTR given;
        int verify;
        int version;
        int result;
        const char* returned;
        // The device name the network settings gave afterwards; null: none.
        LPCTSTR renamed = nullptr;
        // The identifier file went missing afterwards.
        bool fileLost = false;
    };
    // Version 84 is the accepted one. With 83 the call ends at -99 before the id is touched, so
    // "keep" survives even though verify 0 would have replaced it by "abc".
    const Case cases[] = {
        {"wrong version leaves the id", _T("abc"), _T("keep"), 0, 83, -99, "keep"},
        {"verify 0 learns the device's id", _T("abc"), _T(""), 0, 84, 0, "abc"},
        {"verify 1, other case: the device's spelling", _T("abc"), _T("ABC"), 1, 84, 0, "abc"},
        {"verify 1, other id", _T("abc"), _T("abd"), 1, 84, -1, "abd"},
        {"no id assigned accepts and empties", nullptr, _T("xyz"), 1, 84, 0, ""},
        {"copies apart: verify 0 learns none", _T("abc"), _T(""), 0, 84, 0, "", _T("xyz")},
        {"copies apart: verify 1 accepts no id", _T("abc"), _T("abc"), 1, 84, -1, "abc", _T("xyz")},
        {"copies apart: not even the name", _T("abc"), _T("xyz"), 1, 84, -1, "xyz", _T("xyz")},
        {"file lost: verify 0 learns none", _T("abc"), _T(""), 0, 84, 0, "", nullptr, true},
        {"file lost: verify 1 accepts no id", _T("abc"), _T("abc"), 1, 84, -1, "abc", nullptr, true},
        {"file lost: not any other", _T("abc"), _T("xyz"), 1, 84, -1, "xyz", nullptr, true},
    };
    const CString idFile = CDeviceHostConfigGeneralService::GetInstance()->GetInstrumentIdFilePath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A null id selects the device that was never given one; otherwise the id is assigned
        // first and then damaged as the row asks.
        if (c.deviceId != nullptr) {
            AssignInstrumentId(c.deviceId);
            if (c.renamed != nullptr) {
                CString name = c.renamed;
                // Overwrites the registry copy after the assignment, so the file still says "abc"
                // while the name says "xyz".
                ASSERT_EQ(0, CRegistryServices::UpdateRegistry(CNetworkService::ms_hkLocalMachine,
                                                               CNetworkService::ms_strIdentificationSubkey,
                                                               _T("Name"), name, 1));
            }
            if (c.fileLost) {
                ASSERT_TRUE(platform::DeleteFile(idFile.ToUtf8()));
            }
        } else {
            // A device never given one: neither copy, nor one taken at start.
            platform::DeleteFile(idFile.ToUtf8());
            platform::RegistryKey ident;
            // The key may not exist yet; then there is no name to delete and the case goes on.
            if (platform::Registry::OpenKey(platform::RegistryRoot::LocalMachine, "Ident", ident) == 0) {
                ident.DeleteValue("Name");
            }
            // The ini configuration holds the id in memory too, so deleting the stored copies
            // alone would leave an earlier row's id in place.
            CTOCDeviceIniConfigs::GetInstance()->SetInstrumentId(CString());
        }
        CString user = _T("alice");
        // A fresh copy per row, since the call writes to it: "ABC" with verify 1 comes back as
        // "abc", while the refused "abd" comes back unchanged.
        CString id = c.given;
        EXPECT_EQ(c.result, CCoreInterface::AuthenticateDevice(user, id, c.verify, c.version));
        EXPECT_EQ(c.returned, id.ToUtf8());
    }
}

TEST_F(CoreSessionTest, VersionAndSystemUser) {
    CString user;
    // Both neighbours, 83 and 85, are refused below, so a newer version does not pass for 84.
    EXPECT_EQ(0, CCoreInterface::AuthenticateVersion(user, 84));
    EXPECT_EQ(-1, CCoreInterface::AuthenticateVersion(user, 83));
    EXPECT_EQ(-1, CCoreInterface::AuthenticateVersion(user, 85));
    // Another user is made active first, so the name read at the end must come from
    // SetSystemAsActiveUser.
    CCoreInterface::SetActiveUserID(_T("bob"));
    EXPECT_EQ(0, CCoreInterface::SetSystemAsActiveUser());
    EXPECT_EQ("AnalyzerEngine", CCoreInterface::GetActiveUserID().ToUtf8());
}

class CoreAuditTest : public CoreTest {};

TEST_F(CoreAuditTest, WrittenOnlyOnSuccessAtALevelAboveZeroWithTheLevelsDetail) {
    const auto bit = TOCQ750_AUDIT_MONITOR_RESET_ALARMS;
    // `text` is null where no entry may be written; otherwise it is the whole stored description.
    struct Case {
        const char* label;
        unsigned level;
        unsigned mask;
        int result;
        int written; // the level, 0 for no entry
        const char* text;
    };
    const Case cases[] = {
        {"level 0", 0, bit, 0, 0, nullptr},
        {"bit not in the policy", 2, TOCQ750_AUDIT_MONITOR_START_RUN, 0, 0, nullptr},
        {"failed command", 2, bit, -1, 0, nullptr},
        {"level 1: headline only", 1, bit, 0, 1, "Head"},
        {"level 2: with the changes", 2, bit, 0, 2, "Head\nline"},
        {"positive result counts as success", 1, bit, 3, 1, "Head"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Entries of the row before would otherwise be counted with this one's.
        CTOCAuditLogService::GetInstance()->ClearLog();
        Policy(c.level, c.mask);
        // The change text brings its own line break, so level 2 stores "Head" and "\nline" joined,
        // while level 1 drops it. The reason "why" shows up in neither.
        EXPECT_EQ(c.written, CCoreInterface::AuditCommand(c.result, bit, _T("Head"), _T("why"), _T("\nline")));
        const auto entries = AuditEntries();
        if (c.text == nullptr) {
            EXPECT_TRUE(entries.empty());
        } else {
            // Stops the test before entries[0] is read from an empty list.
            ASSERT_EQ(1u, entries.size());
            EXPECT_EQ("alice", entries[0].user);
            EXPECT_EQ(c.text, entries[0].text);
        }
    }
}

TEST_F(CoreAuditTest, LevelThreeCarriesTheCommentAndAMissingServiceLeavesARunLogEntry) {
    Policy(3, CActiveAuditLogHandler::kAllItems);
    EXPECT_EQ(3, CCoreInterface::AuditCommand(0, TOCQ750_AUDIT_MONITOR_START_RUN, _T("Head"), _T("my reason")));
    const auto entries = AuditEntries();
    ASSERT_EQ(1u, entries.size());
    EXPECT_NE(std::string::npos, entries[0].text.find("my reason"));

    // Both steps are needed: the mode survives the release, and with it the service could be made
    // again on the next use.
    CTOCAuditLogService::Release();
    CTOCAuditLogService::m_stcOxidationMode = OXIDATION_MODE_NONE;
    // The level is returned although the audit service is gone, so 3 does not prove that an audit
    // entry was stored; the run log carries the headline instead.
    EXPECT_EQ(3, CCoreInterface::AuditCommand(0, TOCQ750_AUDIT_MONITOR_START_RUN, _T("Lost entry")));
    const auto runLog = StoredRunLog();
    ASSERT_FALSE(runLog.empty());
    EXPECT_EQ(Text(243) + "\nLost entry", runLog.back().text);
}

} // namespace
} // namespace engine_test
