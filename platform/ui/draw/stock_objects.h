#pragma once

// The stock pens, brushes and fonts: fixed handles below the first handle of
// a created object, never deleted.
#include "platform/ui/draw/gdi_store.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace platform::gdi {

inline constexpr std::uintptr_t kFirstDynamicHandle = 0x10000;

// The handle of stock object `id` is id + 1.
std::vector<std::pair<std::uintptr_t, ObjectPtr>> MakeStockObjects();

// Stores a face name, cut to the 31 characters a LOGFONT holds.
void SetFaceName(LOGFONT& font, const CString& face);

// The face name, also when it fills all 32 places without an end.
CString FaceName(const LOGFONT& font);

// A face name and pixel height as a LOGFONT.
LOGFONT MakeLogFont(const char* face, LONG height, LONG weight = FW_NORMAL, LONG escapement = 0);

} // namespace platform::gdi
