#pragma once

// A failed request's reason as the panel's messages show it: on a line of its
// own, the unexpected-error text in place of an empty one.
#include "operator_panel/shell/panel_texts.h"

inline CString FailureReason(const CString& error) {
    using panel_text::Text;
    return Text(panel_text::kSeparator) + (error.IsEmpty() ? Text(panel_text::kUnexpectedError) : error);
}
