#include "uplink/dts_helper.h"

#include "shared_types/util/toc_gen_util.h"

#include <cstdint>

namespace {

bool IsDigit(TCHAR ch) {
    return ch >= u'0' && ch <= u'9';
}

// A part's value read as a signed decimal number: an optional '-', the digits
// after it up to the first other character; empty gives 0. Out of range is a
// value above 255 taken as unsigned 32-bit, so any negative value is out.
bool IsPartOutOfRange(const CString& part) {
    int index = 0;
    bool negative = false;
    if (index < part.GetLength() && part[index] == u'-') {
        negative = true;
        ++index;
    }
    std::uint64_t magnitude = 0;
    for (; index < part.GetLength() && IsDigit(part[index]); ++index) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(part[index] - u'0');
        if (magnitude > 255) {
            return true;
        }
    }
    return negative && magnitude != 0;
}

// -2 not numeric, -3 out of range, 0 a good part.
int CheckPart(const CString& part) {
    if (CDTSHelper::IsNumeric(part) == 0) {
        return -2;
    }
    return IsPartOutOfRange(part) ? -3 : 0;
}

} // namespace

CString CDTSHelper::LoadStringW(UINT id) {
    return TOCGenUtil::LoadStringW(id);
}

int CDTSHelper::IsNumeric(CString text) {
    const int point = text.Find(u'.');
    if (point >= 0) {
        const CString fraction = text.Mid(point + 1);
        if (fraction.IsEmpty() || fraction.Find(u'.') >= 0) {
            return 0;
        }
    }
    for (int i = 0; i < text.GetLength(); ++i) {
        const TCHAR ch = text[i];
        if (!IsDigit(ch) && ch != u'.' && !(ch == u'-' && i == 0)) {
            return 0;
        }
    }
    return 1;
}

int CDTSHelper::ValidateIPAddress(CString text) {
    if (text.IsEmpty()) {
        return -1;
    }
    int start = 0;
    // Three parts end at a point each; the fourth is the rest of the text.
    for (int part = 0; part < 3; ++part) {
        const int point = text.Find(u'.', start);
        if (point < 0) {
            return -2;
        }
        if (const int check = CheckPart(text.Mid(start, point - start)); check != 0) {
            return check;
        }
        start = point + 1;
    }
    return CheckPart(text.Mid(start));
}
