// The file a controller thread leaves behind when it ends by an exception.
#include "analyzer_engine/state_machine/state_machine_controller.h"
#include "local_records/settings/device_ini_configs.h"
#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/thread.h"
#include "shared_types/util/toc_gen_util.h"

// The path is made of the database path, the base name and the time. A failed open or write ends
// the method without a report to the caller.
void CStateMachineController1::WriteThreadExceptionFile(const CString& threadName,
                                                        const CString& fileBaseName, const CString& details) {
    // One clock reading serves both the file name and the text, so the two times agree.
    const platform::SystemTime now = platform::Clock::GetLocalTime();
    const int year = now.wYear, month = now.wMonth, day = now.wDay;
    const int hour = now.wHour, minute = now.wMinute, second = now.wSecond;
    CString path;
    // The zero-padded fields make the names of one base name sort by time: 7:08:09 ends the name
    // in 070809.
    path.Format(_T("%s\\%s-%04d%02d%02d%02d%02d%02d.txt"), CTOCDeviceIniConfigs::GetInstance()->GetDBPath(),
                fileBaseName, year, month, day, hour, minute, second);
    CString text;
    text.Format(_T("%s \n\t{ThreadID - [%08x]} : Encountered Exception at around %s\n\n"), threadName,
                platform::CurrentThreadId(),
                TOCGenUtil::FormatDateTime(year, month, day, hour, minute, second));
    text += details;
    const std::string bytes = text.ToUtf8();
    platform::File file;
    // The text is written only after a successful open; CreateAlways starts the file afresh if the
    // name is already taken.
    if (file.Open(path.ToUtf8(), platform::FileAccess::Write, platform::FileShare::DenyNone,
                  platform::FileCreation::CreateAlways) &&
        file.Write(bytes.data(), bytes.size())) {
        file.Close();
    }
}
