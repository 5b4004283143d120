/*
 * Appends each text as one UTF-8 line, opening and closing the log on every call.
 */
#include "tools/factory_setup/debug_log.h"

#include "platform/os/file.h"

#include <string>

namespace factory_setup {

void WriteDebugLog(const CString& text) {
    platform::File log;
    if (!log.Open(kDebugLogPath, platform::FileAccess::Write, platform::FileShare::DenyNone,
                  platform::FileCreation::OpenAlways)) {
        return;
    }
    const std::string line = text.ToUtf8() + "\n";
    // An existing file opens at its start; without the seek the line would overwrite the oldest
    // ones.
    if (log.Seek(0, platform::SeekOrigin::End)) {
        log.Write(line.data(), line.size());
    }
    log.CloseAfterAppend();
}

} // namespace factory_setup
