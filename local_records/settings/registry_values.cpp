/*
 * Reads and updates single registry values, as text or as a 32-bit number. Both UpdateRegistry
 * overloads end in the template Update, which opens the subkey, compares the stored value with the
 * new one and writes only when they differ or when something missing may be created. TextValue and
 * NumberValue give it the reading, comparing, writing and trace arguments of their kind.
 */
#include "local_records/settings/registry_services.h"

#include "platform/os/win_error.h"

#include <new>

// The value reads and writes, apart from the traces' destination
// (WriteToDebugFile), so that a program can carry them without the rest of
// the records services.
namespace {

// The traces name values that callers pass in; the formats are our own.
template <class... Args> void Trace(LPCTSTR format, const Args&... args) {
    CString text;
    text.Format(format, args...);
    CRegistryServices::WriteToDebugFile(text);
}

bool Succeeded(LONG result) {
    return result == static_cast<LONG>(platform::ERROR_SUCCESS);
}
// Kept apart from the other failures because only a missing subkey or value may be created;
// another error ends the update.
bool NotFound(LONG result) {
    return result == static_cast<LONG>(platform::ERROR_FILE_NOT_FOUND);
}

// The trace texts of one value kind.
struct UpdateTraces {
    // This format and the next take different arguments for texts and numbers, so
    // TraceCreateFailed and TraceKeyNotFound fill them. Update fills the other three itself, in
    // one order for both kinds.
    LPCTSTR createFailed;
    LPCTSTR keyNotFound;
    LPCTSTR openFailed;
    LPCTSTR valueNotFound;
    LPCTSTR setFailed;
};

constexpr UpdateTraces kTextTraces{
    _T("UpdateRegistry:RegCreateKeyEx - Failed to create registry sub - key '%s'"),
    _T("UpdateRegistry: Registry key '%s' not found, failed to update registry %s - (%s)"),
    _T("UpdateRegistry:Failed to update %s - (%s). Can not open the registry key '%s'"),
    _T("UpdateRegistry:Failed to update %s - (%s). Registry key value  '%s' not found"),
    _T("UpdateRegistry:Failed to update %s - (%s). Can not set the key value"),
};

// The first two literals join into one format, which leaves five texts for the five fields. The
// fields are filled by position, so the order here must follow the struct.
constexpr UpdateTraces kNumberTraces{
    _T("UpdateRegistry:RegCreateKeyEx - Failed to update registry %s - (%d), Can not create registry sub - ")
    _T("key '%s'"),
    _T("UpdateRegistry: Failed to update registry %s - (%d), Registry key '%s' not found"),
    _T("UpdateRegistry:Failed to update %s - (%d). Can not open the registry key '%s'"),
    _T("UpdateRegistry:Failed to update %s - (%d). Registry key value  '%s' not found"),
    _T("UpdateRegistry:Failed to update %s - (%d). Can not set the key value"),
};

// The update procedure shared by texts and numbers. Value gives Query(key,
// stored) -> LONG, Equals(stored) and Set(key) -> LONG. The two kinds name
// their arguments in different orders in two of the traces.
template <class Value>
int Update(HKEY root, const CString& subKey, const CString& valueName, int createIfMissing,
           const UpdateTraces& traces, const Value& value) {
    platform::RegistryKey key;
    const LONG opened = platform::Registry::OpenKey(root, subKey.ToUtf8(), key);
    if (NotFound(opened)) {
        // The subkey needs exactly 1, while a missing value further down needs only a nonzero
        // number. With 2, a missing value is added to an existing subkey, but a missing subkey
        // fails here.
        if (createIfMissing != 1) {
            value.TraceKeyNotFound(traces.keyNotFound, subKey, valueName);
            return -1;
        }
        // CreateKey fills the same key object that the failed open left unused, so the flow goes
        // on to Set without a comparison.
        if (!Succeeded(platform::Registry::CreateKey(root, subKey.ToUtf8(), key))) {
            value.TraceCreateFailed(traces.createFailed, subKey, valueName);
            return -1;
        }
    } else if (!Succeeded(opened)) {
        Trace(traces.openFailed, valueName, value.Shown(), subKey);
        return -1;
    } else {
        // One number carries both the comparison and the read error: 1 ends the update without a
        // write, 0 goes on to Set, and a missing value goes on only if it may be created.
        const LONG read = value.QueryEqual(key, valueName);
        if (read == 1) {
            return 0;
        }
        if (NotFound(read)) {
            if (createIfMissing == 0) {
                Trace(traces.valueNotFound, valueName, value.Shown(), valueName);
                return -1;
            }
        } else if (read != 0) {
            return -1;
        }
    }
    if (!Succeeded(value.Set(key, valueName))) {
        Trace(traces.setFailed, valueName, value.Shown());
        return -1;
    }
    // Reached only after a successful Set; the equal case has returned before, so it causes
    // neither a write nor a flush.
    key.Flush();
    return 0;
}

// QueryEqual: 1 stored and equal, 0 stored and different, else the read's error.
struct TextValue {
    // A reference, not a copy: the string must outlive this object. UpdateRegistry builds it as a
    // temporary around its own parameter, which lasts until Update returns.
    const CString& text;

    const CString& Shown() const { return text; }
    LONG QueryEqual(const platform::RegistryKey& key, const CString& name) const {
        std::string stored;
        const LONG read = key.QueryString(name.ToUtf8(), stored);
        return Succeeded(read) ? (CString(stored) == text ? 1 : 0) : read;
    }
    LONG Set(platform::RegistryKey& key, const CString& name) const {
        return key.SetString(name.ToUtf8(), text.ToUtf8());
    }
    void TraceKeyNotFound(LPCTSTR format, const CString& subKey, const CString& name) const {
        Trace(format, subKey, name, text);
    }
    // The text format has a single placeholder, for the subkey, so the value's name is left
    // unnamed and unused.
    void TraceCreateFailed(LPCTSTR format, const CString& subKey, const CString&) const {
        Trace(format, subKey);
    }
};

struct NumberValue {
    DWORD number;

    // Signed to match the %d of the formats: 4294967295 is traced as -1. The comparison and the
    // write use the unsigned number.
    int Shown() const { return static_cast<int>(number); }
    LONG QueryEqual(const platform::RegistryKey& key, const CString& name) const {
        DWORD stored = 0;
        const LONG read = key.QueryDword(name.ToUtf8(), stored);
        return Succeeded(read) ? (stored == number ? 1 : 0) : read;
    }
    LONG Set(platform::RegistryKey& key, const CString& name) const {
        return key.SetDword(name.ToUtf8(), number);
    }
    void TraceKeyNotFound(LPCTSTR format, const CString& subKey, const CString& name) const {
        Trace(format, name, Shown(), subKey);
    }
    void TraceCreateFailed(LPCTSTR format, const CString& subKey, const CString& name) const {
        Trace(format, name, Shown(), subKey);
    }
};

} // namespace

CRegistryServices* CRegistryServices::GetInstance() {
    // Initialised once, on the first call, even with several threads. A failed allocation is kept
    // as well: later calls return null without trying again.
    static CRegistryServices* instance = new (std::nothrow) CRegistryServices();
    return instance;
}

int CRegistryServices::QueryFromRegistry(HKEY root, CString subKey, CString valueName, CString& value) {
    platform::RegistryKey key;
    if (!Succeeded(platform::Registry::OpenKey(root, subKey.ToUtf8(), key))) {
        return -1;
    }
    std::string stored;
    if (!Succeeded(key.QueryString(valueName.ToUtf8(), stored))) {
        return -1;
    }
    CString text(stored);
    // The length is counted on the converted text, not on the stored bytes. 999 characters pass
    // and 1000 are refused, before the caller's value is touched.
    if (text.GetLength() > kMaxTextLength) {
        return -1;
    }
    value = text;
    return 0;
}

int CRegistryServices::QueryFromRegistry(HKEY root, CString subKey, CString valueName, DWORD& value) {
    platform::RegistryKey key;
    if (!Succeeded(platform::Registry::OpenKey(root, subKey.ToUtf8(), key))) {
        value = 0;
        return -1;
    }
    if (!Succeeded(key.QueryDword(valueName.ToUtf8(), value))) {
        // A stored 0xFFFFFFFF gives the same number with a return of 0, so only the return code
        // tells it from a failed read. The same holds for the 0 set when the subkey does not open.
        value = 0xFFFFFFFFu;
        return -1;
    }
    return 0;
}

int CRegistryServices::UpdateRegistry(HKEY root, CString subKey, CString valueName, CString& value,
                                      int createIfMissing) {
    // Checked before anything changes, so that every stored text can be read back.
    if (value.GetLength() > kMaxTextLength) {
        // Returned before the registry is opened and without a trace.
        return -2;
    }
    return Update(root, subKey, valueName, createIfMissing, kTextTraces, TextValue{value});
}

int CRegistryServices::UpdateRegistry(HKEY root, CString subKey, CString valueName, DWORD value,
                                      int createIfMissing) {
    return Update(root, subKey, valueName, createIfMissing, kNumberTraces, NumberValue{value});
}
