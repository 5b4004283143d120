/*
 * Decides which copy of the identifier holds and brings the other in line, and checks the
 * operator's entry before it is stored. Reconciling reads both copies, picks one action from the
 * read results and the default name, and carries it out through the device service. When neither
 * copy is usable it returns kNeedsOperator, and the entry then comes back through
 * ValidateAndSetInstrumentID.
 */
#include "tools/factory_setup/instrument_id.h"

#include "tools/factory_setup/debug_log.h"
#include "tools/factory_setup/device_identity.h"

namespace factory_setup {
namespace {

bool IsDefault(const CString& name) {
    return name.CompareNoCase(CString(kDefaultDeviceName)) == 0;
}

bool HasRefusedCharacter(const CString& text) {
    const CString refused(kRefusedCharacters);
    for (int i = 0; i < text.GetLength(); ++i) {
        const TCHAR c = text[i];
        // Control characters and the backslash are refused on top of the listed ones; a space
        // (0x20) passes.
        if (c < 0x20 || c == 0x7F || c == _T('\\') || refused.Find(c) >= 0) {
            return true;
        }
    }
    return false;
}

template <class... Args> void Log(LPCTSTR format, const Args&... args) {
    CString text;
    text.Format(format, args...);
    WriteDebugLog(text);
}

} // namespace

int ReconcileInstrumentID(CString user, CString& error) {
    CDeviceHostConfigGeneralService* service = CDeviceHostConfigGeneralService::GetInstance();
    if (service == nullptr) {
        error = _T("[E.01.0097] The requested service is not available");
        return -1;
    }
    CString fileId;
    CString deviceName;
    CString readError;
    const int rf = service->ReadInstrumentIDFile(user, fileId, readError);
    const int rr = service->ReadDeviceNameFromRegistry(user, deviceName, readError);
    if (rf >= 0) {
        Log(_T("InstrumentID read from File = %s"), fileId);
    } else {
        WriteDebugLog(_T("Failed to read from File"));
    }
    if (rr >= 0) {
        Log(_T("InstrumentID read from Registry = %s"), deviceName);
    } else {
        WriteDebugLog(_T("Failed to read from Registry"));
    }
    enum class Action { None, FileToRegistry, RegistryToFile, AskOperator };
    Action action = Action::AskOperator;
    // When both were read but differ, the registry wins unless it holds the default name: file
    // "A123" and name "B456" rewrite the file, while name "qx_t3530" is replaced by "A123".
    if (rf >= 0 && rr >= 0) {
        if (fileId != deviceName) {
            action = IsDefault(deviceName) ? Action::FileToRegistry : Action::RegistryToFile;
        } else {
            action = IsDefault(deviceName) ? Action::AskOperator : Action::None;
        }
    } else if (!fileId.IsEmpty()) {
        // A failed read leaves its text empty, so a filled fileId here means that the registry
        // read failed.
        action = Action::FileToRegistry;
    } else if (!deviceName.IsEmpty() && !IsDefault(deviceName)) {
        action = Action::RegistryToFile;
    }
    switch (action) {
    case Action::None:
        return 0;
    case Action::FileToRegistry:
        Log(_T("Trying to update Registry with value = %s"), fileId);
        return service->UpdateDeviceNameInRegistry(user, fileId, error);
    case Action::RegistryToFile:
        Log(_T("Trying to update File with value = %s"), deviceName);
        return service->WriteInstrumentIDFile(user, deviceName, error);
    case Action::AskOperator:
        break;
    }
    WriteDebugLog(_T("Need to show screen to get input"));
    return kNeedsOperator;
}

int ValidateAndSetInstrumentID(CString user, CString instrumentId, CString& error) {
    CString trimmed = instrumentId;
    trimmed.Trim();
    // The default name is matched after trimming, so spaces around it do not help. Characters are
    // checked untrimmed, so a tab at either end is refused too.
    if (IsDefault(trimmed) || HasRefusedCharacter(instrumentId)) {
        error.Format(_T("%s is not a valid InstrumentID"), instrumentId);
        return -1;
    }
    if (instrumentId.IsEmpty()) {
        error = _T("InstrumentID should not be blank");
        return -1;
    }
    // A longer name could be written but ReadDeviceNameFromRegistry would refuse it afterwards.
    // The trimmed length counts because the trimmed text is what gets stored.
    if (trimmed.GetLength() > CDeviceHostConfigGeneralService::kMaxIdentifierLength) {
        error.Format(_T("InstrumentID should not be longer than %d characters"),
                     CDeviceHostConfigGeneralService::kMaxIdentifierLength);
        return -1;
    }
    CDeviceHostConfigGeneralService* service = CDeviceHostConfigGeneralService::GetInstance();
    if (service == nullptr) {
        error = _T("[E.01.0097] The requested service is not available");
        return -1;
    }
    return service->SetDeviceInstrumentID(user, instrumentId, error);
}

} // namespace factory_setup
