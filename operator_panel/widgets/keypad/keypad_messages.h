#pragma once

// The keypad's registered messages, registered once by name for the whole
// program: every sender and the keypad use these numbers.
//   SHOW_KEYPAD (target window, target flag), HIDE_KEYPAD, SET_NUMERIC_KEYPAD,
//   SET_ALPHANUMERIC_KEYPAD, SET_KEYPAD_TARGET (target window or none, target flag)
#include "platform/ui/registered_message.h"

inline const UINT SHOW_KEYPAD = RegisterWindowMessage(u"SHOW_KEYPAD");
inline const UINT HIDE_KEYPAD = RegisterWindowMessage(u"HIDE_KEYPAD");
inline const UINT SET_NUMERIC_KEYPAD = RegisterWindowMessage(u"SET_NUMERIC_KEYPAD");
inline const UINT SET_ALPHANUMERIC_KEYPAD = RegisterWindowMessage(u"SET_ALPHANUMERIC_KEYPAD");
inline const UINT SET_KEYPAD_TARGET = RegisterWindowMessage(u"SET_KEYPAD_TARGET");
