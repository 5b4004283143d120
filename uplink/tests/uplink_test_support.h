#pragma once

// Shared by the uplink's tests: a fresh device root with its own registry and
// the socket module registered in it, the uplink's texts loaded, a database
// folder with its queue and bad-files folders, the configuration pointed at
// it, and the uplink's singletons released after each test.
#include "platform/com/registration.h"
#include "platform/core/cstring.h"
#include "platform/os/clock.h"
#include "platform/os/directory.h"
#include "platform/os/tests/build_bin.h"
#include "platform/os/tests/scoped_temp_root.h"
#include "shared_types/util/toc_gen_util.h"
#include "uplink/dts_command_sender.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_sender.h"
#include "uplink/dts_write_buffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace uplink_test {

inline const CString kDatabasePath = _T("\\NAND_FLASH\\qxctoc\\Database\\W");
inline const CString kQueuePath = _T("\\NAND_FLASH\\qxctoc\\Database\\W\\DTSBuffer\\");
inline const CString kBadFilesPath = _T("\\NAND_FLASH\\qxctoc\\Database\\W\\DTSBuffer\\BadFiles\\");

using platform::testing::BuildBin;

// The names in a device folder (files and folders), sorted.
inline std::vector<std::string> NamesIn(const CString& folder) {
    std::vector<std::string> names;
    for (const platform::FindData& entry : platform::FindFiles((folder + _T("*.*")).ToUtf8())) {
        if ((entry.attributes & platform::FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.push_back(entry.name);
        }
    }
    return names;
}

class UplinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Memory-backed when the host has it: the queue flushes every file,
        // and a thousand flushes to a disk would dominate the run.
        scope_ = std::make_unique<platform::testing::ScopedTempRoot>("uplink_test", true);
        ASSERT_TRUE(scope_->Ok());
        ASSERT_EQ(platform::RegisterServer(BuildBin() + "/libsocket_bridge.so"), S_OK);
        ASSERT_EQ(TOCGenUtil::SetResourceModule("device_host_text"), 0);
        for (const char* folder :
             {"\\NAND_FLASH", "\\NAND_FLASH\\qxctoc", "\\NAND_FLASH\\qxctoc\\Database",
              "\\NAND_FLASH\\qxctoc\\Database\\W", "\\NAND_FLASH\\qxctoc\\Database\\W\\DTSBuffer",
              "\\NAND_FLASH\\qxctoc\\Database\\W\\DTSBuffer\\BadFiles"}) {
            ASSERT_TRUE(platform::CreateDirectory(folder)) << folder;
        }
        CTOCDTSConfiguration* configuration = CTOCDTSConfiguration::GetInstance();
        *configuration = CTOCDTSConfiguration();
        configuration->SetDBPath(kDatabasePath);
        configuration->SetInstrumentID(_T("TOC-0042"));
        configuration->SetOxidationMode(OXIDATION_MODE_WET_CHEMISTRY);
        configuration->SetDTSEnabled(1);
        configuration->SetRSXIPAddress(_T("127.0.0.1"));
    }

    void TearDown() override {
        CTOCDTSCommandSender::Release();
        CTOCDTSSender::Disconnect();
        platform::Clock::SetScaleForTesting(1000);
        for (int i = 0; i < 10000 && CTOCDTSSender::IsBusySending() != 0; ++i) {
            platform::Clock::Sleep(10);
        }
        platform::Clock::SetScaleForTesting(1);
        CTOCDTSSender::Release();
        CTOCDTSWriteBuffer::Release();
        scope_.reset();
    }

    std::unique_ptr<platform::testing::ScopedTempRoot> scope_;
};

} // namespace uplink_test
