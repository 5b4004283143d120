// Feeds arbitrary bytes to the parser of an update stick's manifest: it
// either refuses them or gives at most the allowed number of entries, each
// with a safe relative path, whose text form parses again to the same form.
#include "tools/common/update_manifest.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    update_check::Manifest manifest;
    std::string error;
    if (!update_check::Manifest::Parse(text, manifest, error)) {
        return 0;
    }
    if (manifest.Entries().size() > update_check::kMaxEntries) {
        std::abort();
    }
    for (const update_check::ManifestEntry& entry : manifest.Entries()) {
        if (!update_check::IsSafeRelativePath(entry.path)) {
            std::abort();
        }
    }
    const std::string formatted = update_check::FormatManifest(manifest.Release(), manifest.Entries());
    update_check::Manifest again;
    if (!update_check::Manifest::Parse(formatted, again, error) ||
        update_check::FormatManifest(again.Release(), again.Entries()) != formatted) {
        std::abort();
    }
    return 0;
}
