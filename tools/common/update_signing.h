#pragma once

// Signing a stick or card: what update_signer does and tests reuse.
#include <string>

#include "tools/common/update_manifest.h"

namespace update_check {

// A new key pair as hex texts.
bool MakeKeyPair(std::string& publicKeyHex, std::string& secretKeyHex);

// Lists every file at the top of the host folder `store` and under its
// "Upgrade" folder in the manifest, with the update's version and leave when
// given, and signs it with the secret key; the number of files listed, or -1
// with the reason.
int SignStore(const std::string& store, const std::string& secretKeyHex, std::string& error,
              const UpdateRelease& release = {});

} // namespace update_check
