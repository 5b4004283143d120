// Numeric, address, file and folder checks.
#include "platform/os/directory.h"
#include "shared_types/util/toc_gen_util.h"

namespace {

bool IsDigit(TCHAR ch) {
    return ch >= u'0' && ch <= u'9';
}

// A part of a dotted address: -2 when it is not a run of digits, -3 when its
// value is above 255, else 0.
int CheckAddressPart(const CString& part) {
    if (part.IsEmpty()) {
        return -2;
    }
    int value = 0;
    for (int i = 0; i < part.GetLength(); ++i) {
        if (!IsDigit(part[i])) {
            return -2;
        }
        // Stop counting once above the range: the part is too large anyway.
        value = value > 255 ? value : value * 10 + (part[i] - u'0');
    }
    return value > 255 ? -3 : 0;
}

} // namespace

int TOCGenUtil::IsNumeric(CString text) {
    int points = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const TCHAR ch = text[i];
        if (ch == u'.') {
            ++points;
        } else if (!IsDigit(ch)) {
            return 0;
        }
    }
    const bool pointLast = !text.IsEmpty() && text[text.GetLength() - 1] == u'.';
    return points <= 1 && !pointLast ? 1 : 0;
}

int TOCGenUtil::ValidateIPAddress(CString text) {
    if (text.IsEmpty()) {
        return -1;
    }
    // Exactly four decimal numbers of 0 to 255, separated by single dots.
    int pos = 0;
    for (int part = 0; part < 4; ++part) {
        const int dot = text.Find(u'.', pos);
        const bool last = part == 3;
        if (last != (dot < 0)) {
            return -2;
        }
        const int result = CheckAddressPart(text.Mid(pos, (last ? text.GetLength() : dot) - pos));
        if (result != 0) {
            return result;
        }
        pos = dot + 1;
    }
    return 0;
}

int TOCGenUtil::ValidateFolderExistence(CString path) {
    path.Trim();
    if (!path.IsEmpty() && path[path.GetLength() - 1] == u'\\') {
        path.Delete(path.GetLength() - 1);
    }
    const DWORD attributes = platform::GetFileAttributes(path.ToUtf8());
    if (attributes == platform::INVALID_FILE_ATTRIBUTES) {
        return -1;
    }
    return (attributes & platform::FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : -2;
}

int TOCGenUtil::ValidateFileExistence(CString path) {
    return platform::GetFileAttributes(path.ToUtf8()) == platform::INVALID_FILE_ATTRIBUTES ? -1 : 0;
}
