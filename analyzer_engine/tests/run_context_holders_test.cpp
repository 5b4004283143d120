// The active configuration, the life-line record and the results of the run
// in progress.
#include <gmock/gmock.h>

#include <thread>

#include "analyzer_engine/tests/run_context_test_support.h"
#include "shared_types/records/crds_results.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"

namespace {

using engine_test::RunContextTest;

using HoldersTest = RunContextTest;

TEST_F(HoldersTest, ActivatingAConfigurationKeepsTheOldCopyForItsReaders) {
    // GetActiveConfig without an argument returns a record even when nothing is active, so the
    // test holds that pointer across the activation below. The overload that fills a copy reports
    // the difference: it returns false until a configuration is set.
    CActiveConfigHandler* handler = CActiveConfigHandler::GetInstance();
    const TOCConfigStruct* defaults = handler->GetActiveConfig();
    ASSERT_NE(nullptr, defaults);
    TOCConfigStruct copy;
    EXPECT_FALSE(handler->GetActiveConfig(copy)) << "nothing is active before the first activation";

    TOCConfigStruct config;
    config.strName = _T("Lab A");
    config.siActvIntroDevice = SI_SIPPER;
    config.bUseTNbModule = 1;
    config.bUseCO2Trap = 1;
    config.bUsePOCModule = 0;
    config.bUseAttachedKeyboard = 1;
    config.bEnableUserNotice = 1;
    config.bWithSolidsCRDS = 1;
    handler->SetActiveConfig(&config);
    EXPECT_TRUE(defaults->strName.IsEmpty()) << "the earlier copy is untouched";
    ASSERT_TRUE(handler->GetActiveConfig(copy));
    EXPECT_EQ("Lab A", copy.strName.ToUtf8());

    // The detail "/P" expected below depends on two sources together: SI_SIPPER in the active
    // configuration and the prompt flag in the sipper page. Without this update the snapshot would
    // decide the detail from whatever the sipper block already held.
    CTOCCnfgSipper sipper;
    sipper.bPromptStartOfSmpl = 1;
    CString error;
    ASSERT_EQ(0, Snapshot().UpdateUnnamedConfigStruct(&sipper, UCT_CnfgSipper, error));
    handler->UpdateStatusPacket();
    EXPECT_EQ("Lab A", Status().GetActvCnfgNm().ToUtf8());
    EXPECT_EQ(SI_SIPPER, Status().GetSampleIntroInUse());
    EXPECT_TRUE(Status().GetUseTNbModule());
    EXPECT_TRUE(Status().GetUseCO2Trap());
    EXPECT_FALSE(Status().GetUsePOCModule());
    EXPECT_TRUE(Status().GetKeyboardInUse());
    EXPECT_TRUE(Status().GetWithCRDSModule());
    EXPECT_EQ("/P", Status().GetSampleIntroAddlDetails().ToUtf8());

    // Null takes the active configuration away, and the copying overload returns false again. The
    // caller's own record keeps its name, so it is not emptied by the handler.
    handler->SetActiveConfig(nullptr);
    EXPECT_FALSE(handler->GetActiveConfig(copy));
    EXPECT_EQ("Lab A", config.strName.ToUtf8());
}

TEST_F(HoldersTest, TheLifeLineRecordIsOneAndStartsDisarmed) {
    CLifeLineDataHandler* handler = CLifeLineDataHandler::GetInstance();
    // Both access paths must lead to the same status record. The pointers are compared first, then
    // 17 is written through the handler and read back through CTOCHardwareResource.
    EXPECT_EQ(handler->GetStatusStruct(), CLifeLineDataHandler::GetInstance()->GetStatusStruct());
    EXPECT_EQ(handler->GetStatusStruct(), CTOCHardwareResource::GetStatusStruct());
    handler->GetStatusStruct()->SetTotSmpl(17);
    EXPECT_EQ(17, CTOCHardwareResource::GetStatusStruct()->GetTotSmpl());

    // Disarmed means a sequence flag of 0, delays of 0xFFFFFFFF and start ticks of 0. A delay of 0
    // would be a different state from the one checked here.
    EXPECT_EQ(0, handler->GetAutoRunSequence());
    EXPECT_EQ(0xFFFFFFFFu, handler->GetAutoRunSequenceDelaySecond());
    EXPECT_EQ(0u, handler->GetAutoRunSequenceDelayStartTick());
    EXPECT_EQ(0xFFFFFFFFu, handler->GetAutoShutdownDelaySecond());
    EXPECT_EQ(0u, handler->GetAutoShutdownDelayStartTick());
    EXPECT_EQ(0, handler->IgnoreHeaterStatusMask(1, CCoreDatatypes::CHAMBER_2));
    EXPECT_EQ(1, handler->GetIgnoreHeaterStatus());
    EXPECT_EQ(CCoreDatatypes::CHAMBER_2, handler->GetIgnoredChamber());
    // The record outlives this test body as a shared instance, so the flag set above is put back
    // to 0.
    handler->IgnoreHeaterStatusMask(0, CCoreDatatypes::CHAMBER_1);
}

TEST_F(HoldersTest, SingletonsAreMadeOnceUnderConcurrentFirstCalls) {
    // Both instances are dropped first, so that the threads below race to create them instead of
    // finding them already made.
    CSampleResultsHandler::Release();
    CTOCActiveRunParamsHandler::Release();
    std::vector<std::thread> threads;
    // The vector gets its full size before the threads start. Each thread writes only its own
    // element, so no lock is needed and no element moves while another is written.
    std::vector<const void*> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] {
            // Even indexes ask for the results handler and odd ones for the run parameters, so
            // four threads compete for each instance.
            seen[i] = i % 2 == 0 ? static_cast<const void*>(CSampleResultsHandler::GetInstance())
                                 : static_cast<const void*>(CTOCActiveRunParamsHandler::GetInstance());
        });
    }
    // The joins must come before the comparison, since they make the threads' writes visible here.
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Elements 0 and 1 are the references for the two types; seen[5], for example, is compared
    // with seen[5 % 2], which is seen[1].
    for (std::size_t i = 2; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i % 2], seen[i]);
    }
}

TEST_F(HoldersTest, ResultsOfTheRunInProgress) {
    CSampleResultsHandler* results = CSampleResultsHandler::GetInstance();
    // This reads the mode before a run has set one, so it has to stay ahead of the
    // SetSampleAnalysisMode call below.
    EXPECT_EQ(34, static_cast<int>(results->GetSampleAnalysisMode()));
    CTOCResultHeader header;
    CString error;
    ASSERT_EQ(0, results->GetResultHeader(&header, error));
    EXPECT_EQ(0, header.lstSmplResults.GetCount());

    // Instrument and user must be set before SetResultHeader, which takes both into the header;
    // the instrument also ends the result name.
    CTOCDeviceIniConfigs::GetInstance()->SetInstrumentId(_T("TOC-7"));
    CCoreInterface::SetActiveUserID(_T("analyst"));
    ASSERT_EQ(0, results->SetResultHeader());
    auto* sample = new CTOCSmplResultsHeader;
    sample->strSmplNm = _T("River");
    results->AddSmplToResult(sample);
    ASSERT_EQ(0, results->GetResultHeader(&header, error));
    // The start time to the second, on the 12-hour clock.
    EXPECT_THAT(header.strResultName.ToUtf8(),
                ::testing::MatchesRegex("Result-(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [0-3][0-9], "
                                        "20[0-9][0-9]; [01][0-9]:[0-5][0-9]:[0-5][0-9] (AM|PM)-TOC-7"));
    EXPECT_EQ("TOC-7", header.strInstrumentID.ToUtf8());
    EXPECT_EQ("analyst", header.strUserID.ToUtf8());
    EXPECT_EQ("Result Header", header.strComments.ToUtf8());
    ASSERT_EQ(1, header.lstSmplResults.GetCount());
    EXPECT_EQ("River", header.lstSmplResults.GetHead()->strSmplNm.ToUtf8());

    // The next run's header drops the samples of this one (they are the
    // handler's to delete).
    ASSERT_EQ(0, results->SetResultHeader());
    // The same header object is filled a second time. Its count falls from 1 to 0, which shows
    // that the call replaces the list of the target and does not append to it.
    ASSERT_EQ(0, results->GetResultHeader(&header, error));
    EXPECT_EQ(0, header.lstSmplResults.GetCount());
    results->AddSmplToResult(new CTOCSmplResultsHeader);

    CTOCSmplReplDetails details;
    details.strSmplNm = _T("Lake");
    results->SetSampleRepl(&details);
    results->SetSampleAnalysisMode(AM_TOC);
    CTOCSmplReplDetails out;
    ASSERT_EQ(0, results->GetSampleRepl(&out, error));
    EXPECT_EQ("Lake", out.strSmplNm.ToUtf8());
    EXPECT_EQ(AM_TOC, results->GetSampleAnalysisMode());

    CRingdownSniffResultsData sniff;
    sniff.dTargetConc = 410.5;
    results->SetSniffResultsData(&sniff);
    CRingdownSniffResultsData sniffOut;
    ASSERT_EQ(0, results->GetSniffResultsData(&sniffOut, error));
    EXPECT_DOUBLE_EQ(410.5, sniffOut.dTargetConc);
    // The user ID is set through a static call and not on an object of this test, so it is emptied
    // again at the end.
    CCoreInterface::SetActiveUserID(CString());
}

TEST_F(HoldersTest, AuditPolicyFailsClosedBeforeItIsRestored) {
    for (DWORD item : {0x1u, 0x2000u, 0x2000000u}) {
        // The preset of -1 makes a level that is left unwritten fail the check. Before a policy is
        // stored, each of the three items gets level 2 with a return value of 0.
        int level = -1;
        EXPECT_EQ(0, CActiveAuditLogHandler::GetAuditLogForItem(static_cast<TOCQ750AuditPermissionsEnum>(item), level));
        EXPECT_EQ(2, level) << item;
    }
    CActiveAuditLogHandler::ms_nBitmask.store(0x10);
    CActiveAuditLogHandler::ms_nAuditLevel.store(3);
    // With the mask at 0x10, item 0x11 overlaps in one bit (0x11 & 0x10 = 0x10), and that is
    // enough to get the stored level 3.
    int level = -1;
    CActiveAuditLogHandler::GetAuditLogForItem(static_cast<TOCQ750AuditPermissionsEnum>(0x11), level);
    EXPECT_EQ(3, level) << "any of several bits";
    // The variable still holds 3 from the call before, so the 0 expected next must have been
    // written by this call for an item outside the mask.
    CActiveAuditLogHandler::GetAuditLogForItem(TOCQ750_AUDIT_MONITOR_START_RUN, level);
    EXPECT_EQ(0, level);
}

} // namespace
