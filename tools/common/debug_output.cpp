/*
 * Repeats write on standard error until all the text is out, giving up silently on zero or an
 * error.
 */
#include "tools/common/debug_output.h"

#include <unistd.h>

namespace tools {

void DebugOutput(std::string_view text) {
    while (!text.empty()) {
        const ssize_t wrote = ::write(STDERR_FILENO, text.data(), text.size());
        if (wrote <= 0) {
            return;
        }
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
}

} // namespace tools
