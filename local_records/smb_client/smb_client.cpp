// The SMB client stack in a module of its own: DeviceHost loads it (and the
// dozens of libraries it needs) only when a LIMS import first reads a share.
#include "local_records/share/smb_share.h"

#include "platform/os/hosting_settings.h"

#include <libsmbclient.h>
#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace smb_share {

namespace {

constexpr int kDefaultPort = 445;

int Port() {
    const DWORD port = platform::ReadHostingDword(kPortSetting, kDefaultPort);
    // A setting of 0 or 65536 falls back to 445; 1 and 65535 are the outermost values taken.
    return port > 0 && port < 65536 ? static_cast<int>(port) : kDefaultPort;
}

struct Login {
    std::string user;
    std::string password;
    // Wiped before the string frees its memory; sodium_memzero is not optimised away as a plain
    // memset could be.
    ~Login() { sodium_memzero(password.data(), password.size()); }
};

// Cuts text to the library's buffer and always ends it: "admin" with size 4 becomes "adm". With
// size 0 nothing is written.
void CopyOut(const std::string& text, char* target, int size) {
    if (size > 0) {
        std::strncpy(target, text.c_str(), static_cast<std::size_t>(size) - 1);
        target[size - 1] = '\0';
    }
}

// The library calls this when it needs a logon. It finds the session's login through the context's
// user data, so no global state is involved.
void Authenticate(SMBCCTX* context, const char*, const char*, char* workgroup, int workgroupSize, char* user,
                  int userSize, char* password, int passwordSize) {
    const auto* login = static_cast<const Login*>(smbc_getOptionUserData(context));
    CopyOut(std::string(), workgroup, workgroupSize);
    CopyOut(login->user, user, userSize);
    CopyOut(login->password, password, passwordSize);
}

DWORD FromErrno(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return kBadLogon;
    case ENOENT:
    case ENOTDIR:
    case EINVAL:
    case ENODEV:
        return kBadPath;
    default:
        return kHostUnreachable;
    }
}

// One connection's context, freed (and its connection closed) on leaving.
class Session {
public:
    // The login must be attached before the context is initialised and used. A failed set-up
    // leaves a null context, which callers must test.
    explicit Session(const Credentials& credentials)
        : m_login{credentials.user.ToUtf8(), credentials.password.ToUtf8()}, m_context(smbc_new_context()) {
        if (m_context == nullptr) {
            return;
        }
        smbc_setDebug(m_context, 0);
        smbc_setOptionUserData(m_context, &m_login);
        smbc_setFunctionAuthDataWithContext(m_context, &Authenticate);
        // Without this a refused logon could be retried anonymously instead of being reported.
        smbc_setOptionNoAutoAnonymousLogin(m_context, 1);
        smbc_setOptionUseKerberos(m_context, 0);
        smbc_setOptionFallbackAfterKerberos(m_context, 1);
        smbc_setOptionUseCCache(m_context, 0);
        smbc_setPort(m_context, static_cast<uint16_t>(Port()));
        if (smbc_init_context(m_context) == nullptr) {
            // Freed here because the destructor skips a null context.
            smbc_free_context(m_context, 1);
            m_context = nullptr;
        }
    }
    ~Session() {
        if (m_context != nullptr) {
            smbc_free_context(m_context, 1);
        }
    }
    // The context holds the address of m_login, and a copy would also free the context twice.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    SMBCCTX* Context() const { return m_context; }

private:
    Login m_login;
    SMBCCTX* m_context;
};

std::string Encode(const std::string& component) {
    // A byte grows to at most three characters, plus the final zero: "a b" gets 10 bytes, of which
    // "a%20b" uses 5.
    std::string encoded(component.size() * 3 + 1, '\0');
    smbc_urlencode(encoded.data(), const_cast<char*>(component.c_str()), static_cast<int>(encoded.size()));
    encoded.resize(std::strlen(encoded.c_str()));
    return encoded;
}

// "\\host\share\folder" as "smb://host/share/folder".
std::string UrlOf(const CString& folder, const CString& name = CString()) {
    // Drops the two leading backslashes, so the folder must already be a share path.
    std::string path = folder.ToUtf8().substr(2);
    if (!name.IsEmpty()) {
        path += "\\" + name.ToUtf8();
    }
    std::string url = "smb:/";
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start) {
            url += "/" + Encode(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return url;
}

DWORD ListShareFiles(const CString& folder, const Credentials& credentials, std::vector<CString>& names) {
    Session session(credentials);
    SMBCCTX* context = session.Context();
    if (context == nullptr) {
        return kHostUnreachable;
    }
    SMBCFILE* dir = smbc_getFunctionOpendir(context)(context, UrlOf(folder).c_str());
    if (dir == nullptr) {
        return FromErrno(errno);
    }
    while (const smbc_dirent* entry = smbc_getFunctionReaddir(context)(context, dir)) {
        if (entry->smbc_type == SMBC_FILE) {
            // Names are added to what the caller's vector already holds.
            names.emplace_back(std::string(entry->name));
        }
    }
    smbc_getFunctionClosedir(context)(context, dir);
    return kOk;
}

DWORD ReadShareFile(const CString& folder, const CString& name, const Credentials& credentials,
                    std::size_t maxBytes, std::string& bytes) {
    Session session(credentials);
    SMBCCTX* context = session.Context();
    if (context == nullptr) {
        return kHostUnreachable;
    }
    SMBCFILE* file = smbc_getFunctionOpen(context)(context, UrlOf(folder, name).c_str(), O_RDONLY, 0);
    if (file == nullptr) {
        const int error = errno;
        // For a file, ENOENT means kFileNotFound; in a listing the same error becomes kBadPath.
        return error == ENOENT ? kFileNotFound : FromErrno(error);
    }
    DWORD result = kOk;
    char chunk[16384];
    // Bytes already in the string count towards the limit, so pass it empty. With maxBytes 20000
    // the reads ask for at most 16384 bytes at a time, and after one full chunk for 3616.
    while (bytes.size() < maxBytes) {
        const std::size_t want = std::min(sizeof(chunk), maxBytes - bytes.size());
        const ssize_t got = smbc_getFunctionRead(context)(context, file, chunk, want);
        if (got < 0) {
            // The bytes read before the failure stay in the string, so check the result first.
            result = FromErrno(errno);
            break;
        }
        if (got == 0) {
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    smbc_getFunctionClose(context)(context, file);
    return result;
}

} // namespace

} // namespace smb_share

// C linkage keeps the exported name equal to kClientSymbol, by which the loader looks it up;
// change both together.
extern "C" const smb_share::ClientFunctions* QxctocSmbClient() {
    static const smb_share::ClientFunctions functions{&smb_share::ListShareFiles, &smb_share::ReadShareFile};
    return &functions;
}
