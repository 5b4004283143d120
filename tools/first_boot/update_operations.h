#pragma once

// The update program's reboot and its boxes with an OK button: a message,
// and a failure that reboots once confirmed. Each box has the update's
// caption and does not watch the stick.
#include "platform/core/cstring.h"

// Asks the device for a reboot (the hardware's reboot control code).
void RebootDevice();

// "Update failed." until the user confirms, then the reboot.
void ShowUpdateFailedAndReboot();

// The message until the user confirms.
void ShowUpdateMessage(const CString& message);
