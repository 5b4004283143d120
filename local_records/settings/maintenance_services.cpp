/*
 * Keeps the system information, leak-test and self-test records through the page service. The leak
 * test has a second file for its settings, whose path is fixed at construction and which is read
 * and written directly through record_file. The two final-result methods load the last stored test
 * and reduce its individual results to the most serious one.
 */
#include "local_records/settings/maintenance_services.h"

#include <algorithm>

namespace {

constexpr UINT kLoadingLeakTestSettingsFailed = 136;  // "Error loading Leak Test settings."
constexpr UINT kUpdatingLeakTestSettingsFailed = 137; // "Error updating Leak Test settings"

} // namespace

int CSystemInfoService::GetSystemInfo(LPCTSTR, CTOCSystemInfo* record, CString& error) {
    const int result = Load(*record, error);
    // Only a missing file is translated to 1 with its own text; other results and their texts pass
    // through unchanged.
    if (result == record_result::kNotFound) {
        error = record_text::Load(record_text::kFileNotFound);
        return 1;
    }
    return result;
}

CTOCLeakTestService::CTOCLeakTestService()
    : PageService(_T("\\TestResults\\LeakTestResults.lts"), Folder::OxidationMode, Locking::Unlocked),
      m_strSettingsFilePath(FolderPath(Folder::OxidationMode) + _T("\\TestResults\\LeakTestSettings.lts")) {}

int CTOCLeakTestService::UpdateLeakTestSettings(LPCTSTR, CTOCLeakTestSettings& settings, CString& error) {
    // Without a mode no file is touched, and the error text stays as the caller passed it.
    if (ms_oxMode == OXIDATION_MODE_NONE) {
        return -1;
    }
    const int result = record_file::Store(m_strSettingsFilePath, nullptr, settings, error);
    if (result != record_result::kSuccess) {
        // Replaces the more detailed text of the file layer; the result code still tells the
        // failures apart.
        error = record_text::Load(kUpdatingLeakTestSettingsFailed);
    }
    return result;
}

int CTOCLeakTestService::GetLeakTestSettings(LPCTSTR, CTOCLeakTestSettings& settings, CString& error) {
    if (ms_oxMode == OXIDATION_MODE_NONE) {
        return -1;
    }
    const int result = record_file::Load(m_strSettingsFilePath, nullptr, settings, error);
    if (result != record_result::kSuccess) {
        error = record_text::Load(kLoadingLeakTestSettingsFailed);
    }
    return result;
}

int CTOCLeakTestService::GetLastTestFinalResult(LPCTSTR user, TestResult& result, CString& error) {
    CTOCLeakTestStruct last;
    const int loaded = GetLastTestResult(user, last, error);
    if (loaded != record_result::kSuccess) {
        return loaded;
    }
    // A failure ends the search, but a warning does not, since a later section may still have
    // failed. Passed, warning, failed first sets the warning and then overwrites it with the
    // failure.
    for (const TestResult section : last.aeZoneResult) {
        if (section == TEST_RESULT_FAILED) {
            result = TEST_RESULT_FAILED;
            break;
        }
        if (section == TEST_RESULT_WARNING) {
            result = TEST_RESULT_WARNING;
        }
    }
    return 0;
}

int CTOCSelfTestService::GetLastTestFinalResult(LPCTSTR user, SelfTestStatus& status, CString& error) {
    CTOCSelfTest last;
    const int loaded = GetLastTestResult(user, last, error);
    if (loaded != record_result::kSuccess) {
        return loaded;
    }
    const auto has = [&last](SelfTestStatus wanted) {
        return std::find(std::begin(last.aeItemStatus), std::end(last.aeItemStatus), wanted) !=
               std::end(last.aeItemStatus);
    };
    // Failure is looked for first, so it wins wherever it stands: aborted followed by failed
    // reports failed. With neither present the status is not written, so the caller must set it
    // beforehand.
    if (has(SELF_TEST_FAILED)) {
        status = SELF_TEST_FAILED;
    } else if (has(SELF_TEST_ABORTED)) {
        // A step that never ran did not pass either.
        status = SELF_TEST_ABORTED;
    }
    return 0;
}
