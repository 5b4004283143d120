// The sample result of a CRDS row: every detail carries the run's last
// sniff and pulse records, marked present, in the run's results and in the
// sample packet for the RSX PC; rows whose gas never went to the CRDS
// analyser carry neither.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/run_context/sample_results_handler.h"
#include "analyzer_engine/tests/states_machine_support.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"
#include "shared_types/protocol/rsx_group_packets.h"
#include "shared_types/protocol/rsx_request_packet.h"
#include "shared_types/records/crds_results.h"
#include "shared_types/records/replicate.h"
#include "shared_types/records/result.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_write_buffer.h"

namespace engine_test {
namespace {

// Follows one set of CRDS records from the results handler to the two places a sample result ends
// up: the run's results and the packet file queued for sending. The fixture switches queueing on,
// stores a sniff and a pulse record once, and leaves it to the test to run the sample statistics
// state for each mode. The details are then read back from both places and put through the same
// check. Queueing is governed by process-wide switches and singletons, so TearDown has to turn
// them off and release them again.
class StatesCrdsResultsTest : public StatesDetectionTest {
protected:
    void SetUp() override {
        StatesDetectionTest::SetUp();
        m_method.pamAnaMode = PRIMARY_TC;
        m_row.usReps = 1;
        // The folder must exist before QueuedDetails lists it, because directory_iterator throws
        // on a missing path.
        std::filesystem::create_directories(QueueFolder());
        // A writer an earlier test left behind knows another root.
        CTOCDTSWriteBuffer::Release();
        CTOCDTSConfiguration::GetInstance()->SetDTSEnabled(1);
        // The writer's target and the place QueuedDetails reads from both come from GetDBPath, so
        // the two have to stay the same.
        CTOCDTSConfiguration::GetInstance()->SetDBPath(CTOCDeviceIniConfigs::GetInstance()->GetDBPath());
        CCoreInterface::m_bIsDTSEnabled.store(true);
        StoreCrdsRecords();
    }

    void TearDown() override {
        // Undoes SetUp before the base class takes the root away: these switches are process-wide
        // and would leave queueing on for the tests that follow.
        CCoreInterface::m_bIsDTSEnabled.store(false);
        CTOCDTSConfiguration::GetInstance()->SetDTSEnabled(0);
        CTOCDTSWriteBuffer::Release();
        CSampleResultsHandler::Release();
        StatesDetectionTest::TearDown();
    }

    // The run's last sniff and pulse, as the CRDS macros leave them.
    static void StoreCrdsRecords() {
        CRingdownSniffResultsData sniff;
        sniff.dTargetConc = 5000.0;
        // The initial and the calculated split fraction differ (5 and 65), so a mix-up of the two
        // shows when 65 is expected later.
        sniff.dInitialSplitFraction = 5.0;
        sniff.dCalculatedSplitFraction = 65.0;
        sniff.strTimeStamp = _T("12:00:05");
        auto* reading = new TokenValueWithLabelNumberStruct();
        reading->strLabel = _T("12CO2");
        reading->dValue = 400.0;
        reading->nNumber = 0;
        sniff.lstConcentrations.AddTail(reading);
        CSampleResultsHandler::GetInstance()->SetSniffResultsData(&sniff);

        CRingdownPulseResultsData pulse;
        pulse.dPulseTime = 46000.5;
        pulse.astrTexts.Add(_T("Mean"));
        auto* token = new CRingdownPulseToken();
        token->strTokenName = _T("Delta");
        token->nTokenNumber = 1;
        token->lstValues.AddTail(-25.5);
        pulse.lstTokens.AddTail(token);
        CSampleResultsHandler::GetInstance()->SetPulseResultsData(&pulse);
    }

    std::filesystem::path QueueFolder() const {
        return Host(std::string(kApplicationFolder) + "/Database/W/DTSBuffer");
    }

    // The details of every queued sample packet, read back from its file.
    std::vector<CTOCSmplResultsDetail> QueuedDetails() const {
        std::vector<CTOCSmplResultsDetail> details;
        for (const auto& entry : std::filesystem::directory_iterator(QueueFolder())) {
            if (entry.path().extension() != ".smp") {
                continue;
            }
            // The directory is listed by host path, but CFile is given the device path, so only
            // the file name is carried over.
            CFile file(CTOCDeviceIniConfigs::GetInstance()->GetDBPath() + _T("\\DTSBuffer\\") +
                           CString(entry.path().filename().string().c_str()),
                       CFile::modeRead);
            // Declared after the file it reads from, and so destroyed before it; the archive must
            // not outlive the file.
            CArchive ar(&file, CArchive::load);
            CTOCRSXRequestPacket packet;
            packet.Serialize(ar);
            const auto* sample = dynamic_cast<const CTOCRSXSmplReplPacket*>(packet.GetObjectW());
            // A failure is recorded and the loop goes on: ASSERT cannot be used in a function that
            // returns a value, and the remaining files are still worth reading. The continue also
            // keeps the null pointer from being used below.
            if (sample == nullptr || sample->GetSmplObject() == nullptr) {
                ADD_FAILURE() << entry.path() << " is no sample packet";
                continue;
            }
            const auto& list = sample->GetSmplObject()->lstDetails;
            for (POSITION position = list.GetHeadPosition(); position != nullptr;) {
                // Copied out because the packet, and the list with it, ends with this pass of the
                // loop.
                details.push_back(*list.GetNext(position));
            }
        }
        return details;
    }

    // The details of the run's last sample.
    static std::vector<CTOCSmplResultsDetail> ResultDetails() {
        CTOCResultHeader result;
        CString error;
        CSampleResultsHandler::GetInstance()->GetResultHeader(&result, error);
        std::vector<CTOCSmplResultsDetail> details;
        // An empty list makes the caller's size check fail, where taking the tail of an empty list
        // would not be valid.
        if (result.lstSmplResults.IsEmpty()) {
            return details;
        }
        // The handler is not released between the cases of the loop, so earlier samples may still
        // be in the list; the tail is the one just calculated.
        const auto& list = result.lstSmplResults.GetTail()->lstDetails;
        for (POSITION position = list.GetHeadPosition(); position != nullptr;) {
            details.push_back(*list.GetNext(position));
        }
        return details;
    }

    static void ExpectCrdsRecords(const CTOCSmplResultsDetail& detail, bool present) {
        EXPECT_EQ(present ? 1 : 0, detail.bSniffResults);
        EXPECT_EQ(present ? 1 : 0, detail.bPulseResults);
        // Without the flags there is nothing to compare, and the two record pointers must not be
        // followed.
        if (!present) {
            return;
        }
        const CRingdownSniffResultsData& sniff = *detail.pSniffResults;
        EXPECT_DOUBLE_EQ(65.0, sniff.dCalculatedSplitFraction);
        EXPECT_DOUBLE_EQ(5000.0, sniff.dTargetConc);
        EXPECT_EQ("12:00:05", sniff.strTimeStamp.ToUtf8());
        // ASSERT guards the GetHead below, but it leaves only this function; the test goes on to
        // its next check.
        ASSERT_EQ(1, sniff.lstConcentrations.GetCount());
        EXPECT_DOUBLE_EQ(400.0, sniff.lstConcentrations.GetHead()->dValue);
        const CRingdownPulseResultsData& pulse = *detail.pPulseResults;
        EXPECT_DOUBLE_EQ(46000.5, pulse.dPulseTime);
        ASSERT_EQ(1, pulse.lstTokens.GetCount());
        EXPECT_EQ("Delta", pulse.lstTokens.GetHead()->strTokenName.ToUtf8());
        ASSERT_EQ(1, pulse.lstTokens.GetHead()->lstValues.GetCount());
        EXPECT_DOUBLE_EQ(-25.5, pulse.lstTokens.GetHead()->lstValues.GetHead());
    }
};

TEST_F(StatesCrdsResultsTest, CrdsRowsCarryTheRunsSniffAndPulseInResultsAndPacket) {
    struct Case {
        const char* name;
        int rowMode;
        int machineMode;
        bool carries;
    };
    // A record is carried only when the row's mode and the machine's mode fit together. The TC
    // only row carries it with machine mode 48 but not with 46, although 46 does carry it for the
    // TIC row. The records stay stored from SetUp on, so a case without them shows the rule at
    // work, not missing data.
    const Case cases[] = {
        {"wet NPOC only w/CRDS", AM_NPOC_ONLY_CRDS, 47, true},
        {"wet TIC only w/CRDS", AM_TIC_ONLY_CRDS, 46, true},
        {"wet TC only w/CRDS", AM_TC_ONLY_CRDS, 48, true},
        {"solids TC w/CRDS", AM_SOLIDS_TC_CRDS, 42, true},
        {"solids NPOC w/CRDS", AM_SOLIDS_NPOC_CRDS, 45, true},
        {"solids TC row outside a CRDS run", AM_SOLIDS_TC_CRDS, 38, false},
        {"TC only row outside a CRDS run", AM_TC_ONLY_CRDS, 46, false},
        {"wet NPOC", AM_ALT_NPOC, 28, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the queue so that the single packet expected below can only come from this case;
        // the folder is made again because both the writer and the listing need it.
        std::filesystem::remove_all(QueueFolder());
        std::filesystem::create_directories(QueueFolder());
        m_row.anaMode = static_cast<AnalysisMode>(c.rowMode);
        Apply(c.machineMode, 1, 1);
        CTOCStateUtil::SetLastCalculatedRow(m_row);
        ASSERT_EQ(0, PrepareAndRun(kRowCalculateSampleStats));
        const std::vector<CTOCSmplResultsDetail> results = ResultDetails();
        // ASSERT, since the next line reads the first element.
        ASSERT_EQ(1u, results.size());
        ExpectCrdsRecords(results[0], c.carries);
        const std::vector<CTOCSmplResultsDetail> queued = QueuedDetails();
        ASSERT_EQ(1u, queued.size()) << "one sample packet with its detail";
        // The same check on the copy read back from disk shows that the records and their flags
        // survive being written and loaded.
        ExpectCrdsRecords(queued[0], c.carries);
    }
}

} // namespace
} // namespace engine_test
