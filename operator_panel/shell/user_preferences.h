#pragma once

// The display units from the device's preferences, read once at start-up.

// Asks the device for the preferences and sets the display units; -1 (after
// message 2211, with mL and PPM) when the request fails.
int LoadUserPreferences();
