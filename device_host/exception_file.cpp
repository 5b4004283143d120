/*
 * Writes a time-stamped text file into the database folder from a formatted header and the
 * caller's lines, and reports missing settings or a failed write as an empty path.
 */
#include "device_host/exception_file.h"

#include "local_records/settings/device_ini_configs.h"
#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/thread.h"
#include "shared_types/util/toc_gen_util.h"

namespace exception_file {

CString Write(const CString& prefix, const CString& headerFormat, const CString& lines) {
    // Read once, so that the file's name and its header show the same time.
    const platform::SystemTime now = platform::Clock::GetLocalTime();
    const int year = now.wYear, month = now.wMonth, day = now.wDay;
    const int hour = now.wHour, minute = now.wMinute, second = now.wSecond;
    CTOCDeviceIniConfigs* configs = CTOCDeviceIniConfigs::GetInstance();
    if (configs == nullptr) {
        return CString();
    }
    CString path;
    // The name is exact to the second: 7:08:09 on 5 March 2024 gives "-20240305070809" after the
    // prefix. A second file with the same prefix in that second replaces the first, as
    // CreateAlways is used.
    path.Format(_T("%s\\%s-%04d%02d%02d%02d%02d%02d.txt"), configs->GetDBPath(), prefix, year, month, day,
                hour, minute, second);
    CString text;
    text.Format(headerFormat.GetString(), static_cast<unsigned>(platform::CurrentThreadId()),
                TOCGenUtil::FormatDateTime(year, month, day, hour, minute, second));
    text += lines;
    const std::string bytes = text.ToUtf8();
    platform::File file;
    if (!file.Open(path.ToUtf8(), platform::FileAccess::Write, platform::FileShare::DenyNone,
                   platform::FileCreation::CreateAlways) ||
        !file.Write(bytes.data(), bytes.size())) {
        return CString();
    }
    file.Close();
    return path;
}

} // namespace exception_file
