// The log, raw-signal and network commands of the panel: what clearing a
// log leaves in the audit trail, the stored signals as the panel gets them
// and the ports the network settings may not take.
#include <gtest/gtest.h>

#include "analyzer_engine/tests/core_test_support.h"
#include "platform/os/clock.h"
#include "shared_types/protocol/data_buffers.h"
#include "shared_types/records/device_config.h"

namespace engine_test {
namespace {

// Runs the panel's log, raw-signal and network commands and compares what they store with what
// they report. The audit tests share one order: set the policy, name the active user where it
// matters, issue the command, then read the audit trail. The signal test writes its files through
// the service and reads them back through the core, where the conversion takes place. The network
// test gives the network service its mode first and releases it at the end, since that mode is
// static.
class CoreLogsTest : public CoreTest {};

TEST_F(CoreLogsTest, ClearingTheRunLogPublishesTheChangeAndAuditsOnlyWhenThePolicySaysSo) {
    // The clock's scale is static, so it goes back to 1.0 at the end of the test; otherwise later
    // tests would run on the scaled clock.
    platform::Clock::SetScaleForTesting(100.0);
    // Auditing is switched on in both passes. The first mask selects a different item and the
    // second the clearing itself, so it is the item's bit that decides whether an entry is
    // written.
    for (unsigned mask :
         {unsigned{TOCQ750_AUDIT_MONITOR_START_RUN}, unsigned{TOCQ750_AUDIT_MONITOR_CLEAR_RUN_LOG}}) {
        SCOPED_TRACE(mask);
        // The trail starts empty in each pass, so that the counts below belong to this pass alone.
        CTOCAuditLogService::GetInstance()->ClearLog();
        Policy(1, mask);
        CCoreInterface::AddLog(_T("before"), RUNLOG_INFO, 0);
        // Adding the entry above changes the count as well. Without this reset the check below
        // would pass even if the clearing published nothing.
        Status().SetRunLogChangeCnt(0);
        EXPECT_EQ(0, CCoreInterface::ClearLog());
        EXPECT_TRUE(StoredRunLog().empty());
        EXPECT_NE(0, Status().GetRunLogChangeCnt());
        const auto audits = AuditEntries();
        if (mask == TOCQ750_AUDIT_MONITOR_CLEAR_RUN_LOG) {
            ASSERT_EQ(1u, audits.size());
            EXPECT_EQ(Text(305), audits[0].text);
        } else {
            EXPECT_TRUE(audits.empty());
        }
    }
    platform::Clock::SetScaleForTesting(1.0);
}

TEST_F(CoreLogsTest, ClearingAnInstrumentLogIsAuditedUnderTheUserWhoAsked) {
    Policy(1, TOCQ750_AUDIT_MAINT_PERFORM_SYS_MAINT);
    CTOCInstrumentLogStruct entry;
    entry.eLogType = INST_LOG_OPERATOR;
    CString error;
    ASSERT_EQ(0, CCoreInterface::AddInstrumentLog(entry, error)) << error.ToUtf8();
    // The user changes between writing the entry and clearing the log, so the audit must take the
    // name at the time of the clearing.
    CCoreInterface::SetActiveUserID(_T("bob"));
    EXPECT_EQ(0, CCoreInterface::ClearInstrumentLog(INST_LOG_OPERATOR, error)) << error.ToUtf8();
    const auto audits = AuditEntries();
    ASSERT_EQ(1u, audits.size());
    EXPECT_EQ("bob", audits[0].user);
    EXPECT_EQ("[N.01.0600] Operator Log has been cleared", audits[0].text);
}

TEST_F(CoreLogsTest, AClearedAuditLogKeepsOneEntryNamingWhoClearedIt) {
    // The policy goes through three phases. Off, the first command leaves no entry; with all items
    // on, the second leaves "old entry"; off again, the clearing runs with auditing disabled and
    // still has to leave its own entry.
    Policy(0, 0);
    CCoreInterface::AuditCommand(0, TOCQ750_AUDIT_MONITOR_START_RUN, _T("unaudited"));
    Policy(1, CActiveAuditLogHandler::kAllItems);
    CCoreInterface::AuditCommand(0, TOCQ750_AUDIT_MONITOR_START_RUN, _T("old entry"));
    Policy(0, 0);
    CCoreInterface::SetActiveUserID(_T("carol"));
    EXPECT_EQ(0, CCoreInterface::ClearAuditLog());
    const auto audits = AuditEntries();
    // A count of one shows that the old entry is gone and that the clearing's entry was added
    // after the trail was emptied, not before.
    ASSERT_EQ(1u, audits.size()) << "whatever the policy";
    EXPECT_EQ("carol", audits[0].user);
    EXPECT_NE(std::string::npos, audits[0].text.find("carol"));
}

TEST_F(CoreLogsTest, ClearingATrailNeverWrittenSucceedsAndNamesWhoClearedIt) {
    // ClearLog on the service empties the trail without adding an entry, unlike ClearAuditLog on
    // the core, so the single entry found below must come from the core's command.
    CTOCAuditLogService::GetInstance()->ClearLog();
    Policy(0, 0);
    CCoreInterface::SetActiveUserID(_T("dave"));
    EXPECT_EQ(0, CCoreInterface::ClearAuditLog());
    const auto audits = AuditEntries();
    ASSERT_EQ(1u, audits.size());
    EXPECT_EQ("dave", audits[0].user);
}

TEST_F(CoreLogsTest, ChangedLogSettingsAreStoredAndAuditedOnlyWhenThePolicySaysSo) {
    CCoreInterface::SetActiveUserID(_T("bob"));
    // A change of the log settings is audited under the general maintenance item, which only the
    // second mask selects.
    for (unsigned mask :
         {unsigned{TOCQ750_AUDIT_MONITOR_START_RUN}, unsigned{TOCQ750_AUDIT_MAINT_PERFORM_SYS_MAINT}}) {
        SCOPED_TRACE(mask);
        CTOCAuditLogService::GetInstance()->ClearLog();
        Policy(1, mask);
        CTOCInstrumentLogSetting setting;
        // The two passes store different limits, 7 and 9, so the second can't succeed on the value
        // that the first left behind.
        setting.nMaxOperatorLogCount = mask == TOCQ750_AUDIT_MONITOR_START_RUN ? 7 : 9;
        CString error;
        ASSERT_EQ(0, CCoreInterface::UpdateInstrumentLogSetting(_T("bob"), &setting, error))
            << error.ToUtf8();
        // A new struct takes the answer, so the limit compared below comes from the store and not
        // from the struct that was sent.
        CTOCInstrumentLogSetting stored;
        ASSERT_EQ(0, CCoreInterface::GetInstrumentLogSetting(_T("bob"), &stored, error)) << error.ToUtf8();
        EXPECT_EQ(setting.nMaxOperatorLogCount, stored.nMaxOperatorLogCount);
        const auto audits = AuditEntries();
        if (mask == TOCQ750_AUDIT_MAINT_PERFORM_SYS_MAINT) {
            ASSERT_EQ(1u, audits.size());
            EXPECT_EQ("bob", audits[0].user);
            EXPECT_EQ("[N.01.0624] Maintenance Log has been modified", audits[0].text);
        } else {
            EXPECT_TRUE(audits.empty());
        }
    }
}

TEST_F(CoreLogsTest, NitrogenSignalsAreConvertedOnlyAfterALoad) {
    // With a factor of 1, the expected nitrogen values follow from the range bits alone.
    Settings().TNbGraphicalScalingFactor = 1;
    CTOCRawSignalDataBuffer stored;
    // Low 14 bits scaled by the range of the top two: x1, x8, x64.
    for (WORD word : {WORD{100}, WORD{0x4005}, WORD{0x8003}}) {
        stored.AddData(word);
    }
    CTOCRawSignalDataService& service = *CTOCRawSignalDataService::GetInstance();
    CString error;
    // The same words go under the same file name for both types, so any difference on reading
    // comes from the type.
    for (TOCRawSignalDataType type : {RAW_SIGNAL_DATA_CO2, RAW_SIGNAL_DATA_N2}) {
        ASSERT_EQ(0, service.CreateRawSignalDataFile(_T("tester"), type, _T("run.sig"), &stored, error))
            << error.ToUtf8();
    }
    CTOCRawSignalDataBuffer loaded;
    ASSERT_EQ(0, CCoreInterface::GetRawSignalDataBuffer(_T("alice"), RAW_SIGNAL_DATA_CO2, _T("run.sig"),
                                                        &loaded, error));
    // Carbon signals come back exactly as stored, range bits included. The comparison stops at
    // m_wCount because only that many words of the buffer are in use.
    EXPECT_EQ((std::vector<WORD>{100, 0x4005, 0x8003}),
              std::vector<WORD>(loaded.m_wData.begin(), loaded.m_wData.begin() + loaded.m_wCount));
    // The buffer still holds the carbon words. The load must replace them, since appending would
    // give six words and not three.
    ASSERT_EQ(0, CCoreInterface::GetRawSignalDataBuffer(_T("alice"), RAW_SIGNAL_DATA_N2, _T("run.sig"),
                                                        &loaded, error));
    // 100 has range bits 00 and stays 100. 0x4005 has range bits 01 and low bits 5, so 5 x 8 = 40.
    // 0x8003 has range bits 10 and low bits 3, so 3 x 64 = 192.
    EXPECT_EQ((std::vector<WORD>{100, 40, 192}),
              std::vector<WORD>(loaded.m_wData.begin(), loaded.m_wData.begin() + loaded.m_wCount));

    // A failed load leaves the caller's words as they were.
    CTOCRawSignalDataBuffer untouched;
    // This word would turn into 40 if the conversion ran after a failed load, so finding 0x4005
    // again shows that it was skipped.
    untouched.AddData(0x4005);
    for (LPCTSTR name : {_T("missing.sig"), _T("..\\..\\Maint\\AuditLog.aul")}) {
        SCOPED_TRACE(CString(name).ToUtf8());
        EXPECT_LT(
            CCoreInterface::GetRawSignalDataBuffer(_T("alice"), RAW_SIGNAL_DATA_N2, name, &untouched, error),
            0);
        EXPECT_EQ(0x4005, untouched.m_wData[0]);
    }
    // The loop accepts any negative result; this call pins the exact code for a name with parent
    // folders in it.
    EXPECT_EQ(-23, CCoreInterface::GetRawSignalDataBuffer(
                       _T("alice"), RAW_SIGNAL_DATA_N2, _T("..\\..\\Maint\\AuditLog.aul"), &untouched, error))
        << "the service refuses a name that leaves its folder";
}

TEST_F(CoreLogsTest, NetworkPortsTheHostProgramsUseOrThatCannotWorkAreRefused) {
    CNetworkService::SetOxidationMode(kMode);
    struct Case {
        const char* label;
        int crsl;
        int llsl;
        UINT text;
    };
    // Text 9700 answers a port that the host programs use, and 9702 a pair that can't work. In the
    // third row 2011 + 65536 is 67547, whose low 16 bits are 2011 again, so a check on the full
    // int alone would miss the clash.
    const Case cases[] = {
        {"the host command port", 2011, 2002, 9700},
        {"the host life-line port as LLSL", 2001, 2012, 9700},
        {"as 16-bit values", 2011 + 65536, 2002, 9700},
        {"both the same", 2001, 2001, 9702},
        {"port 0", 0, 2002, 9702},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CNetworkSettings settings;
        // Initialize fills the other settings, so the rows differ in nothing but the two ports.
        settings.Initialize();
        settings.nCRSLPort = c.crsl;
        settings.nLLSLPort = c.llsl;
        // The text already present must survive, because the command adds its message to the
        // caller's string and doesn't replace it.
        CString error = _T("before");
        EXPECT_EQ(-2, CCoreInterface::UpdateNetworkSettings(&settings, error));
        EXPECT_EQ("before" + Text(c.text), error.ToUtf8()) << "appended";
    }
    CNetworkService::Release();
    CNetworkService::SetOxidationMode(OXIDATION_MODE_NONE);
}

} // namespace
} // namespace engine_test
