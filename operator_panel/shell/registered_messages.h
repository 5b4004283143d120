#pragma once

// The nine messages the panel's windows tell each other about, registered
// by name: every process that registers a name gets the same number. The
// panel registers each name once (RegisterPanelMessages, before its first
// window) and every window reads the shared number; 0 until then.
#include "platform/os/wintypes.h"

// Life line: posted by the poller to the main window.
extern UINT UWM_LIFELINEPACKETRECEIVED;
extern UINT UWM_LIFELINESOCKEDCLOSED;
// The on-screen keypad.
extern UINT SHOW_KEYPAD;
extern UINT HIDE_KEYPAD;
extern UINT SET_NUMERIC_KEYPAD;
extern UINT SET_ALPHANUMERIC_KEYPAD;
extern UINT SET_KEYPAD_TARGET;
// Help: wParam 1 starts the viewer for the stored page, 0 only puts the help
// window away. LOGOUT_USER is registered and never used.
extern UINT SHOW_HELP;
extern UINT LOGOUT_USER;

void RegisterPanelMessages();
