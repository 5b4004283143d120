#pragma once

// The LIMS import of the fake DeviceHost: the settings page, the listing of
// the import files and the rows the device read from the chosen one, each as
// a test sets it (a failure in its place), answered as DeviceHost answers
// "GetLIMSSettingsCnfg", "GetAllLIMSImportFileNames" and
// "GetSeqenceRowFromLIMSFile". Every request stays in the device's log.
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "operator_panel/test_support/fake_device_host.h"
#include "shared_types/records/sequence.h"
#include "shared_types/records/system_settings.h"

namespace panel_testing {

class FakeLimsImport {
public:
    // Installs the commands on the device: import enabled, no file, no row.
    explicit FakeLimsImport(FakeDeviceHost& device);

    void SetSettings(const CTOCCnfgLIMSSettings& settings);
    void ListFiles(const std::vector<CString>& names);
    // The rows of whatever file is asked for; the rows command succeeds
    // again.
    void GiveRows(const std::vector<CTOCSequenceRow>& rows);
    // The command fails with the result and text from now on; result 0
    // lets it succeed again.
    void Fail(const CString& command, int result, const CString& error);

private:
    std::optional<Reply> Answer(const CTOCRequestPacket& request);

    std::mutex m_lock;
    CTOCCnfgLIMSSettings m_settings;
    std::vector<CString> m_files;
    std::vector<CTOCSequenceRow> m_rows;
    std::map<CString, Reply> m_failures;
};

} // namespace panel_testing
