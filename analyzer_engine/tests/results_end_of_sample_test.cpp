// The end of a sample: the sample result header with one detail per kind of
// the mode, the blank averages, the SST response efficiency, the storing of
// a finished calibration, what is published and the end-of-run decision.
#include <gmock/gmock.h>

#include <cmath>
#include <memory>

#include "analyzer_engine/tests/results_end_of_sample_support.h"
#include "local_records/export/csv_export_service.h"
#include "local_records/export/lims_export_service.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "shared_types/protocol/rsx_group_packets.h"
#include "shared_types/protocol/rsx_request_packet.h"
#include "shared_types/records/calibration.h"
#include "shared_types/records/result.h"
#include "shared_types/records/system_settings.h"

namespace {

using engine_test::AddCalibration;
using engine_test::AddStandard;
using engine_test::EndOfSampleTest;

// A queued file read back through the device's own path.
std::unique_ptr<CTOCRSXRequestPacket> LoadPacket(const std::filesystem::path& path) {
    // Only the file name is taken from the host path that Queued() found. The folder part is
    // rebuilt from GetDBPath(), so the file is opened the way the device code names it, with
    // backslashes.
    const CString name(path.filename().string().c_str());
    CFile file(CTOCDeviceIniConfigs::GetInstance()->GetDBPath() + _T("\\DTSBuffer\\") + name,
               CFile::modeRead);
    // The archive is declared after the file and so is destroyed before it, while the file object
    // it reads from still exists. The load mode makes Serialize fill the empty packet instead of
    // writing it out.
    CArchive ar(&file, CArchive::load);
    auto packet = std::make_unique<CTOCRSXRequestPacket>();
    packet->Serialize(ar);
    return packet;
}

// Fixture that ends samples through ProcessEndOfSample and reads the outcome back from the results
// handler and the queue folder. A test first sets m_row, m_method and the replicate lists, then
// calls EndSample. Headers pile up over the calls of one test, so a test that ends four samples
// sees four headers unless it calls CleanUpData between them.
class ProcessEndOfSampleTest : public EndOfSampleTest {
protected:
    // Completes the row's sample; the sample headers the run holds then.
    std::vector<CTOCSmplResultsHeader> EndSample() {
        // ProcessEndOfSample gets the machine but no row, so the row has to be put in place by
        // Calculated() first. The pending flag is raised for each call because ending a sample
        // clears it; with the flag down, a second EndSample in the same test would add no header.
        Calculated();
        RunFlags::publicationPending.store(true);
        CTOCStateUtil::ProcessEndOfSample(m_machine.get());
        std::vector<CTOCSmplResultsHeader> samples;
        // The headers are copied out by value, since this local result and its list are gone when
        // the method returns.
        const CTOCResultHeader result = Result();
        for (POSITION position = result.lstSmplResults.GetHeadPosition(); position != nullptr;) {
            samples.push_back(*result.lstSmplResults.GetNext(position));
        }
        return samples;
    }

    // A sequence of `rows` one-replicate rows; the cursor hands out `taken`.
    static void Sequence(int rows, int taken) {
        // Row IDs count from 1. The rows are allocated here and handed to the list, and this
        // method does not delete them.
        CTOCActiveSequence sequence;
        for (int i = 1; i <= rows; ++i) {
            auto* row = new CTOCActiveSequenceRow();
            row->nSeqRowID = i;
            row->usReps = 1;
            row->smplType = SMPL_TYPE_SAMPLE;
            sequence.lstRows.AddTail(row);
        }
        CActiveSeqHandler::GetInstance()->SetActiveSequence(&sequence);
        CTOCActiveSequenceRow row;
        int replicate = 0;
        // With one replicate per row, each call hands out the next row, so `taken` is the number
        // of rows already started. Sequence(2, 1) leaves one row to run, while Sequence(2, 2)
        // leaves none and makes IsLastSample() true.
        for (int i = 0; i < taken; ++i) {
            CActiveSeqHandler::GetInstance()->GetSampleRowAndReplToProcess(row, replicate);
        }
    }

    // Gives a pointer into the header's own detail list, or null when the kind has no detail. The
    // header has to outlive the pointer, and callers assert that it is not null before reading
    // through it.
    static const CTOCSmplResultsDetail* DetailOf(const CTOCSmplResultsHeader& header,
                                                 PrimaryAnalysisMode kind) {
        for (POSITION position = header.lstDetails.GetHeadPosition(); position != nullptr;) {
            const CTOCSmplResultsDetail* detail = header.lstDetails.GetNext(position);
            if (detail->pamMode == kind) {
                return detail;
            }
        }
        return nullptr;
    }
};

// The replicate added first would give a result on a normal end of sample, so an empty result list
// proves that the call stopped early. Each of the two calls has exactly one reason to stop: first
// the last state with the flag still raised by SetUp, then the lowered flag with the state put
// back to 0.
TEST_F(ProcessEndOfSampleTest, NoResultAfterPowerUpOrBeforeAnyDetection) {
    AddReplicate(PRIMARY_TOC, 1000.0, 5.0);
    m_machine->SetLastStateID(static_cast<STATES_ENUM>(49));
    Calculated();
    CTOCStateUtil::ProcessEndOfSample(m_machine.get());
    EXPECT_TRUE(Result().lstSmplResults.IsEmpty()) << "an abort of Power Up";
    m_machine->SetLastStateID(static_cast<STATES_ENUM>(0));
    RunFlags::publicationPending.store(false);
    CTOCStateUtil::ProcessEndOfSample(m_machine.get());
    EXPECT_TRUE(Result().lstSmplResults.IsEmpty()) << "no detection had started";
    EXPECT_TRUE(m_counters.empty());
    // No expectation follows: the test passes here as long as a null machine is tolerated without
    // a crash.
    CTOCStateUtil::ProcessEndOfSample(nullptr);
}

TEST_F(ProcessEndOfSampleTest, HeaderDescribesTheSampleAndCarriesOneDetailPerKind) {
    m_row.nVialNum = 12;
    m_row.nSeqRowID = 4;
    m_row.usReps = 3;
    // Emptied on purpose, to see the header put its own defaults in their place: eight zeros for
    // the customer ID and a single space for the comments.
    m_row.strCustID.Empty();
    m_row.strComments.Empty();
    // Just one replicate is in the list although the row asks for three. The counts of 3 expected
    // below therefore cannot come from the length of the list.
    AddReplicate(PRIMARY_TOC, 1000.0, 5.0);
    const std::vector<CTOCSmplResultsHeader> samples = EndSample();
    ASSERT_EQ(1u, samples.size());
    const CTOCSmplResultsHeader& header = samples[0];
    EXPECT_EQ(CString(_T("River")), header.strSmplNm);
    EXPECT_EQ(12, header.nVialNum);
    EXPECT_EQ(4, header.nRunOrder);
    EXPECT_EQ(3, header.nNoOfRepl);
    EXPECT_EQ(3, header.nReplRequested);
    EXPECT_EQ(CString(_T("00000000")), header.strCustID);
    EXPECT_EQ(CString(_T(" ")), header.strComments);
    EXPECT_EQ(CString(_T("Method A")), header.strMethodName);
    EXPECT_EQ(CString(_T("Sample")), header.strSmplType);
    EXPECT_DOUBLE_EQ(1000.0, header.dSmplVolume);
    ASSERT_EQ(1, header.lstDetails.GetCount());
    EXPECT_DOUBLE_EQ(5.0, header.lstDetails.GetHead()->dAvgConc);
    EXPECT_FALSE(RunFlags::publicationPending.load());
}

TEST_F(ProcessEndOfSampleTest, SampleTypesAndModesGiveTheirTextsNumbersAndKinds) {
    struct Case {
        int type;
        int mode;
        const char* text;
        int number;
        int details;
    };
    // The number column repeats the number in the text, such as 12 for "Check_Standard 12", and is
    // 0 for types without one. The last column follows the analysis mode and not the replicates,
    // as the lists stay empty here. Modes 6, 11, 18 and 21 give no detail, yet the sample still
    // gets its header.
    const Case cases[] = {
        {SMPL_TYPE_QC2, 5, "QC #2", 2, 1},
        {SMPL_TYPE_CHKSTD1, 5, "Check_Standard 1", 1, 1},
        {SMPL_TYPE_CHKSTD10, 5, "Check_Standard 10", 10, 1},
        {SMPL_TYPE_CHKSTD11, 5, "Check_Standard 11", 11, 1},
        {SMPL_TYPE_CHKSTD12, 5, "Check_Standard 12", 12, 1},
        {SMPL_TYPE_QC_BLANK, 9, "QC Blank", 0, 3},
        {SMPL_TYPE_SAMPLE, 19, "Sample", 0, 4},
        {SMPL_TYPE_SAMPLE, 6, "Sample", 0, 0},
        {SMPL_TYPE_SAMPLE, 11, "Sample", 0, 0},
        {SMPL_TYPE_SAMPLE, 18, "Sample", 0, 0},
        {SMPL_TYPE_SAMPLE, 21, "Sample", 0, 0},
        {SMPL_TYPE_CLEAN_UP, 14, "Clean Up", 0, 2},
    };
    // The method's primary kind is in no mode here, so no check runs.
    m_method.pamAnaMode = PRIMARY_POC;
    for (const Case& c : cases) {
        // Drops the header of the case before. Without this the second case would find two headers
        // and the size check would stop the test.
        CSampleResultsHandler::GetInstance()->CleanUpData();
        m_row.smplType = static_cast<SmplType>(c.type);
        m_row.anaMode = static_cast<AnalysisMode>(c.mode);
        const std::vector<CTOCSmplResultsHeader> samples = EndSample();
        ASSERT_EQ(1u, samples.size()) << c.text;
        EXPECT_EQ(CString(c.text), samples[0].strSmplType);
        EXPECT_EQ(c.number, samples[0].nQCChkStdNo) << c.text;
        EXPECT_EQ(c.details, samples[0].lstDetails.GetCount()) << c.text << " mode " << c.mode;
    }
}

TEST_F(ProcessEndOfSampleTest, BlanksAreAveragedOverTheirIncludedReplicates) {
    m_row.smplType = SMPL_TYPE_REAGENT_BLANK;
    // The same variable holds the sum before the call and the average after it: 300 over 3
    // included replicates becomes 100.
    CTOCStateUtil::ms_dReagentBlankArea = 300.0;
    CTOCStateUtil::ms_nReagentBlankCount = 3;
    EndSample();
    EXPECT_DOUBLE_EQ(100.0, CTOCStateUtil::ms_dReagentBlankArea);

    m_row.smplType = SMPL_TYPE_QC_BLANK;
    m_method.pamAnaMode = PRIMARY_POC;
    m_row.usReps = 0; // a replicate count of 0 divides nothing
    // Area and count share an index, one slot for each kind. Slot 1 becomes 900 / 3 = 300 and slot
    // 2 becomes 500 / 2 = 250. Slot 0 has an area of 7 but a count of 0, and has to end as 0
    // instead of being divided by zero or keeping the 7.
    CTOCStateUtil::ms_adQCBlankArea = {7.0, 900.0, 500.0, 0.0, 0.0};
    CTOCStateUtil::ms_anQCBlankCount = {0, 3, 2, 0, 0};
    EndSample();
    EXPECT_DOUBLE_EQ(300.0, CTOCStateUtil::ms_adQCBlankArea[1]);
    EXPECT_DOUBLE_EQ(250.0, CTOCStateUtil::ms_adQCBlankArea[2]);
    EXPECT_DOUBLE_EQ(0.0, CTOCStateUtil::ms_adQCBlankArea[0]) << "no included replicate";
}

TEST_F(ProcessEndOfSampleTest, SSTResponseEfficiencyIsStoredTimesAThousand) {
    // Mode 8 measures TIC and TOC; the sucrose sample has no TIC replicate.
    m_row.anaMode = static_cast<AnalysisMode>(8);
    m_method.pamAnaMode = PRIMARY_POC;
    const struct {
        SmplType type;
        double toc;
        bool tic;
    } group[] = {{SMPL_TYPE_SST_RW, 0.05, true},
                 {SMPL_TYPE_SST_BENZOQUINONE, 0.50, true},
                 {SMPL_TYPE_SST_SUCROSE, 0.55, false}};
    // The efficiency needs the results of all three samples, so they are ended in this order, with
    // the sucrose sample last to complete the group.
    for (const auto& sample : group) {
        // Ending a sample leaves its replicates in the lists. Without the cleanup the benzoquinone
        // sample would hold 0.05 and 0.50 together, and its average would no longer be 0.50.
        Details().Cleanup();
        AddReplicate(PRIMARY_TOC, 100.0, sample.toc);
        if (sample.tic) {
            AddReplicate(PRIMARY_TIC, 100.0, 1.0);
        }
        m_row.smplType = sample.type;
        EndSample();
    }
    // The loop throws its header lists away, so the sample is ended once more to get one. The row
    // is still the sucrose row at this point, which is why more than one header named "SST Sample"
    // may be present.
    const std::vector<CTOCSmplResultsHeader> samples = EndSample();
    const CTOCSmplResultsHeader* sst = nullptr;
    for (const CTOCSmplResultsHeader& header : samples) {
        // Keeps the earlier pointer when the name differs, so the last match wins. The pointer
        // refers into `samples`, which must stay unchanged while it is used.
        sst = header.strSmplNm == CString(_T("SST Sample")) ? &header : sst;
    }
    ASSERT_NE(nullptr, sst);
    ASSERT_NE(nullptr, DetailOf(*sst, PRIMARY_TOC));
    // (0.50 - 0.05) / (0.55 - 0.05) = 90 %.
    EXPECT_NEAR(90000.0, DetailOf(*sst, PRIMARY_TOC)->dAvgConc, 1e-6);
    // The detail has to exist even though the sucrose sample had no TIC replicate: the kind is
    // reported with an efficiency of 0 and is not left out.
    ASSERT_NE(nullptr, DetailOf(*sst, PRIMARY_TIC));
    EXPECT_EQ(0.0, DetailOf(*sst, PRIMARY_TIC)->dAvgConc) << "a kind missing from the sucrose result";
    // The slots keep their own copies of the group's results.
    EXPECT_NE(nullptr, CActiveSeqHandler::GetInstance()->m_pSSTRWResult);
    EXPECT_NE(nullptr, CActiveSeqHandler::GetInstance()->m_pSSTSucroseResult);
}

TEST_F(ProcessEndOfSampleTest, SSTWithSucroseEqualToReagentWaterGivesNoEfficiency) {
    m_method.pamAnaMode = PRIMARY_POC;
    for (SmplType type : {SMPL_TYPE_SST_RW, SMPL_TYPE_SST_BENZOQUINONE, SMPL_TYPE_SST_SUCROSE}) {
        Details().Cleanup();
        // Reagent water and sucrose both get 0.05, so the divisor is 0.05 - 0.05 = 0 while the
        // numerator is 0.50 - 0.05 = 0.45. The expected outcome is 0, not infinity.
        AddReplicate(PRIMARY_TOC, 100.0, type == SMPL_TYPE_SST_BENZOQUINONE ? 0.5 : 0.05);
        m_row.smplType = type;
        EndSample();
    }
    // The result stays in a named local because `sst` points into its list. The efficiency header
    // is expected at the tail, behind the sucrose sample's own header.
    const CTOCResultHeader result = Result();
    const CTOCSmplResultsHeader* sst = result.lstSmplResults.GetTail();
    ASSERT_EQ(CString(_T("SST Sample")), sst->strSmplNm);
    ASSERT_NE(nullptr, DetailOf(*sst, PRIMARY_TOC));
    EXPECT_EQ(0.0, DetailOf(*sst, PRIMARY_TOC)->dAvgConc);
}

TEST_F(ProcessEndOfSampleTest, PublicationSkipsReagentBlanksFailedAttemptsAndInternalRuns) {
    EnableQueue();
    // One of three rows has been handed out, so none of the samples ended below is the last one.
    // The checks for no ".rhu" file and a zero counter 4 at the end rely on this.
    Sequence(3, 1);
    m_method.pamAnaMode = PRIMARY_TIC; // no check runs on the TOC detail
    AddReplicate(PRIMARY_TOC, 1000.0, 5.0);

    m_row.smplType = SMPL_TYPE_REAGENT_BLANK;
    EndSample();
    // Queued() scans the folder anew on each call. Indexing the returned map with an extension it
    // lacks gives an empty list, so a size of 0 simply means that no such file exists.
    EXPECT_EQ(0u, Queued()[".smp"].size()) << "a reagent blank is never sent";

    // A first QC failure that asked for a re-run sends nothing and restarts
    // the same row from its first replicate.
    m_row.smplType = SMPL_TYPE_QC1;
    // These three values stand for a first failure whose check has asked for a re-run. Ending the
    // sample uses the request up: the flag drops to 0 and the state moves from 1 to 2.
    CTOCStateUtil::ms_nPassFailCount = 1;
    CTOCStateUtil::ms_bPassFailRerun = 1;
    CTOCStateUtil::ms_nPassFailRerunState = 1;
    EndSample();
    EXPECT_EQ(0u, Queued()[".smp"].size());
    EXPECT_EQ(0, CActiveSeqHandler::GetInstance()->GetLastReplicateSent());
    EXPECT_EQ(2, CTOCStateUtil::ms_nPassFailRerunState);
    EXPECT_EQ(0, CTOCStateUtil::ms_bPassFailRerun);

    // The conditioning samples after gas-saver mode publish nothing and
    // leave no pass/fail bookkeeping behind.
    const auto before = Queued();
    // The flag is shared by the whole program. It is taken back right after the call because the
    // next sample in this test has to be published normally.
    WakeUpRun::bWakeUpRunActive.store(1);
    m_row.smplType = SMPL_TYPE_SAMPLE;
    CTOCStateUtil::ms_nPassFailCount = 1;
    EndSample();
    WakeUpRun::bWakeUpRunActive.store(0);
    EXPECT_EQ(before, Queued());
    EXPECT_EQ(-1, CTOCStateUtil::ms_nPassFailCount);
    EXPECT_EQ(0, CTOCStateUtil::ms_nPassFailRerunState);

    const std::vector<CTOCSmplResultsHeader> samples = EndSample();
    // Four samples were ended but a single ".smp" file exists. The other three still have their
    // headers in the run's result, which is why four are expected below: holding back publication
    // does not drop the record.
    ASSERT_EQ(1u, Queued()[".smp"].size());
    // The packet has to stay in scope for the checks that follow, as `sample` is a pointer
    // obtained from it.
    const auto packet = LoadPacket(Queued()[".smp"][0]);
    const auto* sample = dynamic_cast<const CTOCRSXSmplReplPacket*>(packet->GetObjectW());
    ASSERT_NE(nullptr, sample);
    ASSERT_NE(nullptr, sample->GetSmplObject());
    EXPECT_EQ(CString(_T("River")), sample->GetSmplObject()->strSmplNm);
    ASSERT_EQ(1, sample->GetSmplObject()->lstDetails.GetCount());
    EXPECT_DOUBLE_EQ(5.0, sample->GetSmplObject()->lstDetails.GetHead()->dAvgConc);
    EXPECT_EQ(4u, samples.size());
    EXPECT_EQ(0u, Queued()[".rhu"].size()) << "rows are left in the sequence";
    EXPECT_EQ(0, m_counters[4]);
}

TEST_F(ProcessEndOfSampleTest, ASuppressedReportResetsThePassFailBookkeepingOnce) {
    Sequence(3, 1);
    AddReplicate(PRIMARY_TOC, 1000.0, 5.0);
    // The request works once. Ending the sample returns the fail count to -1 and the SST re-run
    // state to 0, and also clears the request itself, so it does not carry over to a later sample.
    CTOCStateUtil::ms_abSuppressReport[SM_FIRST].store(1);
    CTOCStateUtil::ms_nPassFailCount = 1;
    CTOCStateUtil::ms_nSSTRerunState = 1;
    EndSample();
    EXPECT_EQ(-1, CTOCStateUtil::ms_nPassFailCount);
    EXPECT_EQ(0, CTOCStateUtil::ms_nSSTRerunState);
    EXPECT_EQ(0, CTOCStateUtil::ms_abSuppressReport[SM_FIRST].load());
    EXPECT_EQ(0, m_counters[4]) << "the run goes on";
}

TEST_F(ProcessEndOfSampleTest, LastSampleEndsTheRunAndResetsTheBookkeeping) {
    EnableQueue();
    Sequence(2, 1);
    EXPECT_FALSE(CActiveSeqHandler::GetInstance()->IsLastSample());
    // The sequence is set up again with both rows handed out. This has to happen before EndSample,
    // because the end-of-run decision depends on whether rows are left.
    Sequence(2, 2);
    EXPECT_TRUE(CActiveSeqHandler::GetInstance()->IsLastSample());
    AddReplicate(PRIMARY_TOC, 1000.0, 5.0);
    CTOCStateUtil::ms_nSSTFailCount = 1;
    EndSample();
    EXPECT_EQ(1, m_counters[4]) << "end of run";
    EXPECT_EQ(-1, CTOCStateUtil::ms_nSSTFailCount);
    ASSERT_EQ(1u, Queued()[".rhu"].size());
    const auto packet = LoadPacket(Queued()[".rhu"][0]);
    EXPECT_EQ(CString(_T("UpdateResultHeader")), packet->m_strRequestSubType);
}

TEST_F(ProcessEndOfSampleTest, FinishedCalibrationIsStoredWithPlaceholdersForUnrunReplicates) {
    EnableQueue();
    m_method.pamAnaMode = PRIMARY_TOC;
    TOCMthCalibAnaStruct* calib = AddCalibration(m_method, PRIMARY_TOC);
    AddStandard(*calib, 1, 1000.0, {1000.0, 1000.0, 1000.0});
    TOCMthCalibAnaStd* second = AddStandard(*calib, 2, 2000.0, {2000.0, 2000.0});
    second->nNoOfRepls = 3; // the abort came in the third replicate
    calib->nCalibCode = 9;  // the last evaluation failed on R2
    calib->bEnableCalibPassFail = 1;
    // The method has to be in the store under its name before the sample ends, otherwise the
    // calibration cannot be kept. FailedStoresAreLoggedAndUnrunReplicatesStayBounded leaves this
    // step out and expects two logged errors.
    StoreMethod(m_method);
    CTOCStateUtil::ms_nCalibFirstRowNo = 2;
    m_row.smplType = SMPL_TYPE_STANDARD;
    m_row.nStdNo = 2;
    // Marks the row that finishes the calibration. The summary header, the stored calibration and
    // the ".clu" file checked below all depend on it.
    m_row.bLastRowOfCalib = 1;
    m_row.strPrimaryMthNm = m_method.strName;
    AddReplicate(PRIMARY_TOC, 2000.0, 2000.0);

    const std::vector<CTOCSmplResultsHeader> samples = EndSample();
    // The calibration's pass/fail summary: no vial, no sample number.
    const CTOCSmplResultsHeader* summary = nullptr;
    for (const CTOCSmplResultsHeader& header : samples) {
        // The summary is recognised by -1 in both numbers, which tells it apart from the header of
        // the standard's own sample.
        summary = header.nRunOrder == -1 && header.nVialNum == -1 ? &header : summary;
    }
    ASSERT_NE(nullptr, summary);
    // The calibration code 9 set above comes back as the note NOTES_FAIL_R2 on the summary's one
    // detail.
    ASSERT_EQ(1, summary->lstDetails.GetCount());
    EXPECT_EQ(NOTES_FAIL_R2, summary->lstDetails.GetHead()->snNotes);
    EXPECT_EQ(1, m_counters[16]);

    // The method is read back by name, so the checks see what was stored and not the copy the test
    // changed in memory.
    TOCMethodStruct stored;
    CString error;
    ASSERT_EQ(0,
              CMethodService::GetInstance()->FindMethodByName(m_method.strName.GetString(), &stored, error))
        << error.ToUtf8();
    const TOCMthCalibAnaStruct* kept = stored.GetMthCalibAnaStruct(PRIMARY_TOC);
    ASSERT_NE(nullptr, kept);
    // The tail is standard 2, which ran two of its three planned replicates. Number 3 is added as
    // a placeholder and marked excluded, so it fills the list without pulling on the fitted line.
    const TOCMthCalibAnaStd* standard = kept->lstStandards.GetTail();
    ASSERT_EQ(3, standard->lstReplicates.GetCount());
    EXPECT_EQ(3, standard->lstReplicates.GetTail()->nReplNo);
    EXPECT_EQ(1, standard->lstReplicates.GetTail()->bExcluded);
    // Standards of 1 and 2 ppm at 1000 and 2000 counts in 1 mL lie on one
    // line through zero: 1000 counts per ppm, RF = 1 mL / 1000.
    EXPECT_NEAR(0.001, kept->dRF, 1e-9);

    ASSERT_EQ(1u, Queued()[".clu"].size());
    const auto packet = LoadPacket(Queued()[".clu"][0]);
    const auto* update = dynamic_cast<const CTOCCalibVerDateUpdate*>(packet->GetObjectW());
    ASSERT_NE(nullptr, update);
    EXPECT_EQ(2, update->nFirstRowID);
    EXPECT_EQ(4, update->nLastRowID);
    EXPECT_EQ(0, CTOCStateUtil::ms_nCalibFirstRowNo);
    EXPECT_EQ(nullptr, Params().GetActiveMethodForStateMC(SM_FIRST))
        << "the machine's method copy is released";
    CString active;
    CActiveService::GetInstance()->GetActiveMethodName(active, error);
    EXPECT_EQ(m_method.strName, active);
}

TEST_F(ProcessEndOfSampleTest, RunEndAsksForTheSummaryReportInTheConfiguredUnit) {
    EnableQueue();
    CTOCCnfgDTSSettings rsx;
    rsx.bEnableAutoPrint = 1;
    rsx.nAutoPrintOrientation = 1;
    CString error;
    ASSERT_EQ(0, Snapshot().UpdateUnnamedConfigStruct(&rsx, UCT_CnfgDTSSettings, error)) << error.ToUtf8();
    const struct {
        ConcUnits unit;
        const char* text;
    } cases[] = {{static_cast<ConcUnits>(0), "PPM"},
                 {static_cast<ConcUnits>(1), "PPB"},
                 {static_cast<ConcUnits>(2), "mgC"}};
    for (const auto& c : cases) {
        // Empties the queue between the units, so that the one ".prr" file found belongs to the
        // current case. Without this the second pass would find two.
        std::filesystem::remove_all(QueueFolder());
        std::filesystem::create_directories(QueueFolder());
        CTOCCnfgPreferences preferences;
        preferences.concUnit = c.unit;
        // The unit has to be stored before the sample ends, since the request's text is made then.
        ASSERT_EQ(0, Snapshot().UpdateUnnamedConfigStruct(&preferences, UCT_CnfgPreferences, error));
        // The list is not emptied between the passes and grows to three equal replicates. That
        // does no harm, because the checks read just the unit and the orientation from the
        // request.
        AddReplicate(PRIMARY_TOC, 1000.0, 5.0);
        EndSample();
        ASSERT_EQ(1u, Queued()[".prr"].size()) << c.text;
        const auto request = LoadPacket(Queued()[".prr"][0]);
        EXPECT_EQ(CString(c.text), request->m_strArg3);
        EXPECT_EQ(CString(_T("Portrait")), request->m_strArg5);
    }
}

TEST_F(ProcessEndOfSampleTest, FailedStoresAreLoggedAndUnrunReplicatesStayBounded) {
    // The method was never stored: the calibration cannot be kept, and says so.
    TOCMthCalibAnaStruct* calib = AddCalibration(m_method, PRIMARY_TOC);
    calib->bEnableCalibPassFail = 1;
    // One replicate stands against a plan of 1000000000. Padding without a cap would have to
    // create 999999999 placeholders.
    AddStandard(*calib, 1, 1000.0, {1000.0})->nNoOfRepls = 1000000000;
    m_row.smplType = SMPL_TYPE_STANDARD;
    m_row.nStdNo = 1;
    m_row.bLastRowOfCalib = 1;
    m_row.strPrimaryMthNm = m_method.strName;
    // Neither failure may stop the end of the sample: storing and activating are logged as two
    // separate errors, and the headers are still written.
    EndSample();
    EXPECT_TRUE(Logged("[E.01.1352] Unable to store the calibration of method Method A."));
    EXPECT_TRUE(Logged("[E.01.1353] Unable to make Method A the active method."));
    // The planned count of a standard read from a file is capped, so the
    // padding ends at once: the sample and its calibration summary are there.
    EXPECT_EQ(2, Result().lstSmplResults.GetCount());
}

TEST_F(ProcessEndOfSampleTest, ExportsReportThemselvesDisabled) {
    CTOCLIMSExportService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    CTOCCSVExportService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
    CString error;
    LIMSExportFreq frequency = EXPORT_ONCE_PER_SEQUENCE;
    EXPECT_EQ(-1, CTOCLIMSExportService::GetInstance()->IsLIMSExportEnabled(u"admin"));
    // EXPECT_GT with 0 first demands a negative return value, so the call has to fail and also
    // leave a text in `error`.
    EXPECT_GT(0, CTOCLIMSExportService::GetInstance()->GetLIMSExportFrequency(u"admin", frequency, error));
    // No LIMS page is stored here: the text names the page or says the export is off.
    EXPECT_THAT(error.ToUtf8(), ::testing::HasSubstr("LIMS"));
    EXPECT_EQ(-1, CTOCCSVExportService::GetInstance()->IsCSVExportEnabled(u"admin"));
    CTOCResultHeader result;
    EXPECT_GT(0, CTOCCSVExportService::GetInstance()->StoreSampleResult(u"admin", &m_row, &result, 1, 4, error));
    EXPECT_THAT(error.ToUtf8(), ::testing::HasSubstr("CSV"));
    // Releases both services so that the instances used here do not live on into later tests.
    CTOCLIMSExportService::Release();
    CTOCCSVExportService::Release();
}

} // namespace
