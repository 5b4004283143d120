#pragma once

// How the Config tab pages open the advanced and sample-introduction settings
// dialogs and the administrative settings dialog, each modally on the
// handler's stack (no parent window).
#include "platform/os/wintypes.h"

namespace config_dialogs {

// Sample Intro page.
void OpenRotaryAS();
void OpenXYZAS();
void OpenSipper();
void OpenManualSyringe();
void OpenAtLineAS();
void OpenSolids();
void OpenSolidsRingdown();

// Advanced page; the heated-zones and peak-settings dialogs take the
// template of the oxidation mode.
void OpenSyringePump();
void OpenCO2Detector();
void OpenTnbModule();
void OpenHeatedZones(UINT templateId);
void OpenPeakSettings(UINT templateId);
void OpenDrainSettings();
void OpenRWRBSettings();
void OpenCO2Trap();
void OpenPOCModule();
void OpenEPCEFCModule();

// System page, after the access code was accepted.
void OpenQXAdminSettings();

} // namespace config_dialogs
