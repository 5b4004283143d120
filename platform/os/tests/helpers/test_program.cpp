// A small program that the OS layer's tests start, wait for and end.
//   exit <code>                        ends with the code
//   sleep <ms>                         sleeps, then ends with 0
//   args <host file> <arguments...>    writes the arguments, one per line
//   write <root> <device path> <host marker file>
//                                      replaces the file with endless data,
//                                      creating the marker once it has begun
//   setdword <root> <key> <name> <number>
//                                      sets a registry value (local machine)
//   scale <host file>                  writes the clock's time scale
//   unixtime <root> <host file>        writes the device's time (seconds since 1970)
//   followwait <host file>             on a clock at scale 100 that follows the
//                                      process, creates <host file>.ready and
//                                      waits 100 s of platform time on an event,
//                                      then writes the platform and host
//                                      milliseconds the wait took
//   sharedsleep <clock file> <ms> <host file>
//                                      on the clock kept in <clock file> at scale
//                                      100, sleeps ms of platform time, then
//                                      writes the host milliseconds it took
//   sharedhog <clock file> <ms> <host file>
//                                      on that clock, keeps one processor busy
//                                      with three threads for ms of host time,
//                                      creating <host file> as it begins
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/os/clock.h"
#include "platform/os/clock_follow.h"
#include "platform/os/event.h"
#include "platform/os/file.h"
#include "platform/os/host_path.h"
#include "platform/os/registry.h"
#include "platform/os/tests/processor_hog.h"

namespace {

int FollowWait(const std::string& outFile) {
    platform::Clock::SetScaleForTesting(100.0);
    platform::FollowProcessForTesting(true);
    std::FILE* ready = std::fopen((outFile + ".ready").c_str(), "w");
    if (ready == nullptr) {
        return 2;
    }
    std::fclose(ready);
    const auto hostStart = std::chrono::steady_clock::now();
    const DWORD start = platform::Clock::GetTickCount();
    platform::Event never(true, false);
    never.Wait(100000);
    const DWORD platformMs = platform::Clock::GetTickCount() - start;
    const auto hostMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - hostStart)
            .count();
    platform::FollowProcessForTesting(false);
    std::FILE* out = std::fopen(outFile.c_str(), "w");
    if (out == nullptr) {
        return 3;
    }
    std::fprintf(out, "%u %lld", static_cast<unsigned>(platformMs), static_cast<long long>(hostMs));
    std::fclose(out);
    return 0;
}

// Joins the clock that the processes sharing `clockFile` live by; before
// anything reads the clock, which takes its settings once.
void ShareClock(const char* clockFile) {
    ::setenv("QXCTOC_CLOCK_SHARE", clockFile, 1);
    ::setenv("QXCTOC_TIME_SCALE", "100", 1);
}

int SharedSleep(const char* clockFile, DWORD ms, const char* outFile) {
    ShareClock(clockFile);
    const auto hostStart = std::chrono::steady_clock::now();
    platform::Clock::Sleep(ms);
    const auto hostMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - hostStart)
            .count();
    std::FILE* out = std::fopen(outFile, "w");
    if (out == nullptr) {
        return 2;
    }
    std::fprintf(out, "%lld", static_cast<long long>(hostMs));
    std::fclose(out);
    return 0;
}

int SharedHog(const char* clockFile, int ms, const char* marker) {
    ShareClock(clockFile);
    static_cast<void>(platform::Clock::GetTickCount());
    std::FILE* signal = std::fopen(marker, "w");
    if (signal == nullptr) {
        return 2;
    }
    std::fclose(signal);
    platform::testing::HogOneProcessor(std::chrono::milliseconds(ms));
    return 0;
}

int WriteForever(const char* root, const char* devicePath, const char* marker) {
    platform::HostPath::SetRootForTesting(root);
    platform::File file;
    if (!file.Open(devicePath, platform::FileAccess::Write, platform::FileShare::Exclusive,
                   platform::FileCreation::CreateAlways)) {
        return 2;
    }
    const std::string block(64 * 1024, 'N');
    for (int round = 0;; ++round) {
        if (!file.Write(block.data(), block.size())) {
            return 3;
        }
        if (round == 16) {
            std::FILE* signal = std::fopen(marker, "w");
            if (signal == nullptr) {
                return 4;
            }
            std::fclose(signal);
        }
        if (round > 16) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "exit" && argc == 3) {
        return std::atoi(argv[2]);
    }
    if (command == "sleep" && argc == 3) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        return 0;
    }
    if (command == "args" && argc >= 3) {
        std::FILE* out = std::fopen(argv[2], "w");
        if (out == nullptr) {
            return 2;
        }
        for (int i = 3; i < argc; ++i) {
            std::fprintf(out, "%s\n", argv[i]);
        }
        std::fclose(out);
        return 0;
    }
    if (command == "scale" && argc == 3) {
        std::FILE* out = std::fopen(argv[2], "w");
        if (out == nullptr) {
            return 2;
        }
        std::fprintf(out, "%g", platform::Clock::Scale());
        std::fclose(out);
        return 0;
    }
    if (command == "unixtime" && argc == 4) {
        platform::HostPath::SetRootForTesting(argv[2]);
        std::FILE* out = std::fopen(argv[3], "w");
        if (out == nullptr) {
            return 2;
        }
        std::fprintf(out, "%lld", static_cast<long long>(platform::Clock::UnixTime()));
        std::fclose(out);
        return 0;
    }
    if (command == "setdword" && argc == 6) {
        platform::HostPath::SetRootForTesting(argv[2]);
        platform::RegistryKey key;
        if (platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine, argv[3], key) != 0) {
            return 2;
        }
        return key.SetDword(argv[4], static_cast<DWORD>(std::strtoul(argv[5], nullptr, 10))) == 0 ? 0 : 3;
    }
    if (command == "followwait" && argc == 3) {
        return FollowWait(argv[2]);
    }
    if (command == "sharedsleep" && argc == 5) {
        return SharedSleep(argv[2], static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)), argv[4]);
    }
    if (command == "sharedhog" && argc == 5) {
        return SharedHog(argv[2], std::atoi(argv[3]), argv[4]);
    }
    if (command == "write" && argc == 5) {
        return WriteForever(argv[2], argv[3], argv[4]);
    }
    return 100;
}
