/*
 * Counts initialisations per thread; a refused flag value leaves the count unchanged.
 */
#include "platform/com/apartment.h"

namespace {

thread_local int initialisations = 0;

} // namespace

HRESULT CoInitializeEx(void*, DWORD flags) {
    if (flags != COINIT_MULTITHREADED && flags != COINIT_APARTMENTTHREADED) {
        return E_INVALIDARG;
    }
    return initialisations++ == 0 ? S_OK : S_FALSE;
}

HRESULT CoInitialize(void* reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

// A surplus call is ignored, so the next initialisation still answers S_OK.
void CoUninitialize() {
    if (initialisations > 0) {
        --initialisations;
    }
}
