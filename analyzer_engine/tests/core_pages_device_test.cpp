// The device settings beside the pages: the data-transfer settings handed
// to the uplink, the instrument identifier, the bad-folder system error and
// the audit entry of a clock change.
#include <algorithm>

#include "analyzer_engine/bus/system_error_handler.h"
#include "analyzer_engine/tests/core_pages_test_support.h"
#include "uplink/dts_configuration.h"

namespace engine_test {
namespace {

TEST_F(CorePagesTest, TheStoredTransferPageReachesTheUplink) {
    // The uplink's settings live for the whole process: put them back.
    const CTOCDTSConfiguration saved = *CTOCDTSConfiguration::GetInstance();
    // The port and the three intervals all differ, so a value handed to the wrong uplink setting
    // would show up in the checks below.
    CTOCCnfgDTSSettings page;
    page.bEnableDTS = TRUE;
    page.bConnectByIPAddress = FALSE;
    page.strRSXPCAddress = _T("127.0.0.1");
    page.strRSXPCName = _T("rsx-pc");
    page.dwRSXPort = 2100;
    page.dwFailedRetryInterval = 30;
    page.dwPollingRetryInterval = 40;
    page.dwFileCheckInterval = 50;
    CString error;
    ASSERT_EQ(0, Update(page, UCT_CnfgDTSSettings, error)) << error.ToUtf8();
    // Storing the page and handing it to the uplink are two steps; the values read below are
    // expected after the second.
    ASSERT_EQ(0, CCoreInterface::UpdateDTSConfigSettings(_T("system"), error)) << error.ToUtf8();
    const CTOCDTSConfiguration& uplink = *CTOCDTSConfiguration::GetInstance();
    EXPECT_EQ("rsx-pc", uplink.GetRSXIPAddress().ToUtf8());
    EXPECT_EQ(2100u, uplink.GetRSXLPort());
    EXPECT_EQ(1, uplink.IsDTSEnabled());
    EXPECT_EQ(30u, uplink.GetDTSFailedRetryInterval());
    EXPECT_EQ(40u, uplink.GetDTSRetryPoolingTime());
    EXPECT_EQ(50u, uplink.GetDTSReCheckFileTime());
    *CTOCDTSConfiguration::GetInstance() = saved;
}

// A fresh flash store has no transfer page. The uplink still gets the
// database folder, in which it fixes its queue when the queue first opens.
TEST_F(CorePagesTest, WithoutATransferPageTheUplinkStillGetsTheDatabaseFolder) {
    const CTOCDTSConfiguration saved = *CTOCDTSConfiguration::GetInstance();
    // Emptied first, so that a path found after the call must have been set by that call and is
    // not left over from earlier in the process.
    CTOCDTSConfiguration::GetInstance()->SetDBPath(CString());
    CString error;
    // A positive result reports the missing page, yet the call has still handed over the folder,
    // as the next checks show.
    EXPECT_GT(0, CCoreInterface::UpdateDTSConfigSettings(_T("system"), error)) << "a page was found";
    EXPECT_EQ(CTOCDeviceIniConfigs::GetInstance()->GetDBPath().ToUtf8(),
              CTOCDTSConfiguration::GetInstance()->GetDBPath().ToUtf8());
    // Two empty paths would also compare equal, so the folder is checked for content as well.
    EXPECT_FALSE(CTOCDTSConfiguration::GetInstance()->GetDBPath().IsEmpty());
    *CTOCDTSConfiguration::GetInstance() = saved;
}

TEST_F(CorePagesTest, TheInstrumentIdentifierIsSetAndReadBack) {
    CString error;
    ASSERT_EQ(0, CCoreInterface::SetDeviceInstrumentID(_T("alice"), _T("TOC-0815"), error)) << error.ToUtf8();
    CString id;
    ASSERT_EQ(0, CCoreInterface::GetDeviceInstrumentID(_T("alice"), id, error)) << error.ToUtf8();
    EXPECT_EQ("TOC-0815", id.ToUtf8());
    // An empty identifier is refused with a nonzero result.
    EXPECT_NE(0, CCoreInterface::SetDeviceInstrumentID(_T("alice"), _T(""), error));
}

TEST_F(CorePagesTest, FilesMovedToTheBadFolderRaiseTheirErrorOnceUntilReset) {
    CCoreInterface::HandleDTSMoveToBadFolderErrors(_T("moved to bad folder"), _T("status text"), RUNLOG_ERROR);
    // The second report arrives while the error is still set, so it must not add another line to
    // the run log. The count of 1 below checks this by comparing whole texts.
    CCoreInterface::HandleDTSMoveToBadFolderErrors(_T("moved to bad folder"), _T("status text"), RUNLOG_ERROR);
    EXPECT_TRUE(CSystemErrorHandler::IsSystemErrorSet(CSystemErrorHandler::kPublishOnly));
    const std::vector<std::string> log = RunLogTexts();
    EXPECT_EQ(1, std::count(log.begin(), log.end(), "moved to bad folder"));
    // The reset clears the system error flag, which two reports had raised; one reset is enough
    // for both.
    EXPECT_EQ(0, CCoreInterface::ResetDTSMoveToBadFolderErrors());
    EXPECT_FALSE(CSystemErrorHandler::IsSystemErrorSet(CSystemErrorHandler::kPublishOnly));
}

TEST_F(CorePagesTest, AClockChangeIsAuditedWhateverThePolicy) {
    // With the policy at 0, 0 the entry must still appear, so this audit cannot depend on the
    // maintenance level that other tests set.
    SetPolicy(0, 0);
    CString error;
    EXPECT_EQ(0, CCoreInterface::UpdateAuditLogForConfigDateTime(CString(), _T("2026/1/2 3:04:05"),
                                                                 _T("2026/1/2 4:04:05"), error))
        << error.ToUtf8();
    // Both times are passed as text and appear unchanged in the entry, without zero padding:
    // 3:04:05 does not become 03:04:05.
    EXPECT_EQ("DateTime - From: 2026/1/2 3:04:05 To: 2026/1/2 4:04:05", LastAuditText());
}

} // namespace
} // namespace engine_test
