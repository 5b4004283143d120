#include "platform/ui/registered_message.h"

#include <map>
#include <mutex>

namespace {

constexpr UINT kFirst = 0xC000;
constexpr UINT kCount = 0x4000;

// The number comes from the name alone (FNV-1a over its UTF-16 units, letter
// case ignored as the names are), so other processes agree without talking.
// Two names of one process that meet on a number move the later one on.
UINT NumberOf(const std::u16string& name) {
    std::uint32_t hash = 2166136261u;
    for (char16_t unit : name) {
        const char16_t folded = unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
        hash = (hash ^ folded) * 16777619u;
    }
    return kFirst + hash % kCount;
}

} // namespace

UINT RegisterWindowMessage(LPCTSTR name) {
    if (name == nullptr || *name == 0)
        return 0;
    static std::mutex lock;
    static std::map<std::u16string, UINT> byName;
    static std::map<UINT, std::u16string> byNumber;
    std::u16string key(name);
    for (char16_t& unit : key)
        if (unit >= u'a' && unit <= u'z')
            unit = static_cast<char16_t>(unit - 0x20);
    std::lock_guard guard(lock);
    if (const auto found = byName.find(key); found != byName.end())
        return found->second;
    UINT number = NumberOf(key);
    while (byNumber.count(number) != 0)
        number = kFirst + (number - kFirst + 1) % kCount;
    byName[key] = number;
    byNumber[number] = key;
    return number;
}
