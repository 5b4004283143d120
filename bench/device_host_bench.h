#pragma once

// Shared by the DeviceHost benches: the simulated instrument and DeviceHost
// as processes on a fresh flash store, and a PC session logged in as the
// administrator once the core is ready.
#include <chrono>
#include <memory>
#include <string>

#include "platform/os/event.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "sim/pc_client/device_run.h"
#include "sim/pc_client/pc_session.h"

namespace device_host_bench {

inline constexpr const char* kPassword = "Bench-Pass-1";

struct RunningDevice {
    platform::testing::ScopedTempRoot root{"qxctoc-bench-device-host"};
    std::unique_ptr<pc_client::DeviceRun> run;
};

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline bool LogInWhenReady(pc_client::Session& session, const pc_client::DeviceRun& run, int seconds) {
    return pc_client::LogInWhenReady(session, pc_client::OwnAddress(), run.CommandPort(), _T("admin"),
                                     kPassword, seconds);
}

// Lays out a fresh store and starts the simulated instrument; null when
// either fails.
inline std::unique_ptr<RunningDevice> PrepareDevice() {
    auto device = std::make_unique<RunningDevice>();
    device->run = std::make_unique<pc_client::DeviceRun>(platform::testing::BuildBin(),
                                                         device->root.Path().string(), QXCTOC_INI_FILE);
    return device->run->Prepare(kPassword) ? std::move(device) : nullptr;
}

// Starts both programs and waits for the first answer with the core ready.
inline std::unique_ptr<RunningDevice> StartDevice() {
    auto device = PrepareDevice();
    if (!device) {
        return nullptr;
    }
    device->run->StartHost();
    pc_client::Session session;
    if (!LogInWhenReady(session, *device->run, 180)) {
        return nullptr;
    }
    return device;
}

} // namespace device_host_bench
