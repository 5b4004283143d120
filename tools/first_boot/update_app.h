#pragma once

// FirstBoot, the update program (delivered on a stick as INSTALL_Q750.EXE).
// Started from the stick it copies itself into the RAM area's top folder
// and starts that copy with the marker "FromRAM -"; the copy checks and
// stages the stick's update, ends the panel and the device host, installs
// the update all or nothing, waits for the stick to be pulled and reboots.
#include <memory>
#include <string>

#include "platform/core/cstring.h"
#include "platform/os/device_hooks.h"

// The first line of every failure's message.
inline constexpr const char* kUpdateFailed = "Update failed.\n";

class CUpdateApp {
public:
    // `commandLine`: the program's arguments as one text.
    explicit CUpdateApp(std::string commandLine);

    // The whole update; false in every case (the program then ends).
    bool InitInstance();
    int ExitInstance();

    // "Software update", the caption of every message dialog.
    static const CString& Caption();

private:
    void RunFromStick(const std::string& self);
    void RunFromRam();

    std::string m_commandLine;
    platform::NamedMutex m_mutex{"Software update ToC"};
};
