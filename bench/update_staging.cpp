// FirstBoot's check and staging of a 100 MiB update from a stick (every file
// against the signed manifest, copied into the RAM area) against a plain
// copy of the same files, as the data-file copy bench makes it, in the same
// run. The last line gives the ratio: what the checks cost over the copies.
#include "bench/median_reporter.h"
#include "platform/os/directory.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "tools/common/update_manifest.h"
#include "tools/common/update_signing.h"
#include "tools/first_boot/update_install.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// One Stick, built in main and reached through g_stick, serves both benchmarks, so its files are
// written and signed once, outside the timing. BM_CheckAndStage loads the signed manifest and
// stages the update from it; BM_PlainCopy copies the files one by one under the names FileName
// gives. A Stick that could not be set up makes both skip with an error.
constexpr int kFiles = 100;
constexpr std::size_t kFileBytes = 1024 * 1024;

// Spreads the files over four folders, in the device's backslash form: 6 gives Lib2\part6.dll.
std::string FileName(int n) {
    return "Lib" + std::to_string(n % 4) + "\\part" + std::to_string(n) + ".dll";
}

// A stick with the signed update and the device's key.
class Stick {
public:
    Stick() : m_root("qxctoc-bench-update", true) {
        if (!m_root.Ok()) {
            return;
        }
        // The fixed seed gives the same contents on each run, while the files differ from one
        // another because the generator runs on.
        std::mt19937 random(7);
        std::string content(kFileBytes, '\0');
        for (int n = 0; n < kFiles; ++n) {
            for (char& c : content) {
                c = static_cast<char>(random());
            }
            std::string relative = FileName(n);
            // The files are written through the host's own path, which needs slashes between
            // folders: Lib2\part6.dll becomes Lib2/part6.dll.
            std::replace(relative.begin(), relative.end(), '\\', '/');
            const std::filesystem::path path = m_root.Path() / "Hard Disk/Upgrade" / relative;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << content;
        }
        std::string publicKey;
        std::string secretKey;
        std::string error;
        const std::filesystem::path key = m_root.Path() / "NAND_Flash/QXCTOC/UpdateKey.pub";
        std::filesystem::create_directories(key.parent_path());
        std::ofstream(key) << (update_check::MakeKeyPair(publicKey, secretKey) ? publicKey : "") << '\n';
        // Ready only when SignStore's result is exactly 100; it needs the secret key that
        // MakeKeyPair filled in above.
        m_ready = update_check::SignStore((m_root.Path() / "Hard Disk").string(), secretKey, error) == kFiles;
    }

    bool Ready() const { return m_ready; }

private:
    platform::testing::ScopedTempRoot m_root;
    bool m_ready = false;
};

Stick* g_stick = nullptr;

void BM_CheckAndStage(benchmark::State& state) {
    if (!g_stick->Ready()) {
        state.SkipWithError("no stick");
        return;
    }
    for (auto _ : state) {
        update_check::Manifest manifest;
        std::vector<first_boot::StagedFile> files;
        std::string reason;
        // The order matters: staging runs only with a manifest that loaded, and the number of
        // files is compared only after staging has succeeded.
        if (!update_check::LoadSignedManifest(first_boot::kStick, manifest, reason) ||
            !first_boot::StageUpdate(manifest, files, reason) || files.size() != kFiles) {
            state.SkipWithError(reason.c_str());
            return;
        }
    }
}

void BM_PlainCopy(benchmark::State& state) {
    if (!g_stick->Ready()) {
        state.SkipWithError("no stick");
        return;
    }
    platform::CreateDirectory("\\Storage Card");
    platform::CreateDirectory("\\Storage Card\\PlainCopy");
    // Folders 0 to 3 match the n % 4 in FileName; making them before the loop keeps them out of
    // the timing.
    for (int folder = 0; folder < 4; ++folder) {
        platform::CreateDirectory("\\Storage Card\\PlainCopy\\Lib" + std::to_string(folder));
    }
    for (auto _ : state) {
        // Nothing clears the targets between iterations, so from the second on each copy meets the
        // file left by the one before.
        for (int n = 0; n < kFiles; ++n) {
            if (!platform::CopyFile("\\Hard Disk\\Upgrade\\" + FileName(n),
                                    "\\Storage Card\\PlainCopy\\" + FileName(n), false)) {
                state.SkipWithError("a plain copy failed");
                return;
            }
        }
    }
}

BENCHMARK(BM_CheckAndStage)->Iterations(3)->UseRealTime()->Repetitions(3)->DisplayAggregatesOnly();
BENCHMARK(BM_PlainCopy)->Iterations(3)->UseRealTime()->Repetitions(3)->DisplayAggregatesOnly();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Must outlive the benchmark run, as the benchmarks reach it through a bare pointer.
    Stick stick;
    g_stick = &stick;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0;
    if (reporter.Ratio("BM_CheckAndStage", "BM_PlainCopy", ratio)) {
        std::printf("checked staging / plain copy of a %d MiB update: %.2f\n",
                    static_cast<int>(kFiles * kFileBytes / (1024 * 1024)), ratio);
    }
    benchmark::Shutdown();
    return 0;
}
