/*
 * Keeps the registry as one tree in memory, shared by the threads of the process, and mirrors it
 * in one file. A registry operation opens a Session, which locks the state and reloads the tree
 * when the file has changed; it then finds its key afresh and reads or edits it. Edits end in
 * Store(), which writes the whole tree and notes the stamp of the new file. Key and value pointers
 * are good only while that Session lives, because a later one may replace the tree. A thread must
 * not open a second Session inside the first, as the mutex is not recursive.
 */
#include "platform/os/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/os/directory.h"
#include "platform/os/file.h"
#include "platform/os/host_path.h"
#include "platform/os/registry_store.h"
#include "platform/os/win_error.h"

namespace platform {

using registry_store::Key;
using registry_store::Tree;
using registry_store::Value;

namespace {

constexpr const char* kFile = "\\registry.dat";
constexpr const char* kBadFile = "\\registry.dat.bad";
constexpr const char* kLockFile = "\\registry.lock";
// A registry file larger than this is taken as damaged rather than read.
constexpr std::uint64_t kMaxFileSize = 64ull * 1024 * 1024;

// What identifies one version of the registry file: every store replaces
// the file, so another process's store changes at least the inode and time.
struct FileStamp {
    // False also when the path cannot be resolved or examined. The other fields then stay 0, so
    // two stamps of a missing file are equal and cause no reload.
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0;
    bool operator==(const FileStamp&) const = default;
};

// The one registry of the process; its members are read and changed under the mutex.
struct State {
    std::mutex mutex;
    // Empty until the first Session loads it, and again after ReloadForTesting().
    std::optional<Tree> tree;
    FileStamp stamp;    // of the file the tree was loaded from or stored to
    bool dirty = false; // a change not yet stored
    std::string loadReport;
};

State& TheState() {
    static State state;
    return state;
}

FileStamp StampNow() {
    FileStamp stamp;
    const std::optional<std::string> host = HostPath::Resolve(kFile);
    struct stat info;
    if (host && ::stat(host->c_str(), &info) == 0) {
        stamp.exists = true;
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.size = info.st_size;
        // In nanoseconds, so that stores within one second can differ: 2 s and 5 ns give
        // 2000000005.
        stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
    return stamp;
}

// On failure `problem` holds the end of a sentence that Load() begins with the file's name.
bool ReadWholeFile(const char* path, std::string& text, std::string& problem) {
    File file;
    if (!file.Open(path, FileAccess::Read, FileShare::DenyWrite, FileCreation::OpenExisting)) {
        problem = "cannot be opened (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    std::uint64_t length = 0;
    if (!file.GetLength(length) || length > kMaxFileSize) {
        problem = "is too large";
        return false;
    }
    text.resize(static_cast<std::size_t>(length));
    std::size_t count = 0;
    // A short read is a failure, since the tree would otherwise be built from part of the file.
    if (!file.Read(text.data(), text.size(), &count) || count != text.size()) {
        problem = "cannot be read";
        return false;
    }
    return true;
}

// Needs the mutex held. An unstored change is lost here, which is why Session calls this only for
// a missing tree or one that is not dirty.
void Load(State& state) {
    state.tree.emplace();
    state.dirty = false;
    state.loadReport.clear();
    // Taken before reading: a store by another process meanwhile shows as a
    // change at the next access.
    state.stamp = StampNow();
    if (!state.stamp.exists) {
        return; // a new registry
    }
    std::string text;
    std::string problem;
    if (ReadWholeFile(kFile, text, problem) && registry_store::Parse(text, *state.tree, problem)) {
        return;
    }
    // Parse() may have filled part of the tree before it met the bad line, so start again from an
    // empty one.
    state.tree.emplace();
    // Keep the damaged file for inspection before the next store replaces it.
    DeleteFile(kBadFile);
    const bool kept = MoveFile(kFile, kBadFile);
    // When the move took the file away, the earlier stamp would look like a change to the next
    // Session, which would load again and clear the report before it could be read.
    state.stamp = StampNow();
    state.loadReport = "registry file " + HostPath::Root() + "/registry.dat " + problem + "; starting empty" +
                       (kept ? ", the file is kept as registry.dat.bad" : "");
    std::fprintf(stderr, "%s\n", state.loadReport.c_str());
}

Tree& TreeOf(State& state) {
    return *state.tree;
}

// One access to the registry: holds the lock of this process and, for a
// change, the lock that orders the stores of all processes; takes in what
// another process has stored since the last access.
class Session {
public:
    // The order matters: mutex, file lock, then the look at the file. If the stamp were compared
    // before the file lock is held, another process could store in between, and this change would
    // overwrite that store.
    explicit Session(bool change) : state(TheState()), m_lock(state.mutex) {
        if (change) {
            LockFile();
        }
        // A dirty tree is not reloaded, since the file lacks its change.
        if (!state.tree || (!state.dirty && StampNow() != state.stamp)) {
            Load(state);
        }
    }
    // The file lock is released in this body, the mutex only afterwards, when m_lock is destroyed.
    ~Session() {
        if (m_lockFile >= 0) {
            ::close(m_lockFile); // releases the lock
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    State& state;

private:
    void LockFile() {
        const std::optional<std::string> host = HostPath::Resolve(kLockFile);
        if (!host) {
            return;
        }
        m_lockFile = ::open(host->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kHostFileMode);
        // flock() waits while another process holds the lock; a signal can interrupt the wait,
        // which is then begun again.
        while (m_lockFile >= 0 && ::flock(m_lockFile, LOCK_EX) != 0 && errno == EINTR) {
        }
    }

    // Declared after `state`, as members are initialised in this order and the mutex is reached
    // through the state.
    std::lock_guard<std::mutex> m_lock;
    // Stays -1 in a session that only reads.
    int m_lockFile = -1;
};

// Writes the whole tree, so the cost grows with the registry and not with the change. Call it
// within a Session opened for a change.
LONG Store(State& state) {
    const std::string text = registry_store::Format(TreeOf(state));
    File file;
    if (file.Open(kFile, FileAccess::Write, FileShare::Exclusive, FileCreation::CreateAlways) &&
        file.Write(text.data(), text.size()) && file.Close()) {
        state.dirty = false;
        // Without this the own store would look like another process's, and the next Session would
        // load the file again.
        state.stamp = StampNow();
        return ERROR_SUCCESS;
    }
    // The change stays in memory; a later change or Flush() stores it again.
    state.dirty = true;
    return static_cast<LONG>(GetLastError());
}

// The number of the root is its index, so RegistryRoot must keep the order of kRootNames in
// registry_store.cpp.
Key& RootKey(State& state, RegistryRoot root) {
    return TreeOf(state).roots[static_cast<int>(root)];
}

// The key behind an open handle, or null with the result to give.
Key* KeyOf(State& state, const RegistryKey& handle, LONG& result) {
    if (!handle.IsOpen()) {
        result = ERROR_INVALID_HANDLE;
        return nullptr;
    }
    // Looked up by path each time, so an old handle also finds a key that was deleted and created
    // anew under the same path.
    Key* key = registry_store::FindKey(RootKey(state, handle.Root()), handle.Path(), false);
    result = key != nullptr ? ERROR_SUCCESS : static_cast<LONG>(ERROR_KEY_DELETED);
    return key;
}

// Runs a read of one value under the lock.
template <class Read> LONG ReadValue(const RegistryKey& handle, std::string_view name, Read read) {
    // Lives until `read` has returned, so the value cannot change or vanish while it is copied
    // out.
    Session session(false);
    State& state = session.state;
    LONG result = ERROR_SUCCESS;
    Key* key = KeyOf(state, handle, result);
    if (key == nullptr) {
        return result;
    }
    const auto found = key->values.find(HostPath::Fold(name));
    if (found == key->values.end()) {
        return ERROR_FILE_NOT_FOUND;
    }
    return read(found->second);
}

// For "ab" and "c" the bytes are a b 0 c 0 0; an empty list gives a single 0.
std::vector<BYTE> MultiStringBytes(const std::vector<std::string>& texts) {
    std::vector<BYTE> bytes;
    for (const std::string& text : texts) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
    bytes.push_back(0);
    return bytes;
}

// Sets one value of `key`; false when the key held it already, unchanged.
bool Assign(Key& key, std::string_view name, DWORD type, const BYTE* data, DWORD size) {
    const std::string folded = HostPath::Fold(name);
    const auto found = key.values.find(folded);
    // The name is compared with its letter case, so writing the same data under "Name" instead of
    // "name" is a change and updates the displayed name. This form of std::equal also compares the
    // lengths.
    if (found != key.values.end() && found->second.name == name && found->second.type == type &&
        std::equal(data, data + size, found->second.data.begin(), found->second.data.end())) {
        return false;
    }
    Value& value = key.values[folded];
    value.name = name;
    value.type = type;
    value.data.assign(data, data + size);
    return true;
}

// Drops empty components, so "\a\\b\" becomes "a\b". FindKey() skips them as well, so the result
// names the same key as the path given.
std::string NormalPath(std::string_view path) {
    std::string normal;
    std::size_t start = 0;
    while (start <= path.size()) {
        // After the last separator find() gives npos; the minimum makes that the end of the path,
        // and `start` then passes the size and ends the loop.
        const std::size_t end = std::min(path.find('\\', start), path.size());
        if (end > start) {
            if (!normal.empty()) {
                normal += '\\';
            }
            normal += path.substr(start, end - start);
        }
        start = end + 1;
    }
    return normal;
}

} // namespace

LONG RegistryKey::QueryValue(std::string_view name, DWORD* type, BYTE* data, DWORD* size) const {
    return ReadValue(*this, name, [&](const Value& value) -> LONG {
        // Set before the buffer is checked, so the caller learns the type even with
        // ERROR_MORE_DATA.
        if (type != nullptr) {
            *type = value.type;
        }
        const auto needed = static_cast<DWORD>(value.data.size());
        if (data != nullptr) {
            if (size == nullptr) {
                return ERROR_INVALID_PARAMETER;
            }
            // A value of 5 bytes and a buffer of 3 give *size = 5 and leave the buffer untouched.
            if (*size < needed) {
                *size = needed;
                return ERROR_MORE_DATA;
            }
            std::memcpy(data, value.data.data(), value.data.size());
        }
        if (size != nullptr) {
            *size = needed;
        }
        return ERROR_SUCCESS;
    });
}

LONG RegistryKey::QueryString(std::string_view name, std::string& text) const {
    return ReadValue(*this, name, [&](const Value& value) -> LONG {
        if (value.type != REG_SZ) {
            return ERROR_INVALID_PARAMETER;
        }
        const char* bytes = reinterpret_cast<const char*>(value.data.data());
        // Stops at the first zero or at the end of the data, because SetValue() accepts a REG_SZ
        // without its zero. The 4 bytes a b c 0 give 3 characters.
        text.assign(bytes, strnlen(bytes, value.data.size()));
        return ERROR_SUCCESS;
    });
}

LONG RegistryKey::QueryDword(std::string_view name, DWORD& number) const {
    return ReadValue(*this, name, [&](const Value& value) -> LONG {
        // SetValue() does not tie a type to a size, so the length is tested before four bytes are
        // read.
        if (value.type != REG_DWORD || value.data.size() != 4) {
            return ERROR_INVALID_PARAMETER;
        }
        // Built with shifts, so the result does not depend on the host's byte order: 78 56 34 12
        // gives 0x12345678.
        number = static_cast<DWORD>(value.data[0]) | static_cast<DWORD>(value.data[1]) << 8 |
                 static_cast<DWORD>(value.data[2]) << 16 | static_cast<DWORD>(value.data[3]) << 24;
        return ERROR_SUCCESS;
    });
}

LONG RegistryKey::QueryMultiString(std::string_view name, std::vector<std::string>& texts) const {
    return ReadValue(*this, name, [&](const Value& value) -> LONG {
        if (value.type != REG_MULTI_SZ) {
            return ERROR_INVALID_PARAMETER;
        }
        texts.clear();
        const char* bytes = reinterpret_cast<const char*>(value.data.data());
        std::size_t at = 0;
        // With a b 0 c 0 0 the texts begin at 0 and 3; at 5 the length is 0 and the loop ends.
        // Data without the final zero ends it by size.
        while (at < value.data.size()) {
            const std::size_t length = strnlen(bytes + at, value.data.size() - at);
            if (length == 0) {
                break; // the final empty text ends the list
            }
            texts.emplace_back(bytes + at, length);
            at += length + 1;
        }
        return ERROR_SUCCESS;
    });
}

LONG RegistryKey::QueryBinary(std::string_view name, std::vector<BYTE>& bytes) const {
    return ReadValue(*this, name, [&](const Value& value) -> LONG {
        if (value.type != REG_BINARY) {
            return ERROR_INVALID_PARAMETER;
        }
        bytes = value.data;
        return ERROR_SUCCESS;
    });
}

LONG RegistryKey::SetValue(std::string_view name, DWORD type, const BYTE* data, DWORD size) {
    // Null is accepted with size 0, as data() of an empty vector in SetBinary() may be null.
    if (data == nullptr && size != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    if (name.size() > registry_store::kMaxNameLength) {
        return ERROR_INVALID_PARAMETER;
    }
    Session session(true);
    State& state = session.state;
    LONG result = ERROR_SUCCESS;
    Key* key = KeyOf(state, *this, result);
    if (key == nullptr) {
        return result;
    }
    // Writing what is there already stores nothing (unless an earlier store
    // failed).
    if (!Assign(*key, name, type, data, size) && !state.dirty) {
        return ERROR_SUCCESS;
    }
    return Store(state);
}

LONG RegistryKey::SetString(std::string_view name, std::string_view text) {
    std::vector<BYTE> bytes(text.begin(), text.end());
    // The zero is part of the stored size: "abc" takes 4 bytes.
    bytes.push_back(0);
    return SetValue(name, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
}

LONG RegistryKey::SetDword(std::string_view name, DWORD number) {
    // Lowest byte first, the order in which QueryDword() puts them together.
    const BYTE bytes[4] = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8),
                           static_cast<BYTE>(number >> 16), static_cast<BYTE>(number >> 24)};
    return SetValue(name, REG_DWORD, bytes, 4);
}

LONG RegistryKey::SetMultiString(std::string_view name, const std::vector<std::string>& texts) {
    const std::vector<BYTE> bytes = MultiStringBytes(texts);
    return SetValue(name, REG_MULTI_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
}

LONG RegistryKey::SetBinary(std::string_view name, const std::vector<BYTE>& bytes) {
    return SetValue(name, REG_BINARY, bytes.data(), static_cast<DWORD>(bytes.size()));
}

LONG RegistryKey::DeleteValue(std::string_view name) {
    Session session(true);
    State& state = session.state;
    LONG result = ERROR_SUCCESS;
    Key* key = KeyOf(state, *this, result);
    if (key == nullptr) {
        return result;
    }
    // A missing value changes nothing, so the file is not written.
    if (key->values.erase(HostPath::Fold(name)) == 0) {
        return ERROR_FILE_NOT_FOUND;
    }
    return Store(state);
}

LONG RegistryKey::EnumKey(DWORD index, std::string& name) const {
    Session session(false);
    State& state = session.state;
    LONG result = ERROR_SUCCESS;
    const Key* key = KeyOf(state, *this, result);
    if (key == nullptr) {
        return result;
    }
    // The index counts in the tree as it is now. Each call is a Session of its own, so after
    // subkey 0 is deleted the former subkey 1 answers to 0.
    if (index >= key->subkeys.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    name = std::next(key->subkeys.begin(), index)->second->name;
    return ERROR_SUCCESS;
}

LONG RegistryKey::EnumValue(DWORD index, std::string& name, DWORD* type) const {
    Session session(false);
    State& state = session.state;
    LONG result = ERROR_SUCCESS;
    const Key* key = KeyOf(state, *this, result);
    if (key == nullptr) {
        return result;
    }
    if (index >= key->values.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    const Value& value = std::next(key->values.begin(), index)->second;
    name = value.name;
    if (type != nullptr) {
        *type = value.type;
    }
    return ERROR_SUCCESS;
}

// Stores the whole registry, not just this key, yet needs an open handle to an existing key.
LONG RegistryKey::Flush() {
    Session session(true);
    State& state = session.state;
    LONG result = ERROR_SUCCESS;
    if (KeyOf(state, *this, result) == nullptr) {
        return result;
    }
    return state.dirty ? Store(state) : ERROR_SUCCESS;
}

LONG Registry::OpenKey(RegistryRoot root, std::string_view subKey, RegistryKey& key) {
    Session session(false);
    State& state = session.state;
    // On failure `key` keeps what it held.
    if (registry_store::FindKey(RootKey(state, root), subKey, false) == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    key.m_root = root;
    key.m_path = NormalPath(subKey);
    key.m_open = true;
    return ERROR_SUCCESS;
}

LONG Registry::CreateKey(RegistryRoot root, std::string_view subKey, RegistryKey& key, bool* created) {
    Session session(true);
    State& state = session.state;
    bool isNew = false;
    // Null here means a component that is too long or a path that is too deep.
    if (registry_store::FindKey(RootKey(state, root), subKey, true, &isNew) == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    if (created != nullptr) {
        *created = isNew;
    }
    if (isNew || state.dirty) {
        const LONG stored = Store(state);
        // The handle is left as it was, but the new key stays in memory and goes out with the next
        // store.
        if (stored != ERROR_SUCCESS) {
            return stored;
        }
    }
    key.m_root = root;
    key.m_path = NormalPath(subKey);
    key.m_open = true;
    return ERROR_SUCCESS;
}

LONG Registry::SetValues(RegistryRoot root, const std::vector<RegistryWrite>& writes) {
    // The names are checked before the first write, so one that is too long leaves the tree
    // untouched.
    for (const RegistryWrite& write : writes) {
        if (write.name.size() > registry_store::kMaxNameLength) {
            return ERROR_INVALID_PARAMETER;
        }
    }
    Session session(true);
    State& state = session.state;
    bool changed = false;
    LONG result = ERROR_SUCCESS;
    for (const RegistryWrite& write : writes) {
        bool isNew = false;
        Key* key = registry_store::FindKey(RootKey(state, root), write.subKey, true, &isNew);
        if (key == nullptr) {
            result = ERROR_INVALID_PARAMETER;
            break;
        }
        // Kept out of the || below, where a true isNew would skip the assignment.
        const bool assigned =
            Assign(*key, write.name, write.type, write.data.data(), static_cast<DWORD>(write.data.size()));
        changed = isNew || assigned || changed;
    }
    // Reached after the break too, so writes before the failing one are stored. A store error
    // takes precedence over `result`.
    if (changed || state.dirty) {
        const LONG stored = Store(state);
        return stored != ERROR_SUCCESS ? stored : result;
    }
    return result;
}

LONG Registry::DeleteKey(RegistryRoot root, std::string_view subKey) {
    const std::string path = NormalPath(subKey);
    if (path.empty()) {
        return ERROR_ACCESS_DENIED; // a root key cannot be deleted
    }
    Session session(true);
    State& state = session.state;
    // For "a\b\c" the parent is "a\b" and the leaf "c"; for "a" the parent path is empty, which
    // FindKey() takes as the root.
    const std::size_t slash = path.rfind('\\');
    const std::string parentPath = slash == std::string::npos ? std::string() : path.substr(0, slash);
    Key* parent = registry_store::FindKey(RootKey(state, root), parentPath, false);
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    // The parent owns its subkeys, so erasing one removes everything below it; handles into it
    // then give ERROR_KEY_DELETED.
    if (parent == nullptr || parent->subkeys.erase(HostPath::Fold(leaf)) == 0) {
        return ERROR_FILE_NOT_FOUND;
    }
    return Store(state);
}

// Opening the Session may itself load the file, so a first call gives the report of the load it
// causes.
std::string Registry::LastLoadReport() {
    Session session(false);
    return session.state.loadReport;
}

// Takes the mutex alone, as a Session could load the tree just to have it dropped. An unstored
// change is lost.
void Registry::ReloadForTesting() {
    State& state = TheState();
    std::lock_guard lock(state.mutex);
    state.tree.reset();
    state.dirty = false;
    state.loadReport.clear();
}

} // namespace platform
