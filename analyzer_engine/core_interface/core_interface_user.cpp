// The active user of the core and the panel's interface handshake.
#include <mutex>

#include "analyzer_engine/core_interface/core_interface.h"
#include "local_records/credentials/builtin_ids.h"
#include "local_records/settings/device_host_config_general_service.h"
#include "local_records/settings/device_ini_configs.h"

namespace {

struct ActiveUser {
    std::mutex lock;
    CString id;
};

ActiveUser& User() {
    static ActiveUser user;
    return user;
}

constexpr int kInterfaceVersion = 84;
constexpr int kWrongInterfaceVersion = -99;
// GetDeviceInstrumentID: the device has no identifier yet.
constexpr int kNotAssigned = -999;

// The device took an identifier at its start, or still holds one of its
// copies.
bool WasGivenAnIdentifier() {
    const CTOCDeviceIniConfigs* settings = CTOCDeviceIniConfigs::GetInstance();
    if (settings != nullptr && !settings->GetInstrumentId().IsEmpty()) {
        return true;
    }
    CDeviceHostConfigGeneralService* service = CDeviceHostConfigGeneralService::GetInstance();
    return service != nullptr && service->IsInstrumentIDAssigned();
}

} // namespace

CString CCoreInterface::GetActiveUserID() {
    std::lock_guard lock(User().lock);
    return User().id.IsEmpty() ? builtin_ids::EngineId() : User().id;
}

void CCoreInterface::SetActiveUserID(CString user) {
    std::lock_guard lock(User().lock);
    User().id = std::move(user);
}

int CCoreInterface::SetSystemAsActiveUser() {
    SetActiveUserID(builtin_ids::EngineId());
    return 0;
}

int CCoreInterface::AuthenticateVersion(CString& /*user*/, int version) {
    return version == kInterfaceVersion ? 0 : -1;
}

int CCoreInterface::AuthenticateDevice(CString& user, CString& instrumentId, int verify, int version) {
    if (version != kInterfaceVersion) {
        return kWrongInterfaceVersion;
    }
    CString device;
    CString ignored;
    const int read = GetDeviceInstrumentID(user, device, ignored);
    if (read < 0) {
        device.Empty();
    }
    // An identifier whose two copies disagree, or that cannot be read,
    // verifies nothing: accepting any identifier then would report a
    // failure as success. Only a device never given one accepts every
    // client; one whose identifier file went missing is not such a device.
    if (verify != 0 && read < 0 && (read != kNotAssigned || WasGivenAnIdentifier())) {
        return -1;
    }
    if (verify == 0 || device.IsEmpty()) {
        instrumentId = device;
        return 0;
    }
    if (device.CompareNoCase(instrumentId) != 0) {
        return -1;
    }
    instrumentId = device;
    return 0;
}

DWORD CCoreInterface::GetDeviceStartTickCount() {
    return m_dwDeviceStartTick.load();
}
