#pragma once

// A fresh flash-store root for each test, with the device text table loaded,
// the debug trace captured and every settings singleton released afterwards.
#include "local_records/settings/device_ini_configs.h"
#include "platform/core/archive.h"
#include "platform/core/mem_file.h"
#include "platform/os/host_path.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "shared_types/settings/toc_q750_ini_config.h"
#include "shared_types/util/toc_gen_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace settings_test {

using Bytes = std::vector<BYTE>;

// The database folders of the default root, as host paths below the test root.
inline const char* ModeFolder(TOCOxidationMode mode) {
    switch (mode) {
    case OXIDATION_MODE_COMBUSTION:
        return "NAND_FLASH/qxctoc/Database/C";
    case OXIDATION_MODE_SOLIDS:
        return "NAND_FLASH/qxctoc/Database/S";
    default:
        return "NAND_FLASH/qxctoc/Database/W";
    }
}

inline std::vector<std::string>& Traces() {
    static std::vector<std::string> traces;
    return traces;
}

inline int CaptureTrace(CString text) {
    Traces().push_back(text.ToUtf8());
    return 0;
}

// The image that the record's Serialize stores.
inline Bytes ImageOf(CObject& record) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        record.Serialize(ar);
        ar.Close();
    }
    Bytes bytes(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!bytes.empty()) {
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    return bytes;
}

inline std::string Text(UINT id) {
    return TOCGenUtil::LoadStringW(id).ToUtf8();
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scope = std::make_unique<platform::testing::ScopedTempRoot>("qxctoc-settings");
        ASSERT_TRUE(m_scope->Ok());
        m_root = m_scope->Path();
        ASSERT_EQ(0, TOCGenUtil::SetResourceModule("device_host_text"));
        Traces().clear();
        TOCGenUtil::SetWriteToDebugFileFuntionPtr(&CaptureTrace);
        CTOCQ750IniConfig::GetInstance()->FileRWTime = false;
    }

    void TearDown() override {
        ReleaseServices();
        CTOCDeviceIniConfigs::Release();
        TOCGenUtil::SetWriteToDebugFileFuntionPtr(nullptr);
        CTOCQ750IniConfig::Destroy();
        m_scope.reset();
    }

    // Releases every service singleton that a test may have built.
    static void ReleaseServices();

    // The device-wide settings in the mode, with the database folders that
    // the services expect below its folder.
    static CTOCDeviceIniConfigs& StartInMode(TOCOxidationMode mode) {
        CTOCDeviceIniConfigs* settings = CTOCDeviceIniConfigs::GetInstance();
        settings->SetOxidationMode(mode);
        return *settings;
    }

    void MakeFolder(const std::string& relative) const {
        std::filesystem::create_directories(Host(relative));
    }

    void MakeDatabaseFolders(TOCOxidationMode mode) const {
        for (const char* folder : {"UnNamedConfig", "Maint", "TestResults", "InstrumentLog"}) {
            MakeFolder(std::string(ModeFolder(mode)) + "/" + folder);
        }
    }

    std::filesystem::path Host(const std::string& relative) const { return m_root / relative; }

    // The host file of a device path.
    static std::filesystem::path HostOf(const CString& devicePath) {
        return platform::HostPath::Resolve(devicePath.ToUtf8()).value_or("");
    }

    static Bytes ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    static void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Sets a text value below the local-machine key of the PC ports.
    static void SetPortValue(const char* name, const char* text) {
        platform::RegistryKey key;
        ASSERT_EQ(0, platform::Registry::CreateKey(platform::RegistryRoot::LocalMachine,
                                                   "Software\\QXC\\QXCTOC\\Ports", key));
        ASSERT_EQ(0, key.SetString(name, text));
    }

    std::unique_ptr<platform::testing::ScopedTempRoot> m_scope;
    std::filesystem::path m_root;
};

} // namespace settings_test
