// Makes an update key pair and signs a stick or card.
//
//   update_signer keygen SECRET_FILE PUBLIC_FILE
//   update_signer sign SECRET_FILE STORE_FOLDER [VERSION [--allow-downgrade]]
//
// keygen writes the secret key (readable by its owner only) and the public
// key, each as hex. sign lists every file at the top of the store folder and
// every file under its "Upgrade" folder in MANIFEST.TXT, with the update's
// version (numbers separated by ".") and the leave to replace a newer
// installation when given, and writes the signature into MANIFEST.SIG
// beside it. A stick signed without a version installs only on a device that
// never had a versioned update.
#include "platform/os/host_file.h"
#include "tools/common/update_signing.h"

#include <cstdio>
#include <string>

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: update_signer keygen SECRET_FILE PUBLIC_FILE\n"
                 "       update_signer sign SECRET_FILE STORE_FOLDER [VERSION [--allow-downgrade]]\n");
    return 2;
}

int Keygen(const char* secretFile, const char* publicFile) {
    std::string publicKey;
    std::string secretKey;
    // The secret file is made unreadable to others before the key goes in.
    if (!update_check::MakeKeyPair(publicKey, secretKey) ||
        !platform::WriteHostFile(secretFile, secretKey + '\n', 0600) ||
        !platform::WriteHostFile(publicFile, publicKey + '\n', 0644)) {
        std::fprintf(stderr, "update_signer: the key files cannot be written\n");
        return 1;
    }
    return 0;
}

int Sign(const char* secretFile, const char* store, const update_check::UpdateRelease& release) {
    platform::HostFile in;
    std::string secretKey;
    std::string error;
    if (!in.Open(secretFile, platform::HostOpen::Read) || !in.ReadRest(secretKey)) {
        std::fprintf(stderr, "update_signer: the secret key file cannot be read\n");
        return 1;
    }
    const int count = update_check::SignStore(store, secretKey, error, release);
    if (count < 0) {
        std::fprintf(stderr, "update_signer: %s\n", error.c_str());
        return 1;
    }
    std::printf("signed %d files\n", count);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 4) {
        return Keygen(argv[2], argv[3]);
    }
    if (command != "sign" || argc < 4 || argc > 6 ||
        (argc == 6 && std::string(argv[5]) != "--allow-downgrade")) {
        return Usage();
    }
    update_check::UpdateRelease release;
    release.version = argc > 4 ? argv[4] : "";
    release.allowDowngrade = argc == 6;
    return Sign(argv[2], argv[3], release);
}
