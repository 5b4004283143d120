#pragma once

// The named configurations of the fake DeviceHost: its stored records in
// the device's order (stored units), the active one (published in the
// status record), and the syringe list, answered as DeviceHost answers the
// configuration pages. Every record a request carried is kept.
#include <mutex>
#include <vector>

#include "operator_panel/test_support/fake_device_host.h"
#include "shared_types/records/named_config.h"

namespace panel_testing {

class FakeConfigStore {
public:
    // Installs the store's commands on the device.
    explicit FakeConfigStore(FakeDeviceHost& device);

    void Store(const TOCConfigStruct& config);
    std::vector<CString> Names() const;
    bool Has(const CString& name) const;
    TOCConfigStruct Get(const CString& name) const;
    // The active name as the status record publishes it.
    void SetActive(const CString& name);
    // The records "CreateConfig" and "UpdateConfig" carried, oldest first.
    std::vector<TOCConfigStruct> Sent() const;
    // The command fails with the error text from now on; an empty text
    // lets it succeed again.
    void SetFailure(const CString& command, const CString& error);

private:
    std::optional<Reply> Answer(const CTOCRequestPacket& request);
    std::vector<TOCConfigStruct>::iterator Find(const CString& name);

    FakeDeviceHost& m_device;
    mutable std::mutex m_lock;
    std::vector<TOCConfigStruct> m_configs;
    std::vector<TOCConfigStruct> m_sent;
    std::vector<std::pair<CString, CString>> m_failures;
};

} // namespace panel_testing
