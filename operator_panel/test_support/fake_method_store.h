#pragma once

// The method records of the fake DeviceHost: its stored methods (in stored
// units), the name of the method last loaded in the editor, the active
// sequence and the methods' key information, answered as DeviceHost answers
// the editors' commands. Every method a request carried is kept, so that
// tests check what was sent. A device whose calibration of a method is
// simulated bumps the status record's calibrated-method counter.
#include <map>
#include <mutex>
#include <vector>

#include "operator_panel/test_support/fake_device_host.h"
#include "shared_types/records/active_sequence.h"
#include "shared_types/records/method.h"

namespace panel_testing {

class FakeMethodStore {
public:
    // Installs the store's commands on the device.
    explicit FakeMethodStore(FakeDeviceHost& device);

    void Store(const TOCMethodStruct& method);
    bool Has(const CString& name) const;
    TOCMethodStruct Get(const CString& name) const;
    std::vector<CString> Names() const;
    void SetLastLoaded(const CString& name);
    CString LastLoaded() const;
    // The active sequence: a name and one row per primary method name.
    void SetActiveSequence(const CString& name, const std::vector<CString>& primaryMethods);
    bool HasActiveSequence() const;
    // The methods that "CreateMethodAndGet", "UpdateMethodAndGet" and
    // "SetMethodCalibVerAndGet" carried, oldest first.
    std::vector<TOCMethodStruct> Sent() const;
    // The command fails with the error text from now on; an empty text
    // lets it succeed again.
    void SetFailure(const CString& command, const CString& error);
    // The device calibrated the method: a summary is added to the stored
    // record, and the status names it with a new counter value.
    void Calibrate(const CString& name);

private:
    std::optional<Reply> Answer(const CTOCRequestPacket& request);
    Reply StoreSent(const CTOCRequestPacket& request, bool create);

    FakeDeviceHost& m_device;
    mutable std::mutex m_lock;
    std::map<CString, TOCMethodStruct> m_methods;
    std::vector<TOCMethodStruct> m_sent;
    CString m_lastLoaded;
    CTOCActiveSequence m_active;
    std::map<CString, CString> m_failures;
};

} // namespace panel_testing
