// The simulated RSX PC as a program: listens on loop-back, accepts every
// packet (or answers with a fixed code) and prints one line per packet.
//   rsx_pc [--port N] [--reject CODE] [--user NAME:PASSWORD:RIGHTS]... [--policy MASK:LEVEL]
//          [--export-dir FOLDER]  (writes the files of the CSV and LIMS transfers there)
// Runs until SIGINT or SIGTERM.
#include "shared_types/protocol/rsx_request_packet.h"
#include "sim/rsx_pc/rsx_pc_simulator.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Cuts the text before the first colon off the front of rest and returns it. From "bob:pw:5" two
// calls return "bob" and "pw" and leave "5"; without a colon the whole text is returned and rest
// becomes empty.
std::string Field(std::string& rest) {
    const std::size_t colon = rest.find(':');
    std::string field = rest.substr(0, colon);
    rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    return field;
}

// strtoul gives 0 when the text does not begin with a number, so an omitted RIGHTS or LEVEL counts
// as 0.
unsigned int Number(const std::string& text) {
    return static_cast<unsigned int>(std::strtoul(text.c_str(), nullptr, 10));
}

// Options are taken as pairs of name and value and applied to the simulator at once, so this runs
// before Start.
bool Configure(int argc, char** argv, rsx_pc::RsxPcSimulator& simulator, std::uint16_t& port) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        std::string value = argv[i + 1];
        if (option == "--port") {
            port = static_cast<std::uint16_t>(Number(value));
        } else if (option == "--reject") {
            simulator.SetDefault(
                rsx_pc::Reaction::Reject(static_cast<int>(std::strtol(value.c_str(), nullptr, 10)),
                                         CString("Rejected by the simulated RSX PC")));
        } else if (option == "--user") {
            const std::string name = Field(value);
            const std::string password = Field(value);
            // The two calls above have cut off the name and password, so value now holds just the
            // rights.
            simulator.AddUser(CString(name), rsx_pc::GlobalUser{CString(password), Number(value)});
        } else if (option == "--export-dir") {
            simulator.SetExportFolder(value);
        } else if (option == "--policy") {
            // The mask is cut off in a statement of its own because the order in which function
            // arguments are evaluated is not fixed; the level must be read from what remains.
            const unsigned int mask = Number(Field(value));
            simulator.SetAuditPolicy(mask, Number(value));
        } else {
            return false;
        }
    }
    // argc includes the program name, so complete pairs make it odd: "rsx_pc --port 2000" gives 3.
    // A last option without a value makes it even, and the loop has not looked at it.
    return argc % 2 == 1;
}

} // namespace

int main(int argc, char** argv) {
    rsx_pc::RsxPcSimulator simulator;
    std::uint16_t port = 2000;
    if (!Configure(argc, argv, simulator, port)) {
        std::fprintf(stderr, "usage: rsx_pc [--port N] [--reject CODE] [--user NAME:PASSWORD:RIGHTS]... "
                             "[--policy MASK:LEVEL] [--export-dir FOLDER]\n");
        return 2;
    }
    // Blocked before Start, since new threads inherit the mask; the signals then stay pending for
    // the sigwait below instead of ending the process.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    if (!simulator.Start(port)) {
        std::fprintf(stderr, "rsx_pc: cannot listen on port %u\n", static_cast<unsigned int>(port));
        return 1;
    }
    std::printf("rsx_pc listening on 127.0.0.1:%u\n", static_cast<unsigned int>(simulator.Port()));
    std::fflush(stdout);

    std::atomic<bool> running{true};
    std::thread reporter([&] {
        std::size_t shown = 0;
        while (running) {
            // Returns once a packet beyond those already shown has arrived, or after 200 ms of
            // platform time, so that the loop notices when running is cleared.
            simulator.WaitForReceived(shown + 1, 200);
            const std::vector<rsx_pc::ReceivedPacket> received = simulator.Received();
            for (; shown < received.size(); ++shown) {
                const rsx_pc::ReceivedPacket& packet = received[shown];
                std::printf("packet %zu: %s %s data type %d %s\n", shown + 1,
                            packet.requestType.ToUtf8().c_str(), packet.requestSubType.ToUtf8().c_str(),
                            packet.dataType, packet.packet ? packet.payloadClass.c_str() : "(not loadable)");
            }
            std::fflush(stdout);
        }
    });
    int signal = 0;
    sigwait(&signals, &signal);
    // The reporter uses running and simulator by reference, so it is joined before either goes out
    // of scope.
    running = false;
    reporter.join();
    simulator.Stop();
    return 0;
}
