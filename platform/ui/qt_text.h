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

// A control's or a drawn text as shown: "&x" marks a mnemonic and "&&"
// stands for "&"; the marks are not shown.
inline QString StripPrefixes(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                out += u'&';
            ++i;
            if (i < text.size() && text[i] != u'&')
                out += text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace platform::ui
