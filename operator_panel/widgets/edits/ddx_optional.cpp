/*
 * Puts a test in front of the plain number exchange: when saving, a field that is empty or holds
 * only spaces is skipped before its text is read as a number.
 */
#include "operator_panel/widgets/edits/ddx_optional.h"

#include "platform/core/cstring.h"

namespace {

bool IsBlank(CDataExchange* dx, int controlId) {
    CString text;
    DDX_Text(dx, controlId, text);
    return text.Trim().IsEmpty();
}

template <class Value> void ExchangeOptional(CDataExchange* dx, int controlId, Value& value) {
    if (dx->m_bSaveAndValidate && IsBlank(dx, controlId)) {
        return;
    }
    DDX_Text(dx, controlId, value);
}

} // namespace

void DDX_TextFloatOptional(CDataExchange* dx, int controlId, float& value) {
    ExchangeOptional(dx, controlId, value);
}

void DDX_TextShortOptional(CDataExchange* dx, int controlId, short& value) {
    ExchangeOptional(dx, controlId, value);
}

void DDX_TextShortOptional(CDataExchange* dx, int controlId, unsigned short& value) {
    // The value passes through a signed copy with the same bits, so a skipped field gives 40000
    // back by way of -25536.
    short number = static_cast<short>(value);
    ExchangeOptional(dx, controlId, number);
    value = static_cast<unsigned short>(number);
}
