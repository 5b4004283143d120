#pragma once

// A fresh flash store in the wet-chemistry mode with the folders of the log
// services, transfer to the RSX PC off, and every service released after
// each test.
#include "local_records/records/audit_log_service.h"
#include "local_records/records/counter_service.h"
#include "local_records/records/file_cleanup_service.h"
#include "local_records/records/instrument_log_service.h"
#include "local_records/records/log_list.h"
#include "local_records/records/raw_signal_data_service.h"
#include "local_records/records/run_log_service.h"
#include "local_records/settings/instrument_log_setting_service.h"
#include "local_records/settings/record_file_frame.h"
#include "settings_test_support.h"
#include "uplink/dts_configuration.h"
#include "uplink/dts_sender.h"
#include "uplink/dts_write_buffer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace records_test {

constexpr TOCOxidationMode kMode = OXIDATION_MODE_WET_CHEMISTRY;

class RecordsTest : public settings_test::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        StartInMode(kMode);
        for (const char* folder : {"Maint", "RunLog", "InstrumentLog", "RawSignalData/CO2Data",
                                   "RawSignalData/N2Data", "DTSBuffer/BadFiles"}) {
            MakeFolder(Db(folder));
        }
        CTOCAuditLogService::SetOxidationMode(kMode);
        CTOCRunLogService::SetOxidationMode(kMode);
        CTOCCounterService::SetOxidationMode(kMode);
        CTOCInstrumentLogService::SetOxidationMode(kMode);
        CTOCInstrumentLogSettingService::SetOxidationMode(kMode);
        CTOCRawSignalDataService::SetOxidationMode(kMode);
        CTOCDTSConfiguration* transfer = CTOCDTSConfiguration::GetInstance();
        transfer->SetDTSEnabled(0);
        transfer->SetDBPath(CTOCDeviceIniConfigs::GetInstance()->GetDBPath());
    }

    void TearDown() override {
        CTOCAuditLogService::Release();
        CTOCRunLogService::Release();
        CTOCCounterService::Release();
        CTOCInstrumentLogService::Release();
        CTOCRawSignalDataService::Release();
        CFileCleanupService::Cleanup();
        CTOCDTSSender::Disconnect();
        CTOCDTSSender::Release();
        CTOCDTSWriteBuffer::Release();
        CTOCDTSConfiguration::GetInstance()->SetDTSEnabled(0);
        SettingsTest::TearDown();
    }

    // A host path below the database folder of the mode.
    static std::string Db(const std::string& relative) {
        return std::string(settings_test::ModeFolder(kMode)) + "/" + relative;
    }

    std::size_t FilesIn(const std::string& relative) const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Host(relative))) {
            count += entry.is_regular_file() ? 1 : 0;
        }
        return count;
    }

    // The device path of a file below the database folder.
    static CString DbDevicePath(LPCTSTR relative) {
        return CTOCDeviceIniConfigs::GetInstance()->GetDBPath() + relative;
    }

    // Stores a list as a service would.
    template <class List> static void StoreList(LPCTSTR relative, List& list) {
        CString error;
        ASSERT_EQ(0, record_file::Store(DbDevicePath(relative), nullptr, list, error));
    }

    // Cuts a file below the database folder short by `bytes`.
    void CutShort(const std::string& relative, std::size_t bytes) const {
        const auto path = Host(Db(relative));
        std::filesystem::resize_file(path, std::filesystem::file_size(path) - bytes);
    }
};

// Owns the entries of a list for a test.
template <class List> struct OwnedEntries {
    List list;
    ~OwnedEntries() { log_list::DeleteAll(list); }
};

} // namespace records_test
