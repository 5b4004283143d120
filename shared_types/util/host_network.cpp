// The device's own name and address. The host needs no socket library
// start-up; the name and address come from the host's resolver and, when the
// name resolves only to the loop-back address, from its network interfaces.
#include "shared_types/util/toc_gen_util.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

std::atomic<int> g_libraryStarts{0};

// The host entry that GetHostByName hands out: valid on its thread until the
// thread's next look-up, as the socket library's own entry was.
struct HostEntryStorage {
    std::string name;
    std::vector<in_addr> addresses;
    std::vector<char*> addressPointers;
    char* noAliases[1] = {nullptr};
    hostent entry{};
};

thread_local HostEntryStorage t_hostEntry;

bool IsLoopBack(const in_addr& address) {
    return (ntohl(address.s_addr) >> 24) == 127;
}

// The first IPv4 address of an interface that is not the loop-back one.
bool FirstInterfaceAddress(in_addr& address) {
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) {
        return false;
    }
    bool found = false;
    for (const ifaddrs* item = interfaces; item != nullptr && !found; item = item->ifa_next) {
        if (item->ifa_addr != nullptr && item->ifa_addr->sa_family == AF_INET) {
            const in_addr candidate = reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr;
            if (!IsLoopBack(candidate)) {
                address = candidate;
                found = true;
            }
        }
    }
    freeifaddrs(interfaces);
    return found;
}

void CopyToWide(const std::u16string& text, WCHAR* out) {
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = 0;
}

} // namespace

int TOCGenUtil::InitializeLibrary() {
    g_libraryStarts.fetch_add(1);
    return 0;
}

int TOCGenUtil::CleanupLibrary() {
    int starts = g_libraryStarts.load();
    while (starts > 0 && !g_libraryStarts.compare_exchange_weak(starts, starts - 1)) {
    }
    return starts > 0 ? 0 : -1;
}

int TOCGenUtil::GetHostName(WCHAR* buffer, int count) {
    if (InitializeLibrary() != 0) {
        return -2;
    }
    int result = -1;
    if (buffer != nullptr && count > 0) {
        std::vector<char> name(static_cast<std::size_t>(count) * 2 + 1, '\0');
        if (gethostname(name.data(), name.size() - 1) == 0) {
            const std::u16string wide = platform::Utf8ToUtf16(name.data());
            if (wide.size() < static_cast<std::size_t>(count)) {
                CopyToWide(wide, buffer);
                result = 0;
            }
        }
    }
    CleanupLibrary();
    return result;
}

int TOCGenUtil::GetHostByName(const WCHAR* name, hostent** entry) {
    if (InitializeLibrary() != 0) {
        return -2;
    }
    HostEntryStorage& storage = t_hostEntry;
    storage = HostEntryStorage();
    storage.name = CString(name).ToUtf8();

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (!storage.name.empty() && getaddrinfo(storage.name.c_str(), nullptr, &hints, &found) == 0) {
        for (const addrinfo* item = found; item != nullptr; item = item->ai_next) {
            storage.addresses.push_back(reinterpret_cast<const sockaddr_in*>(item->ai_addr)->sin_addr);
        }
        freeaddrinfo(found);
    }
    for (in_addr& address : storage.addresses) {
        storage.addressPointers.push_back(reinterpret_cast<char*>(&address));
    }
    storage.addressPointers.push_back(nullptr);
    storage.entry.h_name = storage.name.data();
    storage.entry.h_aliases = storage.noAliases;
    storage.entry.h_addrtype = AF_INET;
    storage.entry.h_length = sizeof(in_addr);
    storage.entry.h_addr_list = storage.addressPointers.data();

    const bool resolved = !storage.addresses.empty();
    if (entry != nullptr) {
        *entry = resolved ? &storage.entry : nullptr;
    }
    CleanupLibrary();
    return resolved ? 0 : -1;
}

int TOCGenUtil::GetSelfAddress(WCHAR* address) {
    WCHAR name[2048];
    if (GetHostName(name, 2048) != 0) {
        return -1;
    }
    hostent* entry = nullptr;
    if (GetHostByName(name, &entry) != 0 || entry == nullptr) {
        return -2;
    }
    in_addr self = *reinterpret_cast<const in_addr*>(entry->h_addr_list[0]);
    // A host name that only names the loop-back address says nothing about
    // the network the device is on; its interfaces do.
    if (IsLoopBack(self)) {
        FirstInterfaceAddress(self);
    }
    const auto* octets = reinterpret_cast<const unsigned char*>(&self.s_addr);
    CString text;
    text.Format(_T("%d.%d.%d.%d"), octets[0], octets[1], octets[2], octets[3]);
    CopyToWide(text.Utf16(), address);
    return 0;
}
