#pragma once

// The end of a sample on a fresh root: replicate results put straight into
// the current sample's lists, the machine's row as the replicate
// calculation leaves it, a pending publication, the counters and the RSX
// queue watched.
#include <map>
#include <string>
#include <vector>

#include "analyzer_engine/state_machine/run_flags.h"
#include "analyzer_engine/tests/results_test_support.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_write_buffer.h"

namespace engine_test {

class EndOfSampleTest : public ResultsTest {
protected:
    void SetUp() override {
        ResultsTest::SetUp();
        CCoreInterface::SetCounterService([this](int counter, const CString&) {
            ++m_counters[counter];
            return 0;
        });
        m_method.pamAnaMode = PRIMARY_TOC;
        RunFlags::publicationPending.store(true);
    }

    void TearDown() override {
        RunFlags::publicationPending.store(false);
        CCoreInterface::SetCounterService(nullptr);
        CCoreInterface::m_bIsDTSEnabled.store(false);
        CTOCDTSConfiguration::GetInstance()->SetDTSEnabled(0);
        CTOCDTSWriteBuffer::Release();
        CTOCStateUtil::ms_abSuppressReport[SM_FIRST].store(0);
        CTOCStateUtil::ResetPassFailBookkeeping();
        ResultsTest::TearDown();
    }

    // A replicate result of the kind in the current sample's list.
    static CTOCSmplReplResults* AddReplicate(PrimaryAnalysisMode kind, double area,
                                             double concentration = 0.0, bool excluded = false) {
        auto* result = new CTOCSmplReplResults();
        auto* list = Details().GetSampleReplicateResultList(kind);
        result->nReplNum = static_cast<int>(list->GetCount()) + 1;
        result->pamMode = kind;
        result->dArea = area;
        result->dMass = area * 0.001;
        result->dConc = concentration;
        result->dCarbon = 0.0;
        result->dPercentSOM = 0.0;
        result->bOutlier = excluded ? 1 : 0;
        list->AddTail(result);
        return result;
    }

    // The machine runs the row with the test's method, as the replicate
    // calculation leaves it for the end of the sample.
    void Calculated() {
        Run(m_row.usReps);
        CTOCStateUtil::SetLastCalculatedRow(m_row);
    }

    // The run's result header as the results handler holds it.
    static CTOCResultHeader Result() {
        CTOCResultHeader result;
        CString error;
        CSampleResultsHandler::GetInstance()->GetResultHeader(&result, error);
        return result;
    }

    // The RSX queue switched on in a fresh folder.
    void EnableQueue() {
        // A queue an earlier test opened writes into that test's folder.
        CTOCDTSWriteBuffer::Release();
        CTOCDTSConfiguration::GetInstance()->SetDTSEnabled(1);
        CTOCDTSConfiguration::GetInstance()->SetDBPath(CTOCDeviceIniConfigs::GetInstance()->GetDBPath());
        CCoreInterface::m_bIsDTSEnabled.store(true);
        std::filesystem::create_directories(QueueFolder());
    }

    std::filesystem::path QueueFolder() const {
        return Host(ModeFolder(OXIDATION_MODE_WET_CHEMISTRY) + "/DTSBuffer");
    }

    // The queued files by extension (".smp", ".clu", ...).
    std::map<std::string, std::vector<std::filesystem::path>> Queued() const {
        std::map<std::string, std::vector<std::filesystem::path>> files;
        if (std::filesystem::exists(QueueFolder())) {
            for (const auto& entry : std::filesystem::directory_iterator(QueueFolder())) {
                if (entry.is_regular_file()) {
                    files[entry.path().extension().string()].push_back(entry.path());
                }
            }
        }
        return files;
    }

    bool Logged(const std::string& part) {
        for (const std::string& text : RunLogTexts()) {
            if (text.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::map<int, int> m_counters;
};

} // namespace engine_test
