/*
 * Looks up a clicked static in the page's button list and runs that button's handler after a
 * single right check. The derived page hands over its list through SetButtons, and the erase and
 * colour handlers share one white brush so that statics blend into the page.
 */
#include "operator_panel/config_system/pages/config_board_page.h"

#include "operator_panel/monitor/page_key_filter.h"
#include "operator_panel/shell/session_state.h"
#include "platform/ui/draw/dc.h"

namespace {
// The ids of the pages' pictures and labels.
constexpr UINT kFirstButtonId = 1000;
// High enough for the Advanced page's peak-settings pair, 6025 and 6026.
constexpr UINT kLastButtonId = 6999;
} // namespace

BEGIN_MESSAGE_MAP(CConfigBoardPage, CTabPage)
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR()
ON_CONTROL_RANGE(STN_CLICKED, kFirstButtonId, kLastButtonId, OnButtonClicked)
END_MESSAGE_MAP()

CConfigBoardPage::CConfigBoardPage(UINT templateId, DWORD right, UINT verb, CWnd* parent)
    : CTabPage(templateId, parent), m_right(right), m_verb(verb) {}

BOOL CConfigBoardPage::PreTranslateMessage(MSG* msg) {
    // TRUE marks the key as handled, so the dialog never turns it into OK or Cancel.
    return IsPageEndingKey(msg) ? TRUE : CTabPage::PreTranslateMessage(msg);
}

BOOL CConfigBoardPage::OnEraseBkgnd(CDC* dc) {
    CRect client;
    GetClientRect(&client);
    dc->FillRect(&client, &m_brBackground);
    return TRUE;
}

HBRUSH CConfigBoardPage::OnCtlColor(CDC* dc, CWnd* window, UINT kind) {
    CTabPage::OnCtlColor(dc, window, kind);
    if (kind == CTLCOLOR_STATIC) {
        dc->SetTextColor(RGB(0, 0, 0));
        dc->SetBkMode(TRANSPARENT);
    }
    return m_brBackground;
}

void CConfigBoardPage::OnButtonClicked(UINT id) {
    // An id outside the list ends the loop with no right check, so a plain label in the range does
    // nothing when clicked.
    for (const Button& button : m_buttons) {
        if (button.picture != id && button.label != id) {
            continue;
        }
        if (CheckUserRight(m_right, TRUE, m_verb)) {
            button.open();
        }
        return;
    }
}
