/*
 * Small helpers the configuration pages share for wording failed checks and for reading and
 * enabling controls by id.
 */
#include "operator_panel/config_system/named/named_page.h"

#include "operator_panel/shell/panel_texts.h"

namespace {
constexpr UINT kIndent = 1707;
}

void CNamedConfigPage::AppendReason(CString& reasons, const CString& reason) {
    reasons += panel_text::Text(panel_text::kSeparator) + panel_text::Text(kIndent) + reason;
}

bool IsChecked(const CWnd& page, UINT id) {
    return page.IsDlgButtonChecked(id) == BST_CHECKED;
}

void EnableControl(CWnd& page, UINT id, bool enable) {
    // A control absent from the page's template yields null and is skipped.
    if (CWnd* control = page.GetDlgItem(static_cast<int>(id)))
        control->EnableWindow(enable ? TRUE : FALSE);
}
