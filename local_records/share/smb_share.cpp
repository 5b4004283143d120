/*
 * Forwards share operations to a client module that is loaded on first use. Both operations fetch
 * the same function table and answer kHostUnreachable when there is none, so callers need no
 * separate check for the module.
 */
#include "local_records/share/smb_share.h"

#include <cstdio>

#include "platform/os/module.h"

namespace smb_share {

namespace {

// The client module, loaded on the first call and kept to the end; null
// when it cannot be had.
const ClientFunctions* Client() {
    // The static is initialised once, even with several threads. A failed load is kept too: later
    // calls do not try again.
    static const ClientFunctions* const functions = [] {
        static platform::Module module = platform::Module::Load(kClientModule);
        const auto entry = module.GetProc<const ClientFunctions*()>(kClientSymbol);
        if (entry == nullptr) {
            std::fprintf(stderr, "The SMB client module could not be loaded: %s\n",
                         platform::Module::LoadError().c_str());
            return static_cast<const ClientFunctions*>(nullptr);
        }
        return entry();
    }();
    return functions;
}

} // namespace

bool IsSharePath(const CString& path) {
    // A bare "\\" has length 2 and is refused; "\\a" passes, since host and share are not checked
    // further.
    return path.GetLength() > 2 && path.Left(2) == CString(_T("\\\\"));
}

DWORD ListFiles(const CString& folder, const Credentials& credentials, std::vector<CString>& names) {
    const ClientFunctions* client = Client();
    return client != nullptr ? client->listFiles(folder, credentials, names) : kHostUnreachable;
}

DWORD ReadFile(const CString& folder, const CString& name, const Credentials& credentials,
               std::size_t maxBytes, std::string& bytes) {
    const ClientFunctions* client = Client();
    return client != nullptr ? client->readFile(folder, name, credentials, maxBytes, bytes)
                             : kHostUnreachable;
}

} // namespace smb_share
