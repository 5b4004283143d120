// The data-file copy service copying 2,000 result-sized files of the wet
// database folder to the storage card, against a plain copy of the same
// files in the same run. The last line gives the ratio: what the service's
// checks, progress publication and folder handling cost over the copies.
#include "analyzer_engine/core_interface/core_interface.h"
#include "analyzer_engine/core_interface/file_cleanup_handler.h"
#include "bench/median_reporter.h"
#include "platform/os/clock.h"
#include "platform/os/directory.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "shared_types/settings/file_path.h"
#include "shared_types/util/toc_gen_util.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kFiles = 2000;
// About the size of a stored sample result.
constexpr std::size_t kResultBytes = 6 * 1024;

// A flash store whose wet database folder holds the result files.
class Store {
public:
    Store() : m_root("qxctoc-bench-file-copy", true) {
        if (!m_root.Ok()) {
            return;
        }
        TOCGenUtil::SetResourceModule("device_host_text");
        const std::filesystem::path wet = m_root.Path() / "NAND_FLASH/qxctoc/Database/W";
        std::filesystem::create_directories(wet);
        const std::string content(kResultBytes, 'r');
        for (int n = 0; n < kFiles; ++n) {
            std::ofstream(wet / ("result" + std::to_string(n) + ".res"), std::ios::binary) << content;
        }
        m_ready = true;
    }

    bool Ready() const { return m_ready; }

private:
    platform::testing::ScopedTempRoot m_root;
    bool m_ready = false;
};

Store* g_store = nullptr;

void BM_CopyServiceToCard(benchmark::State& state) {
    if (!g_store->Ready()) {
        state.SkipWithError("no store");
        return;
    }
    for (auto _ : state) {
        CList<int, int> categories;
        categories.AddTail(46);
        CString error;
        if (CCoreInterface::CopySelectedFiles(_T("bench"), &categories, error) != 0) {
            state.SkipWithError("the copy did not start");
            return;
        }
        while (CFileCleanupHandler::IsBusy()) {
            platform::Clock::Sleep(1);
        }
    }
}

void BM_PlainCopy(benchmark::State& state) {
    if (!g_store->Ready()) {
        state.SkipWithError("no store");
        return;
    }
    const CString source = CFilePath::GetWetModeDatabasePath() + _T("\\");
    const CString target = _T("\\Storage Card\\PlainCopy\\");
    platform::CreateDirectory(CString(_T("\\Storage Card")).ToUtf8());
    platform::CreateDirectory(target.ToUtf8());
    for (auto _ : state) {
        for (int n = 0; n < kFiles; ++n) {
            CString name;
            name.Format(_T("result%d.res"), n);
            if (!platform::CopyFile((source + name).ToUtf8(), (target + name).ToUtf8(), false)) {
                state.SkipWithError("a plain copy failed");
                return;
            }
        }
    }
}

BENCHMARK(BM_CopyServiceToCard)->Iterations(3)->UseRealTime()->Repetitions(3)->DisplayAggregatesOnly();
BENCHMARK(BM_PlainCopy)->Iterations(3)->UseRealTime()->Repetitions(3)->DisplayAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Store store;
    g_store = &store;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0;
    if (reporter.Ratio("BM_CopyServiceToCard", "BM_PlainCopy", ratio)) {
        std::printf("copy service / plain copy of %d result files: %.2f\n", kFiles, ratio);
    }
    benchmark::Shutdown();
    return 0;
}
