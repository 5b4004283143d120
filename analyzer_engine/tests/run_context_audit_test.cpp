// Restoring the audit policy at start-up against a simulated RSX PC: the
// global policy when the PC answers, else the active local policy, else
// every item audited (the policy fails closed).
#include "analyzer_engine/tests/run_context_test_support.h"
#include "local_records/settings/page_service.h"
#include "local_records/settings/record_file_frame.h"
#include "platform/com/registration.h"
#include "platform/os/tests/build_bin.h"
#include "sim/rsx_pc/rsx_pc_simulator.h"
#include "uplink/dts_command_sender.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_write_buffer.h"

namespace {

using engine_test::RunContextTest;

// Tests which audit policy is in force after RestoreActiveAuditSettings. The fixture starts a
// simulated PC and points the transfer configuration at it with transfer switched off; a test then
// stores a local policy, switches transfer on or sets the PC's reaction as it needs. The outcome
// is read as the level of single audit items, the mask and level in the status, and the warnings
// in the run log. Because the transfer objects are shared between tests, TearDown releases or
// resets them.
constexpr const char* kGlobalWarning = "[W.01.0394] Unable to Restore Global Audit Settings";
constexpr const char* kLocalWarning = "[W.01.0395] Unable to Restore Active Local Audit Settings";

class AuditRestoreTest : public RunContextTest {
protected:
    void SetUp() override {
        RunContextTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, but TearDown still runs.
        ASSERT_EQ(S_OK, platform::RegisterServer(platform::testing::BuildBin() + "/libsocket_bridge.so"));
        ASSERT_TRUE(m_pc.Start());
        CTOCDTSConfiguration* transfer = CTOCDTSConfiguration::GetInstance();
        transfer->SetRSXIPAddress(_T("127.0.0.1"));
        // Taken from the simulator once it has started, so this must stay below Start().
        transfer->SetRSXLPort(m_pc.Port());
        transfer->SetInstrumentID(_T("TOC-0042"));
        transfer->SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        // One second keeps the test with the silent PC short. TearDown puts the default back.
        transfer->SetDTSResponseTimeout(1);
        transfer->SetDTSEnabled(0);
    }

    void TearDown() override {
        CTOCDTSCommandSender::Release();
        // The restore queued its records through the write buffer of this
        // test's flash store: a later test gets one of its own.
        CTOCDTSWriteBuffer::Release();
        m_pc.Stop();
        CTOCDTSConfiguration::GetInstance()->SetDTSEnabled(0);
        CTOCDTSConfiguration::GetInstance()->SetDTSResponseTimeout(CTOCDTSConfiguration::kDefaultResponseTimeoutSeconds);
        RunContextTest::TearDown();
    }

    // A stored local policy made the active one.
    static void StoreActiveLocalPolicy(DWORD mask, INT level) {
        // The header's list holds a single policy. Its name must equal the one given to
        // SetActiveAuditPolicy below, as the selection refers to the policy by name alone.
        CTOCLocalAuditPolicyHeader header;
        auto* policy = new CTOCLocalAuditPolicy();
        policy->m_strPolicyName = _T("Site");
        policy->m_dwAuditBitMask = mask;
        policy->m_nAuditLevel = level;
        header.m_list.AddTail(policy);
        CString error;
        // ASSERT in a helper leaves only the helper: the calling test goes on, already marked as
        // failed.
        ASSERT_EQ(0, record_file::Store(PageService::FolderPath(PageService::Folder::OxidationMode) +
                                            _T("\\LocalUsers\\LocalAuditPolicy.aud"),
                                        nullptr, header, error))
            << error.ToUtf8();
        ASSERT_EQ(0, CActiveService::GetInstance()->SetActiveAuditPolicy(_T("t"), _T("Site"), error)) << error.ToUtf8();
    }

    static int LevelOf(DWORD item) {
        // Starts at -1, a value no test expects, so a call that sets no level is not mistaken for
        // 0, "not audited".
        int level = -1;
        CActiveAuditLogHandler::GetAuditLogForItem(static_cast<TOCQ750AuditPermissionsEnum>(item), level);
        return level;
    }

    rsx_pc::RsxPcSimulator m_pc;
};

TEST_F(AuditRestoreTest, TransferOffUsesTheLocalPolicyWithoutAWarning) {
    // Mask 0x11 holds the items 0x10 and 0x1. Item 0x10 therefore gets the policy's level 3, while
    // 0x2, outside the mask, gets 0.
    StoreActiveLocalPolicy(0x11, 3);
    CString error;
    EXPECT_EQ(0, CActiveAuditLogHandler::RestoreActiveAuditSettings(error));
    EXPECT_EQ(3, LevelOf(0x10));
    EXPECT_EQ(0, LevelOf(0x2));
    EXPECT_EQ(3, static_cast<int>(Status().GetActvAuditLevel()));
    EXPECT_EQ(0x11u, Status().GetActvAuditBitMask());
    EXPECT_TRUE(RunLogTexts().empty());
    // No connection at all: with transfer off the PC is not even asked.
    EXPECT_EQ(0, m_pc.AcceptedConnections());
}

TEST_F(AuditRestoreTest, ASilentPcIsWarnedOfAndTheLocalPolicyUsed) {
    StoreActiveLocalPolicy(0x4, 1);
    CTOCDTSConfiguration::GetInstance()->SetDTSEnabled(1);
    m_pc.SetDefault(rsx_pc::Reaction::Of(rsx_pc::Reaction::Kind::Silent));
    CString error;
    // Falling back to the local policy still counts as success; the lost global policy shows only
    // in the run log.
    EXPECT_EQ(0, CActiveAuditLogHandler::RestoreActiveAuditSettings(error));
    EXPECT_EQ(1, LevelOf(0x4));
    EXPECT_EQ(0, LevelOf(0x1));
    const auto log = RunLog();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(kGlobalWarning, log[0].first);
    EXPECT_EQ(RUNLOG_WARNING, log[0].second);
}

TEST_F(AuditRestoreTest, TheGlobalPolicyWinsWhenThePcAnswers) {
    StoreActiveLocalPolicy(0x4, 1);
    CTOCDTSConfiguration::GetInstance()->SetDTSEnabled(1);
    // Differs from the local policy in mask and level. Item 0x1000 is only in the global mask and
    // 0x1234 leaves out 0x1, so levels 2 and 0 below can only fit the global policy.
    m_pc.SetAuditPolicy(0x1234, 2);
    CString error;
    EXPECT_EQ(0, CActiveAuditLogHandler::RestoreActiveAuditSettings(error)) << error.ToUtf8();
    EXPECT_EQ(2, LevelOf(0x1000));
    EXPECT_EQ(0, LevelOf(0x1));
    EXPECT_EQ(0x1234u, Status().GetActvAuditBitMask());
    EXPECT_EQ(2, static_cast<int>(Status().GetActvAuditLevel()));
    EXPECT_TRUE(RunLogTexts().empty());
}

TEST_F(AuditRestoreTest, WithNeitherPolicyEveryItemIsAudited) {
    // No local policy is stored in either pass. With transfer off only the local warning is due;
    // with transfer on the global one comes before it.
    for (bool transfer : {false, true}) {
        SCOPED_TRACE(transfer);
        CTOCDTSConfiguration::GetInstance()->SetDTSEnabled(transfer ? 1 : 0);
        m_pc.Stop();
        CString error;
        EXPECT_NE(0, CActiveAuditLogHandler::RestoreActiveAuditSettings(error));
        // Walks the 26 single-bit items from 0x1 to 0x2000000; together they make the mask
        // 0x3FFFFFF expected below.
        for (DWORD item = 1; item <= 0x2000000; item <<= 1) {
            EXPECT_EQ(2, LevelOf(item)) << item;
        }
        EXPECT_EQ(0x3FFFFFFu, Status().GetActvAuditBitMask());
        EXPECT_EQ(2, static_cast<int>(Status().GetActvAuditLevel()));
        std::vector<std::string> expected;
        if (transfer) {
            expected.push_back(kGlobalWarning);
        }
        expected.push_back(kLocalWarning);
        const std::vector<std::string> log = RunLogTexts();
        // Guards the iterator arithmetic below, which would step before the beginning of a shorter
        // log.
        ASSERT_GE(log.size(), expected.size());
        // Only the tail is compared, as the log may still hold the entries of the first pass.
        EXPECT_EQ(expected, std::vector<std::string>(log.end() - static_cast<std::ptrdiff_t>(expected.size()), log.end()));
    }
}

} // namespace
