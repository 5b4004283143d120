// The simulated instrument as a program: it plays the instrument's devices
// on pseudo-terminals entered as "COM1:" and "COM2:" in the registry of the
// flash-store root, prints one ready line on the standard output and runs
// until SIGTERM or SIGINT, when it removes the entries again.
//
//   instrument_sim [--scenario PATH] [--root DIR] [--paper PATH]
//
// --scenario  the scenario file (default: scenarios/wet_toc.json beside the
//             program, else in the source tree)
// --root      the flash-store root (default $QXCTOC_ROOT, else ./var)
// --paper     a file kept equal to the report printer's paper (UTF-8, with
//             the printer's commands as marks), extended as the paper grows
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os/host_path.h"
#include "sim/instrument/instrument_simulator.h"

namespace {

struct Arguments {
    std::string scenario;
    std::string root;
    std::string paper;
};

int Usage(const char* message) {
    std::fprintf(stderr,
                 "instrument_sim: %s\nusage: instrument_sim [--scenario PATH] [--root DIR] [--paper PATH]\n",
                 message);
    return 2;
}

bool Parse(int argc, char** argv, Arguments& arguments, std::string& problem) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        std::string* target = option == "--scenario" ? &arguments.scenario
                              : option == "--root"   ? &arguments.root
                              : option == "--paper"  ? &arguments.paper
                                                     : nullptr;
        if (target == nullptr) {
            problem = "unknown option " + std::string(option);
            return false;
        }
        if (i + 1 >= argc) {
            problem = "missing value after " + std::string(option);
            return false;
        }
        *target = argv[++i];
    }
    return true;
}

// The default scenario: beside the program (the build copies the scenarios
// into its bin folder), else in the source tree.
std::string DefaultScenario() {
    std::error_code ignored;
    const std::filesystem::path beside =
        std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path() / "scenarios" / "wet_toc.json";
    if (std::filesystem::exists(beside, ignored))
        return beside.string();
    return std::string(QXCTOC_INSTRUMENT_SCENARIOS) + "/wet_toc.json";
}

} // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    std::string problem;
    if (!Parse(argc, argv, arguments, problem))
        return Usage(problem.c_str());
    if (!arguments.root.empty())
        ::setenv("QXCTOC_ROOT", arguments.root.c_str(), 1);
    std::error_code made;
    std::filesystem::create_directories(platform::HostPath::Root(), made);

    sim::SimulatorOptions options;
    options.paperFile = arguments.paper;
    try {
        options.scenario =
            sim::LoadScenario(arguments.scenario.empty() ? DefaultScenario() : arguments.scenario);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "instrument_sim: %s\n", e.what());
        return 2;
    }

    // Every thread started from here on leaves the stop signals to main.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sim::InstrumentSimulator simulator(std::move(options));
    std::string error;
    if (simulator.Start(error) != 0) {
        std::fprintf(stderr, "instrument_sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("instrument_sim ready COM1:=%s COM2:=%s control=%s\n", simulator.Bus().SlavePath().c_str(),
                simulator.Secondary().SlavePath().c_str(), simulator.ControlSocketPath().c_str());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    simulator.Stop();
    return 0;
}
