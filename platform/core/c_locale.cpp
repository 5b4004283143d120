/*
 * Creates one shared "C" locale on first call; callers must not free it.
 */
#include "platform/core/c_locale.h"

namespace platform {

locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

} // namespace platform
