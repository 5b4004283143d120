#pragma once

// The active named configuration as the settings services keep it, laid out
// in a test's flash-store root (kept apart from the status record's headers,
// whose sample types clash with the sequence records').
#include <filesystem>

#include "shared_types/records/named_config.h"

namespace engine_test {

// Stores the configuration under its name in the wet-chemistry database of
// the root and makes it the active one.
void StoreActiveConfiguration(const std::filesystem::path& root, TOCConfigStruct config);
void ReleaseConfigurationServices();

} // namespace engine_test
