#pragma once

// The texts of the bus's error codes, and lock helpers that turn a refused
// platform lock into a result instead of an exception.
#include "analyzer_engine/bus/modbus.h"

namespace modbus_texts {

// The plain English text of a code.
CString Description(ModbusErrorCode code);
// The string-table text of a code (empty for success).
CString StringTableText(ModbusErrorCode code);

// `lead` formatted with the length, then the characters one by one (CR and
// LF spelled out when asked), then `close`. Line bytes only ever become
// characters of the image, never part of a format.
CString CharactersImage(LPCTSTR lead, const BYTE* characters, int length, bool spellLineEnds, LPCTSTR close);

bool TryLock(CCriticalSection& lock);
bool TryUnlock(CCriticalSection& lock);

} // namespace modbus_texts
