#pragma once

// A fresh flash-store root for each test, with the device text table loaded,
// the settings at their defaults and the engine's singletons released
// afterwards. Files are checked through their host paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "analyzer_engine/bus/hardware.h"
#include "analyzer_engine/bus/local_modbus.h"
#include "analyzer_engine/macros/toc_hardware_resource.h"
#include "analyzer_engine/run_context/unnamed_active_config_handler.h"
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "local_records/records/file_cleanup_service.h"
#include "local_records/settings/device_ini_configs.h"
#include "platform/os/host_path.h"
#include "platform/os/registry.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "report_printer/printer_service.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

namespace engine_test {

// The application folder of the default root, below the test root.
inline constexpr const char* kApplicationFolder = "NAND_FLASH/qxctoc";

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

inline std::string Text(UINT id) {
    return TOCGenUtil::LoadStringW(id).ToUtf8();
}

// Collects what the core traces when the debug log is not the file.
inline std::vector<std::string>& Traces() {
    static std::vector<std::string> traces;
    return traces;
}

inline std::mutex& TracesLock() {
    static std::mutex lock;
    return lock;
}

// Threads of the core trace at once; the lines are read once they are done.
inline int CaptureTrace(CString text) {
    const std::string line = text.ToUtf8();
    const std::lock_guard<std::mutex> guard(TracesLock());
    Traces().push_back(line);
    return 0;
}

// Emptied under the lock of the threads that add to it.
inline void ClearTraces() {
    const std::lock_guard<std::mutex> guard(TracesLock());
    Traces().clear();
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scope = std::make_unique<platform::testing::ScopedTempRoot>("qxctoc-engine");
        ASSERT_TRUE(m_scope->Ok());
        m_root = m_scope->Path();
        ASSERT_EQ(0, TOCGenUtil::SetResourceModule("device_host_text"));
        std::filesystem::create_directories(Host(kApplicationFolder));
        ClearTraces();
        TOCGenUtil::SetWriteToDebugFileFuntionPtr(&CaptureTrace);
    }

    void TearDown() override {
        CStateMachineController1::WaitForNDIRLogMovers(INFINITE);
        CStateMachineController1::CloseDebugFile();
        // A run start opens the printer port: the next test opens its own.
        CPrinterService::Release();
        CLocalModbus::Release();
        CUnnamedActiveConfigHandler::Release();
        CFileCleanupService::Cleanup();
        CTOCDeviceIniConfigs::Release();
        TOCGenUtil::SetWriteToDebugFileFuntionPtr(nullptr);
        CTOCQ750IniConfig::Destroy();
        m_scope.reset();
    }

    static CTOCQ750IniConfig& Settings() { return *CTOCQ750IniConfig::GetInstance(); }

    // The hardware, once the drain threads that use it have ended.
    static void ReleaseHardware() {
        EXPECT_TRUE(CTOCHardwareResource::WaitForDrainThreadsToEnd(60000));
        CHardware::Release();
    }

    std::filesystem::path Host(const std::string& relative) const { return m_root / relative; }
    std::filesystem::path CommandsFile() const { return Host(std::string(kApplicationFolder) + "/Commands"); }

    std::unique_ptr<platform::testing::ScopedTempRoot> m_scope;
    std::filesystem::path m_root;
};

} // namespace engine_test
