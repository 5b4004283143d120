// A scripted PC client of DeviceHost. It reads one step per line from the
// standard input (or --script FILE) and prints one line per answer:
//
//   LOGIN user password        validate and register (a remote login)
//   CORE Command [key ...]     a "CORE" request; keys are separated by blanks,
//   LOCALDB Command [key ...]  "-" stands for an empty key
//   STATUS                     one life-line answer: the status and state texts
//   WAIT-READY seconds         until the device's core serves (its start-up
//                              has finished)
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
        std::printf("LOGIN result=%d\n", result);
        return result == 0;
    }
    if (verb == "STATUS") {
        pc_client::LifeLine line;
        CTOCStatusStruct status;
        const bool polled = line.Connect(options.address, options.lifeLinePort) && line.Poll(status);
        std::printf("STATUS %s mode=%d users=%d message=%s\n", polled ? "ok" : "failed",
                    polled ? static_cast<int>(status.GetOperationalMode()) : -1,
                    polled ? status.GetLoggedInUserCount() : -1, status.GetStatusMsg().ToUtf8().c_str());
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
