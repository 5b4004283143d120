// Feeds arbitrary text to the parser of the registry file: it either refuses
// it or gives a tree whose text form parses again to the same text.
#include "platform/os/registry_store.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace platform::registry_store;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Tree tree;
    std::string problem;
    if (!Parse(text, tree, problem)) {
        return 0;
    }
    const std::string formatted = Format(tree);
    Tree again;
    if (!Parse(formatted, again, problem) || Format(again) != formatted) {
        std::abort();
    }
    return 0;
}
