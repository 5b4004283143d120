#pragma once

// Per-thread start and end of the component layer. Objects here are free
// threaded, so the apartment kind only has to be accepted; the count per
// thread gives the conventional S_OK / S_FALSE answers.
#include "platform/com/hresult.h"

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

// S_OK on the first call of a thread, S_FALSE on further ones.
HRESULT CoInitializeEx(void* reserved, DWORD flags);
HRESULT CoInitialize(void* reserved);
// Ends one CoInitialize(Ex) of the calling thread.
void CoUninitialize();
