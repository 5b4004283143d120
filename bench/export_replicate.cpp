// One per-replicate CSV export (five analyses, the last replicate of three
// with its statistics) into the real uplink queue, against a bare
// WriteCSVDataFile of the same lines, in the same run. The last line gives
// how many times the export's whole path (settings read, lines, transfer)
// costs over the bare transfer: what the export adds to each replicate.
#include "bench/median_reporter.h"
#include "local_records/export/csv_export_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/unnamed_config_services.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "shared_types/protocol/data_buffers.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/replicate.h"
#include "shared_types/util/toc_gen_util.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_write_buffer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

namespace {

// Measures what the CSV export service adds on top of the queue write it ends in. Both benchmarks
// build an ExportRig, which sets up process-wide singletons over a temporary device root and
// releases them when it goes, so two rigs must not live at once. One benchmark calls Export in its
// loop; the other obtains the finished text once through Lines, then hands that same buffer to the
// uplink queue each time. main prints the ratio that the reporter forms from the two.
const CString kDatabasePath = _T("\\NAND_FLASH\\qxctoc\\Database\\W");

// A device root with the CSV export on (per replicate, with statistics) and
// the uplink queue switched on.
class ExportRig {
public:
    ExportRig() {
        // Without a root m_ready stays false, and both benchmarks skip instead of timing anything.
        if (!m_root.Ok()) {
            return;
        }
        // The same folder as kDatabasePath, seen from the host below the temporary root.
        std::filesystem::create_directories(m_root.Path() /
                                            "NAND_FLASH/qxctoc/Database/W/DTSBuffer/BadFiles");
        std::filesystem::create_directories(m_root.Path() / "NAND_FLASH/qxctoc/Database/W/UnNamedConfig");
        TOCGenUtil::SetResourceModule("device_host_text");
        // The oxidation mode is set three times, here and in both services below, and must be the
        // same in each.
        CTOCDeviceIniConfigs::GetInstance()->SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CTOCDeviceIniConfigs::GetInstance()->SetInstrumentId(_T("TOC-1"));
        CTOCDTSConfiguration* configuration = CTOCDTSConfiguration::GetInstance();
        configuration->SetDBPath(kDatabasePath);
        configuration->SetInstrumentID(_T("TOC-1"));
        configuration->SetDTSEnabled(1);
        CCnfgCSVSettingsService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CTOCCSVExportService::SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        CTOCCnfgCSVSettings page;
        page.nCSVOutputFormat = DELIMITED_COMMA;
        page.bEnableCSVOutput = 1;
        page.strCSVFileName = _T("Run1");
        page.nCSVOutputFrequency = EXPORT_ONCE_PER_REPLICATE;
        page.bIncludeStatistics = 1;
        CString error;
        // Ready only if the settings were stored; this comes after the modes and paths above are
        // in place.
        m_ready = CCnfgCSVSettingsService::GetInstance()->UpdateCnfgCSVSettings(u"", &page, error) == 0;
        m_row.nSeqRowID = 1;
        m_row.strPrimaryMthNm = _T("M1");
        m_row.anaMode = AM_TIC_POC_NPOC_TNB;
        m_details.strSmplNm = _T("Sample 1");
        m_details.strResultName = _T("Run-A");
        // Gives 5 x 3 = 15 results. Within a mode only the number and the area differ: replicate 3
        // has area 1003, mass 2 and concentration 10000.
        for (const PrimaryAnalysisMode mode :
             {PRIMARY_TC, PRIMARY_TIC, PRIMARY_TOC, PRIMARY_POC, PRIMARY_TNB}) {
            for (int number = 1; number <= 3; ++number) {
                auto* result = new CTOCSmplReplResults();
                result->nReplNum = number;
                result->pamMode = mode;
                result->dArea = 1000.0 + number;
                result->dMass = 2.0;
                result->dConc = 10000.0;
                m_details.GetSampleReplicateResultList(mode)->AddTail(result);
            }
        }
    }

    ~ExportRig() {
        CTOCCSVExportService::Release();
        CCnfgCSVSettingsService::Release();
        CTOCDTSWriteBuffer::Release();
        CTOCDeviceIniConfigs::Release();
    }
    // A copy's destructor would release the shared singletons a second time.
    ExportRig(const ExportRig&) = delete;
    ExportRig& operator=(const ExportRig&) = delete;

    bool Ready() const { return m_ready; }
    // The lines one export transfer carries (that transfer queued once).
    int Lines(CString& lines, CString& error) {
        CTOCCSVExportService* service = CTOCCSVExportService::GetInstance();
        // Passes 0 where Export passes 1, so the lines stay held in the service and can be read
        // before FlushRun sends them.
        const int result =
            service->CreateSmplReplResultForCSVExport(u"op", &m_row, &m_details, 0, 1, 4, error);
        lines = service->HeldLines();
        // A failed export returns its own code and skips the flush.
        return result != 0 ? result : service->FlushRun(u"op", error);
    }

    int Export(CString& error) {
        return CTOCCSVExportService::GetInstance()->CreateSmplReplResultForCSVExport(
            u"op", &m_row, &m_details, 1, 1, 4, error);
    }

private:
    // Declared first, so it is destroyed last: the root still exists while the destructor releases
    // the singletons.
    platform::testing::ScopedTempRoot m_root{"export_replicate", true};
    bool m_ready = false;
    CTOCActiveSequenceRow m_row;
    CTOCSmplReplDetails m_details;
};

void BM_ReplicateExport(benchmark::State& state) {
    ExportRig rig;
    CString error;
    // One untimed export keeps first-use work out of the figures and turns a broken set-up into a
    // skip. It is not tried when the rig is not ready.
    if (!rig.Ready() || rig.Export(error) != 0) {
        state.SkipWithError("the export could not be set up");
        return;
    }
    for (auto _ : state) {
        if (rig.Export(error) != 0) {
            state.SkipWithError(error.ToUtf8().c_str());
            // The library requires leaving the loop after SkipWithError.
            break;
        }
    }
}

void BM_BareTransfer(benchmark::State& state) {
    ExportRig rig;
    CString error;
    CTOCCSVDataBuffer buffer;
    if (!rig.Ready() || rig.Lines(buffer.m_strData, error) != 0) {
        state.SkipWithError("the export could not be set up");
        return;
    }
    CTOCDTSWriteBuffer* uplink = CTOCDTSWriteBuffer::GetInstance();
    for (auto _ : state) {
        // File name and delimiter repeat the rig's settings, Run1 and comma.
        if (uplink->WriteCSVDataFile(&buffer, _T("Run1.csv"), 1, 1, 0, _T("Repl"), _T("Comma"), _T("N"),
                                     error) != 0) {
            state.SkipWithError(error.ToUtf8().c_str());
            break;
        }
    }
}

// Both use the same fixed count, so the queue receives equally many timed transfers: 300 per
// repetition, each repetition with a new rig. Real time is used so that waiting for files counts
// too.
BENCHMARK(BM_ReplicateExport)->Iterations(300)->UseRealTime()->Repetitions(5)->DisplayAggregatesOnly();
BENCHMARK(BM_BareTransfer)->Iterations(300)->UseRealTime()->Repetitions(5)->DisplayAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0;
    // If either benchmark has no result, for instance because a filter left it out, no ratio is
    // printed.
    if (reporter.Ratio("BM_ReplicateExport", "BM_BareTransfer", ratio)) {
        std::printf("replicate export / bare transfer of its lines: %.2f\n", ratio);
    }
    benchmark::Shutdown();
    return 0;
}
