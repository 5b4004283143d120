// Texts by number from the host program's text module, and the operations
// that show them.
#include "platform/os/module.h"
#include "shared_types/util/string_table_entry.h"
#include "shared_types/util/text_ids.h"
#include "shared_types/util/toc_gen_util.h"

#include <algorithm>
#include <mutex>
#include <span>

namespace {

// The loaded module and the view of its table belong together: the entries and their texts are the
// module's own data, so the module is held for as long as the table is in use. Both are read and
// replaced under the lock.
struct TextModule {
    std::mutex lock;
    platform::Module module;
    std::span<const StringTableEntry> table;
};

// Built on the first call, so it is ready even for code that asks for a text while other globals
// are still being constructed.
TextModule& TheTextModule() {
    static TextModule textModule;
    return textModule;
}

struct NetworkErrorText {
    DWORD code;
    // A text of its own, or null to take the text module's entry at
    // networkErrorFirst + offset.
    const char16_t* text;
    // Counts only where text is null. With the device numbering, code 1326 has offset 5 and so
    // takes text 4044 + 5 = 4049. Offsets must stay below kNetworkErrorCount, or the check of a
    // module's numbers would not cover them.
    UINT offset;
};

// The codes of the network and logon services with their texts; any other
// code gets the "Authentication failure" text (offset 0) with the number.
constexpr NetworkErrorText kNetworkErrors[] = {
    {36, u"Too many files opened for sharing.", 0},
    {50, u"The network request is not supported.", 0},
    {51, u"Remote computer is not available.", 0},
    {52, u"A duplicate name exists on the network.", 0},
    {53, nullptr, 1},
    {54, u"The network is busy.", 0},
    {55, u"The specified network resource or device is no longer available.", 0},
    {56, u"The network BIOS command limit has been reached.", 0},
    {57, u"A network adapter hardware error occurred.", 0},
    {59, u"An unexpected network error occurred.", 0},
    {64, u"The specified network name is no longer available.", 0},
    {65, u"Network access is denied.", 0},
    {66, u"The network resource type is not correct.", 0},
    {67, nullptr, 2},
    {69, u"The network BIOS session limit was exceeded.", 0},
    {85, u"The local device name is already in use.", 0},
    {86, nullptr, 3},
    {88, u"A write fault occurred on the network.", 0},
    {1208, nullptr, 14},
    {1212, u"The format of the specified domain name is invalid.", 0},
    {1214, u"The format of the specified network name is invalid.", 0},
    {1215, u"The format of the specified share name is invalid.", 0},
    {1216, u"The format of the specified password is invalid.", 0},
    {1219, nullptr, 4},
    {1220, nullptr, 7},
    {1221, u"The workgroup or domain name is already in use by another computer on the network.", 0},
    {1222, u"The network is not present or not started. ", 0},
    {1231, u"Network Unreachable. Network disconnected.", 0},
    {1238,
     u"A connection to the server could not be made because the limit on the number of concurrent "
     u"connections for this account has been reached.",
     0},
    {1239, u"Attempting to log in during an unauthorized time of day for this account.", 0},
    {1240, u"The account is not authorized to log in from this station.", 0},
    {1250, u"A domain controller with the specified name already exists.", 0},
    {1311, nullptr, 13},
    {1326, nullptr, 5},
    {1330, nullptr, 9},
    {1331, nullptr, 10},
    {1355, u"The specified domain did not exist.", 0},
    {1907, nullptr, 11},
    {1908, nullptr, 12},
    {1909, nullptr, 8},
    {2202, nullptr, 6},
};

// A negative value stands for "no result" and gives the text module's notAvailable entry; 0 is a
// real result and shows as 0.000, and 12.3456 shows as 12.346.
CString TextOrNotAvailable(double value) {
    if (value < 0.0) {
        return TOCGenUtil::LoadStringW(kTextIds.notAvailable);
    }
    CString text;
    text.Format(_T("%.3f"), value);
    return text;
}

} // namespace

int TOCGenUtil::SetResourceModule(const char* moduleName) {
    // Loading and looking up the symbol happen before the lock is taken, so threads reading texts
    // wait only for the swap below.
    platform::Module module = platform::Module::Load(moduleName == nullptr ? "" : moduleName);
    std::span<const StringTableEntry> table;
    if (module.IsLoaded()) {
        if (auto* entries =
                module.GetProc<const StringTableEntry*(std::size_t*)>(QXCTOC_STRING_TABLE_SYMBOL)) {
            std::size_t count = 0;
            const StringTableEntry* first = entries(&count);
            table = std::span<const StringTableEntry>(first, count);
        }
    }
    TextModule& textModule = TheTextModule();
    std::lock_guard<std::mutex> guard(textModule.lock);
    // Table and module change under one lock, so no reader sees the table of one with the other's
    // module. A failed load replaces the earlier table too: from then on every text is empty.
    textModule.table = table;
    // An empty table counts as a failure, whether the module was not found, lacks the symbol or
    // reports no entries; the module is then not kept.
    textModule.module = table.empty() ? platform::Module() : module;
    return table.empty() ? -1 : 0;
}

CString TOCGenUtil::LoadStringW(UINT id) {
    TextModule& textModule = TheTextModule();
    std::lock_guard<std::mutex> guard(textModule.lock);
    // The binary search needs the table sorted by id. It yields the first entry not below the id,
    // which may be a later number, hence the equality test that follows.
    const auto found =
        std::lower_bound(textModule.table.begin(), textModule.table.end(), id,
                         [](const StringTableEntry& entry, UINT key) { return entry.id < key; });
    if (found == textModule.table.end() || found->id != id) {
        return CString();
    }
    // The string is built while the lock is still held, so the module cannot be replaced while its
    // text is being read.
    return CString(found->text);
}

int TOCGenUtil::GetErrorString(DWORD code, CString& text) {
    // A plain scan, so the order of the entries does not matter; the first match would win over a
    // duplicate code.
    for (const NetworkErrorText& error : kNetworkErrors) {
        if (error.code == code) {
            text = error.text != nullptr ? CString(error.text)
                                         : LoadStringW(kTextIds.networkErrorFirst + error.offset);
            return 0;
        }
    }
    // The text is our own module's, never outside input, so it may serve as the format.
    const CString format = LoadStringW(kTextIds.networkErrorFirst);
    // Reached by codes outside the table: code 5 gives "Authentication failure. Error Code [5]".
    text.Format(format.GetString(), static_cast<int>(code));
    return 0;
}

CString TOCGenUtil::GetPrimaryAnalysisModeName(PrimaryAnalysisMode mode) {
    for (UINT i = 0; i < TextIdSet::kPrimaryModeCount; ++i) {
        // Each primary mode is one bit, in the order of the texts: 4 is 1 << 2 and gives the third
        // text, "TC". A combination of bits or 0 matches none and gives an empty text.
        if (mode == (1 << i)) {
            return LoadStringW(kTextIds.primaryModeFirst + i);
        }
    }
    return CString();
}

PrimaryAnalysisMode TOCGenUtil::GetPrimaryAnalysisMode(CString name) {
    // A text the module lacks is empty and must not match an empty name.
    for (UINT i = 0; i < TextIdSet::kPrimaryModeCount && !name.IsEmpty(); ++i) {
        // The inverse of GetPrimaryAnalysisModeName. The whole name must match the loaded text, so
        // the result depends on the text module; with none loaded, each name is unknown.
        if (name == LoadStringW(kTextIds.primaryModeFirst + i)) {
            return static_cast<PrimaryAnalysisMode>(1 << i);
        }
    }
    return PRIMARY_UNKNOWN;
}

CString TOCGenUtil::GetPercentCarbon(double value) {
    return TextOrNotAvailable(value);
}

CString TOCGenUtil::GetPercentSOM(double value) {
    return TextOrNotAvailable(value);
}
