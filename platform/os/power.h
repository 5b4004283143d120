#pragma once

// The device's reboot request (the hardware's reboot control code). The
// host's own power is never touched: the request is counted and handed to
// the hook the program installed, which may end the program as a reboot
// would; without a hook it only counts.
namespace platform {

// 0 when the request was taken, else an error code.
using RebootHook = int (*)();

void SetRebootHook(RebootHook hook);
// Counts the request and calls the hook; 0 when none is installed.
int Reboot();
// The requests since the process started.
int GetRebootRequestCount();

} // namespace platform
