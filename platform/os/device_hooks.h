#pragma once

// What the boot and factory tools ask of the device that the host never
// does for real: the reboot request's record, the mounted removable stores,
// the named single-instance lock and the network adapter's rebind. Each one
// leaves a trace that a run or a test observes; none needs root.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A reboot hook (power.h) for programs that have no state to lose: appends
// "reboot" as a line to the root's file "power_request", which scripts/run
// acts on, and returns 0 so that the program goes on to its normal end.
int RecordRebootRequest();

// True when the volume ("Hard Disk", "Storage Card") has a removable store
// mounted: its folder under the root is a mount point of a removable block
// device. With $QXCTOC_REMOVABLE_STORES_FILE set, the stores are those
// named, one volume a line, in that file instead (read at every call), so
// that tests plug and pull a stick while a program runs.
bool IsRemovableStoreMounted(std::string_view volume);

// A named lock between processes of the device: a lock file under the
// root's folder "locks", taken without waiting and held until the object
// ends (or the process does).
class NamedMutex {
public:
    explicit NamedMutex(std::string_view name);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // True when this object now holds the lock; false when another holds it
    // or the lock file cannot be made.
    bool TryAcquire();
    void Release();

private:
    std::string m_name;
    int m_fd = -1;
};

// Asks the network adapter to take the device name anew: records the
// adapter's name as a line of the root's file "adapter_rebinds". No shell
// and no host network change.
void RebindAdapter(std::string_view adapter);

// The adapters asked for so far, oldest first (for tests).
std::vector<std::string> AdapterRebinds();

} // namespace platform
