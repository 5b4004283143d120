/*
 * Creates the four listener singletons and gives each its port, its limit and the kind of handler
 * it makes for a new connection. The panel's ports come from the INI configuration with defaults
 * for values out of range, the PC's from the device settings. The four share one pair of templates
 * for creation and release under a single lock; after a release, the next GetInstance builds a new
 * listener.
 */
#include "device_host/listeners.h"

#include <memory>
#include <mutex>

#include "device_host/command_response_handler.h"
#include "device_host/life_line_handler.h"
#include "local_records/settings/device_ini_configs.h"
#include "local_records/settings/registry_services.h"
#include "platform/core/number_parse.h"
#include "shared_types/settings/toc_q750_ini_config.h"

namespace {

constexpr USHORT kDefaultHostCommandPort = 2011;
constexpr USHORT kDefaultHostLifeLinePort = 2012;
constexpr int kLowestValidPort = 2001;
constexpr int kDefaultMaxPcClients = 64;
constexpr int kFewestMaxPcClients = 51;

std::mutex& InstancesLock() {
    static std::mutex lock;
    return lock;
}

// Each listener type gets a static slot of its own; callers hold InstancesLock.
template <class Listener> std::unique_ptr<Listener>& Slot() {
    static std::unique_ptr<Listener> instance;
    return instance;
}

// Takes a maker function because the constructors are private: the lambdas passed in are written
// inside the classes' own GetInstance, where the constructor can be reached.
template <class Listener> Listener* Instance(Listener* (*make)()) {
    std::lock_guard held(InstancesLock());
    std::unique_ptr<Listener>& slot = Slot<Listener>();
    if (!slot) {
        slot.reset(make());
    }
    return slot.get();
}

template <class Listener> void Release() {
    // Declared outside the locked block, so the listener is destroyed after the lock is let go. A
    // destructor that reached a GetInstance with the lock held would deadlock, as the mutex is not
    // recursive.
    std::unique_ptr<Listener> gone;
    {
        std::lock_guard held(InstancesLock());
        gone = std::move(Slot<Listener>());
    }
}

// 2001 to 65535 are taken as they are; 2000 or 70000 gives the fallback. Without the upper test
// the cast would turn 70000 into 4464.
USHORT HostPort(int configured, USHORT fallback) {
    return configured < kLowestValidPort || configured > 0xFFFF ? fallback : static_cast<USHORT>(configured);
}

} // namespace

namespace listeners {

USHORT HostCommandResponsePort() {
    return HostPort(CTOCQ750IniConfig::GetInstance()->CommandResponseServerPortForHostGUI,
                    kDefaultHostCommandPort);
}

USHORT HostLifeLinePort() {
    return HostPort(CTOCQ750IniConfig::GetInstance()->LifeLineServerPortForHostGUI, kDefaultHostLifeLinePort);
}

int MaxPcClients() {
    CString value;
    if (CRegistryServices::QueryFromRegistry(CTOCDeviceIniConfigs::ms_hkLocalMachine,
                                             CTOCDeviceIniConfigs::ms_strQXCTOCSubkey, _T("MaxClients"),
                                             value) != 0) {
        return kDefaultMaxPcClients;
    }
    // The value is stored as text, and text that is no number reads as 0, so it ends at the lower
    // limit: "30" and "abc" give 51, "200" gives 200. There is no upper limit.
    const int configured = _wtoi(value.GetString());
    return configured < kFewestMaxPcClients ? kFewestMaxPcClients : configured;
}

// Nothing may call a GetInstance after this, or a new listener would be built.
void ReleaseAll() {
    Release<CHostLifeLineListener>();
    Release<CHostCommandResponseListener>();
    Release<CPCLifeLineListener>();
    Release<CPCCommandResponseListener>();
}

} // namespace listeners

CHostLifeLineListener* CHostLifeLineListener::GetInstance() {
    return Instance<CHostLifeLineListener>([] { return new CHostLifeLineListener; });
}

USHORT CHostLifeLineListener::GetPort() const {
    return listeners::HostLifeLinePort();
}

CClientHandler* CHostLifeLineListener::CreateHandler(IClientSocket* connection) {
    // False marks the panel's port, where the life line is answered without a PC session.
    return new CLifeLineHandler(connection, false);
}

CHostCommandResponseListener* CHostCommandResponseListener::GetInstance() {
    return Instance<CHostCommandResponseListener>([] { return new CHostCommandResponseListener; });
}

USHORT CHostCommandResponseListener::GetPort() const {
    return listeners::HostCommandResponsePort();
}

CClientHandler* CHostCommandResponseListener::CreateHandler(IClientSocket* connection) {
    return new CCommandResponseHandler(connection, false);
}

CPCLifeLineListener* CPCLifeLineListener::GetInstance() {
    return Instance<CPCLifeLineListener>([] { return new CPCLifeLineListener; });
}

USHORT CPCLifeLineListener::GetPort() const {
    return CTOCDeviceIniConfigs::GetInstance()->GetLLSLPort();
}

CClientHandler* CPCLifeLineListener::CreateHandler(IClientSocket* connection) {
    // True makes the handler demand a registered PC session from the same address.
    return new CLifeLineHandler(connection, true);
}

int CPCLifeLineListener::GetMaxHandlers() const {
    return listeners::MaxPcClients();
}

CPCCommandResponseListener* CPCCommandResponseListener::GetInstance() {
    return Instance<CPCCommandResponseListener>([] { return new CPCCommandResponseListener; });
}

USHORT CPCCommandResponseListener::GetPort() const {
    return CTOCDeviceIniConfigs::GetInstance()->GetCRSLPort();
}

CClientHandler* CPCCommandResponseListener::CreateHandler(IClientSocket* connection) {
    return new CCommandResponseHandler(connection, true);
}

// Read from the registry at each call; nothing is kept here. Both PC ports have the same limit,
// but each counts for itself.
int CPCCommandResponseListener::GetMaxHandlers() const {
    return listeners::MaxPcClients();
}
