#include "tools/factory_setup/debug_log.h"

#include "platform/os/host_path.h"

#include <cstdio>

namespace factory_setup {

void WriteDebugLog(const CString& text) {
    const auto path = platform::HostPath::Resolve(kDebugLogPath);
    if (!path) {
        return;
    }
    if (std::FILE* log = std::fopen(path->c_str(), "a")) {
        std::fprintf(log, "%s\n", text.ToUtf8().c_str());
        std::fclose(log);
    }
}

} // namespace factory_setup
