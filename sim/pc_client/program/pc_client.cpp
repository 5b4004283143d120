// A scripted PC client of DeviceHost. It reads one step per line from the
// standard input (or --script FILE) and prints one line per answer:
//
//   LOGIN user password        validate and register (a remote login), then
//                              wait until the device has started its core
//   CORE Command [key ...]     a "CORE" request; keys are separated by blanks,
//   LOCALDB Command [key ...]  "-" stands for an empty key
//   STATUS                     one life-line answer: the status text and the
//                              two state machines' states
//   WAIT-READY seconds         until the device's core serves (its start-up
//                              has finished)
//   WAIT-IDLE                  until the device has powered up and runs
//                              nothing (a configuration is activated only then)
//   STORE file.json            stores the record the file describes (a
//                              method, sequence or configuration; see
//                              sim/pc_client/record_files.h)
//   RUN sequence [hours]       loads the stored sequence, starts it once the
//                              device is ready and follows it to its end
//                              (within 12 hours of platform time unless
//                              given), printing each sample's result
//
//   pc_client [--address A] [--port P] [--life-line-port L] [--script FILE]
//
// The ports default to the PC ports (2001, 2002), the address to the one the
// socket module binds them to. The exit code is 0 when every step was
// answered with result 0, else 1.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/event.h"
#include "sim/pc_client/pc_session.h"
#include "sim/pc_client/record_files.h"
#include "sim/pc_client/sequence_run.h"

namespace {

struct Options {
    std::string address = pc_client::OwnAddress();
    std::uint16_t port = 2001;
    std::uint16_t lifeLinePort = 2002;
    std::string script;
};

void Print(const char* step, const CTOCResponsePacket& answer) {
    std::printf("%s result=%d out1=%s out2=%s out5=%s error=%s\n", step, answer.m_nResultCode,
                answer.m_strResult1.ToUtf8().c_str(), answer.m_strResult2.ToUtf8().c_str(),
                answer.m_strResult5.ToUtf8().c_str(), answer.m_strErrorText.ToUtf8().c_str());
}

bool WaitReady(const Options& options, int seconds) {
    constexpr DWORD kPauseMs = 50;
    platform::Event pause(true, false);
    for (int attempt = 0; attempt < seconds * 1000 / static_cast<int>(kPauseMs); ++attempt) {
        pc_client::Session probe;
        if (probe.Connect(options.address, options.port) && pc_client::CoreStarted(probe)) {
            return true;
        }
        pause.Wait(kPauseMs);
    }
    return false;
}

bool Run(const Options& options, pc_client::Session& session, const std::string& sequence, double hours) {
    pc_client::SequenceRun run(session, options.address, options.lifeLinePort);
    std::string report;
    const bool ran = run.WaitIdle(pc_client::SequenceRun::kPowerUpSeconds, report) &&
                     run.Load(CString(sequence.c_str()), report) == 0 &&
                     run.Start(pc_client::SequenceRun::kWarmUpSeconds, report) == 0 &&
                     run.Follow(
                         hours * 3600.0,
                         [](const pc_client::SampleResult& result) {
                             std::printf("SAMPLE %s\n", pc_client::Describe(result).c_str());
                             std::fflush(stdout);
                         },
                         report);
    std::printf("RUN %s %s\n", sequence.c_str(), ran ? "ended" : report.c_str());
    return ran;
}

bool Step(const Options& options, pc_client::Session& session, const std::string& line) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    std::vector<CString> keys;
    for (std::string word; words >> word;) {
        keys.emplace_back(word == "-" ? "" : word.c_str());
    }
    if (verb.empty() || verb[0] == '#') {
        return true;
    }
    if (verb == "WAIT-READY") {
        const bool ready = WaitReady(options, keys.empty() ? 60 : std::atoi(keys[0].ToUtf8().c_str()));
        std::printf("WAIT-READY %s\n", ready ? "ready" : "timed out");
        return ready;
    }
    if (!session.IsOpen() && verb != "STATUS" && !session.Connect(options.address, options.port)) {
        std::printf("%s no connection\n", verb.c_str());
        return false;
    }
    if (verb == "LOGIN" && keys.size() == 2) {
        const int result = session.LogIn(keys[0], keys[1]);
        const bool serving = result == 0 && pc_client::WaitTillCoreServes(
                                                session, pc_client::SequenceRun::kServingSeconds, 200);
        std::printf("LOGIN result=%d%s\n", result,
                    result == 0 && !serving ? " (the device does not serve)" : "");
        return serving;
    }
    if (verb == "STORE" && keys.size() == 1) {
        std::string report;
        const int result = pc_client::StoreRecordFile(session, keys[0].ToUtf8(), report);
        std::printf("STORE result=%d %s\n", result, report.c_str());
        return result == 0;
    }
    if (verb == "WAIT-IDLE" && keys.empty()) {
        pc_client::SequenceRun run(session, options.address, options.lifeLinePort);
        std::string report;
        const bool idle = run.WaitIdle(pc_client::SequenceRun::kPowerUpSeconds, report);
        std::printf("WAIT-IDLE %s\n", idle ? "idle" : report.c_str());
        return idle;
    }
    if (verb == "RUN" && (keys.size() == 1 || keys.size() == 2)) {
        return Run(options, session, keys[0].ToUtf8(),
                   keys.size() == 2 ? std::atof(keys[1].ToUtf8().c_str())
                                    : pc_client::SequenceRun::kSequenceSeconds / 3600.0);
    }
    if (verb == "STATUS") {
        pc_client::LifeLine line;
        CTOCStatusStruct status;
        const bool polled = line.Connect(options.address, options.lifeLinePort) && line.Poll(status);
        std::printf("STATUS %s mode=%d users=%d message=%s states=%s | %s\n", polled ? "ok" : "failed",
                    polled ? static_cast<int>(status.GetOperationalMode()) : -1,
                    polled ? status.GetLoggedInUserCount() : -1, status.GetStatusMsg().ToUtf8().c_str(),
                    status.GetStateMsg(SM_FIRST).ToUtf8().c_str(),
                    status.GetStateMsg(SM_SECOND).ToUtf8().c_str());
        return polled;
    }
    if ((verb == "CORE" || verb == "LOCALDB") && !keys.empty()) {
        const CString command = keys.front();
        keys.erase(keys.begin());
        while (keys.size() < 5) {
            keys.emplace_back();
        }
        CTOCResponsePacket answer;
        if (!session.Request(CString(verb.c_str()), command, {keys[0], keys[1], keys[2], keys[3], keys[4]},
                             answer)) {
            std::printf("%s %s no answer\n", verb.c_str(), command.ToUtf8().c_str());
            session.Close();
            return false;
        }
        Print((verb + " " + command.ToUtf8()).c_str(), answer);
        return answer.m_nResultCode == 0;
    }
    std::printf("%s not understood\n", line.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--address") {
            options.address = value;
        } else if (option == "--port") {
            options.port = static_cast<std::uint16_t>(std::atoi(value.c_str()));
        } else if (option == "--life-line-port") {
            options.lifeLinePort = static_cast<std::uint16_t>(std::atoi(value.c_str()));
        } else if (option == "--script") {
            options.script = value;
        }
    }
    std::ifstream file;
    if (!options.script.empty()) {
        file.open(options.script);
    }
    std::istream& input = options.script.empty() ? std::cin : file;
    pc_client::Session session;
    bool allGood = true;
    for (std::string line; std::getline(input, line);) {
        allGood = Step(options, session, line) && allGood;
        std::fflush(stdout);
    }
    return allGood ? 0 : 1;
}
