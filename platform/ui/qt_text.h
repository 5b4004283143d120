#pragma once

// Between the layer's UTF-16 texts and Qt's.
#include "platform/core/cstring.h"

#include <QString>

namespace platform::ui {

inline QString ToQString(const CString& text) {
    return QString::fromStdU16String(text.Utf16());
}
inline QString ToQString(LPCTSTR text) {
    return text == nullptr ? QString() : QString::fromUtf16(text);
}
inline CString FromQString(const QString& text) {
    return CString(text.toStdU16String());
}

} // namespace platform::ui
