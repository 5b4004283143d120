// A short run through the real pieces: the sequence cursor hands out a
// calibration (reagent water and two standards) and a three-replicate
// sample, each replicate's peak goes through the detector handler and the
// per-replicate entry point, and the end of each sample stores, publishes
// and queues what the RSX PC loads back.
#include <gtest/gtest.h>

#include <algorithm>

#include "analyzer_engine/tests/results_end_of_sample_support.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "shared_types/protocol/rsx_group_packets.h"
#include "shared_types/protocol/rsx_request_packet.h"
#include "shared_types/records/calibration.h"
#include "shared_types/records/result.h"

namespace {

using engine_test::AddCalibration;
using engine_test::AddStandard;
using engine_test::EndOfSampleTest;

// Holds what the tests vary in a sequence row. Load fills in the rest: running IDs, the method
// name and the TOC mode.
struct RowPlan {
    SmplType type;
    // Number of the standard in the method's calibration, 0 being the reagent water. Sample rows
    // also carry 0, so only the type tells them apart.
    int standard;
    // Replicate ends the sample once the current replicate number reaches this value.
    unsigned short reps;
    BOOL calibStart;
    BOOL calibEnd;
};

// A test calls Load once and then Replicate once per measurement. Which row a replicate belongs to
// is not passed in; it comes from the sequence cursor, so the areas must be given in row order.
class EndOfSampleRunTest : public EndOfSampleTest {
protected:
    void SetUp() override {
        EndOfSampleTest::SetUp();
        TOCMethodStruct method;
        method.strName = _T("Cal");
        method.amActive = AM_TOC;
        method.pamAnaMode = PRIMARY_TOC;
        method.bUseForAllModes = 0;
        // 1000 uL is 1 mL, so 1 ug of carbon in a replicate reads as 1000 ppb.
        method.dSmplVolumePerRepl = 1000.0;
        TOCMthCalibAnaStruct* calib = AddCalibration(method, PRIMARY_TOC);
        // The standards are given in ppb, 0, 1000 and 2000, with one replicate each to match the
        // rows of the calibration run.
        AddStandard(*calib, 0, 0.0, {})->nNoOfRepls = 1;
        AddStandard(*calib, 1, 1000.0, {})->nNoOfRepls = 1;
        AddStandard(*calib, 2, 2000.0, {})->nNoOfRepls = 1;
        // The rows refer to the method by its name only, so it has to be stored before a sequence
        // can run with it.
        StoreMethod(method);
        EnableQueue();
    }

    static void Load(std::initializer_list<RowPlan> plans) {
        CTOCActiveSequence* sequence = CActiveSeqHandler::GetInstance()->GetActiveSequence();
        // The active sequence belongs to a process-wide handler, so rows from an earlier load are
        // cleared before new ones are added.
        sequence->CleanUp();
        sequence->strSeqNm = _T("Seq");
        int id = 0;
        for (const RowPlan& plan : plans) {
            auto* row = new CTOCActiveSequenceRow;
            // IDs start at 1 in plan order. The calibration update is checked against them: three
            // standards span rows 1 to 3.
            row->nSeqRowID = ++id;
            row->nVialNum = id;
            row->strSmplID.Format(_T("Row%d"), id);
            row->smplType = plan.type;
            row->nStdNo = plan.standard;
            row->usReps = plan.reps;
            row->anaMode = AM_TOC;
            row->strPrimaryMthNm = _T("Cal");
            row->bCalibStart = plan.calibStart;
            row->bLastRowOfCalib = plan.calibEnd;
            sequence->lstRows.AddTail(row);
        }
        // The run parameters are set up last, when all rows are in the list.
        Params().InitializeRunParameters();
    }

    // One replicate handed out and calculated from a peak of the area; at
    // the row's last replicate, or when `abort` is set, its sample ends.
    void Replicate(double area, bool abort = false) {
        SMFlowPath path = SM_FLOW_PATH_SINGLE;
        // Each call hands out one replicate: the next one of the current row, or the first of the
        // following row. The row pointer must therefore be fetched after it.
        ASSERT_EQ(0, Params().ActivateNextSample(SM_FIRST, path));
        const CTOCActiveSequenceRow* row = Params().GetActiveSeqRowForStateMC(SM_FIRST);
        ASSERT_NE(nullptr, row);
        // Raised before the calculation so that a test can see the end of the sample clear it
        // again.
        RunFlags::publicationPending.store(true);
        Peak(0, 3, 40, area);
        ASSERT_EQ(0, CTOCStateUtil::CalculateSmplInfoPerReplicateForTOC(m_machine.get()));
        CTOCStateUtil::SetLastCalculatedRow(*row);
        // For a row of three replicates the first two calls only calculate and the third one ends
        // the sample. With abort set on the second call, the sample ends with two.
        if (abort || Params().GetCurrReplById(SM_FIRST) == row->usReps) {
            CTOCStateUtil::ProcessEndOfSample(m_machine.get());
        }
    }

    std::unique_ptr<CTOCRSXRequestPacket> LoadPacket(const std::filesystem::path& path) const {
        const CString name(path.filename().string().c_str());
        // Only the file name is taken from the host path; the file is opened again through the
        // configured database path. The archive is declared after the file, so it is destroyed
        // first, while the file is still open.
        CFile file(CTOCDeviceIniConfigs::GetInstance()->GetDBPath() + _T("\\DTSBuffer\\") + name,
                   CFile::modeRead);
        CArchive ar(&file, CArchive::load);
        auto packet = std::make_unique<CTOCRSXRequestPacket>();
        packet->Serialize(ar);
        return packet;
    }

    // The mean concentrations of the queued sample packets, in queue order.
    std::vector<double> QueuedConcentrations() {
        auto files = Queued()[".smp"];
        // A directory listing has no dependable order. Sorting by name gives the queue order,
        // which the test relies on when it takes the last mean as the sample's.
        std::sort(files.begin(), files.end());
        std::vector<double> means;
        for (const auto& file : files) {
            const auto packet = LoadPacket(file);
            const auto* sample = dynamic_cast<const CTOCRSXSmplReplPacket*>(packet->GetObjectW());
            EXPECT_NE(nullptr, sample);
            // EXPECT does not stop the function, so the null case is tested again before the
            // access. A packet without details adds no mean and shows up as a wrong count in the
            // caller.
            if (sample != nullptr && sample->GetSmplObject() != nullptr &&
                !sample->GetSmplObject()->lstDetails.IsEmpty()) {
                means.push_back(sample->GetSmplObject()->lstDetails.GetHead()->dAvgConc);
            }
        }
        return means;
    }
};

// The calibration completes with the third row, before the first sample replicate is calculated,
// so the sample's concentration depends on the factor that this same run has just found.
TEST_F(EndOfSampleRunTest, CalibrationAndSampleAreStoredQueuedAndLoadBack) {
    Load({{SMPL_TYPE_STANDARD, 0, 1, 1, 0},
          {SMPL_TYPE_STANDARD, 1, 1, 0, 0},
          {SMPL_TYPE_STANDARD, 2, 1, 0, 1},
          {SMPL_TYPE_SAMPLE, 0, 3, 0, 0}});
    // Reagent water 100 counts, 1 ppm 1100, 2 ppm 2100: 1000 counts per ppm
    // above an offset of 100 counts in 1 mL, so RF = 1 mL / 1000 counts.
    Replicate(100.0);
    Replicate(1100.0);
    Replicate(2100.0);
    TOCMethodStruct stored;
    CString error;
    // The method is read back from storage, because the object built in SetUp does not receive the
    // new factor.
    ASSERT_EQ(0, CMethodService::GetInstance()->FindMethodByName(_T("Cal"), &stored, error))
        << error.ToUtf8();
    const TOCMthCalibAnaStruct* calib = stored.GetMthCalibAnaStruct(PRIMARY_TOC);
    ASSERT_NE(nullptr, calib);
    EXPECT_NEAR(0.001, calib->dRF, 1e-9);
    EXPECT_NEAR(1.0, calib->dR2, 1e-9);
    EXPECT_NEAR(100, calib->nOffsetArea, 1);
    ASSERT_EQ(1u, Queued()[".clu"].size());
    const auto update = LoadPacket(Queued()[".clu"][0]);
    ASSERT_NE(nullptr, dynamic_cast<const CTOCCalibVerDateUpdate*>(update->GetObjectW()));
    EXPECT_EQ(1, dynamic_cast<const CTOCCalibVerDateUpdate*>(update->GetObjectW())->nFirstRowID);
    EXPECT_EQ(3, dynamic_cast<const CTOCCalibVerDateUpdate*>(update->GetObjectW())->nLastRowID);

    // 1600 counts less the offset of 100: 1500 counts x RF = 1.5 ug in 1 mL.
    for (double area : {1590.0, 1600.0, 1610.0}) {
        Replicate(area);
    }
    const std::vector<double> means = QueuedConcentrations();
    ASSERT_EQ(4u, means.size()) << "three standards and the sample";
    // One count is worth 1 ppb here, so an offset stored as 99 or 101 shifts the mean by 1 ppb,
    // which the tolerance of 1.5 allows.
    EXPECT_NEAR(1500.0, means.back(), 1.5) << "whole ppb, the offset area kept in whole counts";
    EXPECT_EQ(6u, Queued()[".dat"].size()) << "one raw signal block per replicate";
    ASSERT_EQ(1u, Queued()[".rhu"].size()) << "the run ended";
    EXPECT_EQ(CString(_T("UpdateResultHeader")), LoadPacket(Queued()[".rhu"][0])->m_strRequestSubType);
    EXPECT_EQ(1, m_counters[4]);
}

TEST_F(EndOfSampleRunTest, AnAbortedSampleIsCompletedFromItsFinishedReplicates) {
    Load({{SMPL_TYPE_SAMPLE, 0, 3, 0, 0}, {SMPL_TYPE_SAMPLE, 0, 3, 0, 0}});
    Replicate(1000.0);
    // The abort comes at replicate 2 of 3. The mean of 1000 and 1200 is 1100, and the standard
    // deviation is 200 divided by the square root of 2, or 141.42.
    Replicate(1200.0, true);
    const CTOCResultHeader result = Result();
    ASSERT_EQ(1, result.lstSmplResults.GetCount());
    const CTOCSmplResultsHeader* sample = result.lstSmplResults.GetHead();
    ASSERT_EQ(1, sample->lstDetails.GetCount());
    EXPECT_DOUBLE_EQ(1100.0, sample->lstDetails.GetHead()->dAvgArea);
    EXPECT_NEAR(141.42, sample->lstDetails.GetHead()->dStdDev, 0.005);
    EXPECT_EQ(1u, Queued()[".smp"].size());
    EXPECT_FALSE(RunFlags::publicationPending.load());
}

TEST_F(EndOfSampleRunTest, AnInternalRunQueuesNothing) {
    Load({{SMPL_TYPE_SAMPLE, 0, 2, 0, 0}});
    SMFlowPath path = SM_FLOW_PATH_SINGLE;
    for (double area : {1000.0, 1100.0}) {
        // The flag is down while the cursor hands out the replicate and goes up again before the
        // calculation.
        WakeUpRun::bWakeUpRunActive.store(0);
        Params().ActivateNextSample(SM_FIRST, path);
        // The flag stands while the conditioning sample is measured.
        WakeUpRun::bWakeUpRunActive.store(1);
        Peak(0, 3, 40, area);
        CTOCStateUtil::CalculateSmplInfoPerReplicateForTOC(m_machine.get());
    }
    CTOCStateUtil::SetLastCalculatedRow(*Params().GetActiveSeqRowForStateMC(SM_FIRST));
    RunFlags::publicationPending.store(true);
    // The wake-up flag is still set from the loop at this point. Publication is pending too, so
    // the empty queue below is due to that flag.
    CTOCStateUtil::ProcessEndOfSample(m_machine.get());
    // The flag is static and would otherwise stay set for the tests that follow.
    WakeUpRun::bWakeUpRunActive.store(0);
    EXPECT_TRUE(Queued().empty());
    EXPECT_EQ(1, Result().lstSmplResults.GetCount()) << "built, not published";
}

} // namespace
