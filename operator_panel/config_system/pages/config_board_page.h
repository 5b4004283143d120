#pragma once

// A Config tab page that is a board of picture buttons: each button is a
// picture and a label below it, a click on either runs the button's handler
// once the user holds the page's right. The page is white, its statics are
// drawn on a transparent background, and Enter and Escape never close it.
#include <functional>
#include <vector>

#include "operator_panel/widgets/tabs/tab_page.h"
#include "platform/ui/draw/gdi_object.h"

class CConfigBoardPage : public CTabPage {
protected:
    struct Button {
        UINT picture;
        UINT label;
        std::function<void()> open;
    };
    // The page's right bit and the verb string that a refusal names.
    CConfigBoardPage(UINT templateId, DWORD right, UINT verb, CWnd* parent);
    void SetButtons(std::vector<Button> buttons) { m_buttons = std::move(buttons); }

    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnEraseBkgnd(CDC* dc);
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
    void OnButtonClicked(UINT id);
    DECLARE_MESSAGE_MAP()

    CBrush m_brBackground{RGB(255, 255, 255)};

private:
    DWORD m_right;
    UINT m_verb;
    std::vector<Button> m_buttons;
};

// Runs a dialog modally and destroys it when it ends, also by an exception.
template <class Dialog, class... Arguments> void RunModal(Arguments&&... arguments) {
    Dialog dialog(std::forward<Arguments>(arguments)...);
    dialog.DoModal();
}
