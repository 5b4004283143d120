#pragma once

// The keypad's keys: their ids, where each goes in the client area of each
// kind, their captions in each layout and with Caps Lock, and their colours.
#include "platform/core/cstring.h"
#include "platform/ui/geometry.h"

#include <utility>
#include <vector>

// The 47 character keys; each types the first character of its caption.
inline constexpr UINT kFirstCharacterKey = 31448;
inline constexpr UINT kLastCharacterKey = 31494;
inline constexpr UINT kTabKey = 31004;
inline constexpr UINT kEnterKey = 31005;
inline constexpr UINT kExitKey = 31006;
inline constexpr UINT kBackspaceKey = 31413;
inline constexpr UINT kLeftKey = 31495;
inline constexpr UINT kRightKey = 31496;
inline constexpr UINT kUpKey = 31497;
inline constexpr UINT kCapsLockKey = 31498;
inline constexpr UINT kDownKey = 31499;
inline constexpr UINT kHomeKey = 31500;
inline constexpr UINT kEndKey = 31501;
inline constexpr UINT kDeleteKey = 31502;
inline constexpr UINT kLayoutKey = 31610;
inline constexpr UINT kSpaceKey = 31653;

// Every key, in the order they are made.
std::vector<UINT> KeysInMakingOrder();
// The function keys' fixed captions.
std::vector<std::pair<UINT, CString>> FunctionKeyCaptions();
// The captions of the character keys and of the layout key.
std::vector<std::pair<UINT, CString>> CharacterKeyCaptions(bool qwerty, bool capsLock);

struct KeyPlace {
    UINT id;
    CRect place;
};
// Where the keys of a kind go in a client area of that size (the numeric
// kind's 20 keys, or all 61).
std::vector<KeyPlace> LayOutKeys(bool numeric, int width, int height);

enum class KeyColour { Plain, Letter, Function, Exit };
KeyColour KeyColourOf(UINT id, bool qwerty);
