/*
 * Lays an automatic check box over a group frame's caption and moves the caption's text into it.
 * The box is the frame's sibling, so its clicks reach the parent directly. Until CreateCheckBox
 * succeeds, the state reads as 0 or disabled and the setters do nothing.
 */
#include "operator_panel/widgets/groups/check_group_box.h"

#include "platform/ui/styles.h"

namespace {

// The caption's height in dialog-font pixels, and its indent in the frame.
constexpr int kCaptionHeight = 14;
constexpr int kCaptionIndent = 6;

} // namespace

BOOL CCheckGroupBox::CreateCheckBox(UINT controlId) {
    CWnd* parent = GetParent();
    if (parent == nullptr || HasCheckBox()) {
        return FALSE;
    }
    CRect frame;
    GetWindowRect(&frame);
    parent->ScreenToClient(&frame);
    CString caption;
    GetWindowText(caption);
    // A frame from x 10 to 110 with its top at 20 gives a box from 16 to 104 and from 20 to 34.
    const CRect box(frame.left + kCaptionIndent, frame.top, frame.right - kCaptionIndent,
                    frame.top + kCaptionHeight);
    if (!m_check.Create(u"BUTTON", caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, box, parent,
                        controlId)) {
        return FALSE;
    }
    // The frame's own caption would show beside the box's.
    SetWindowText(CString());
    return TRUE;
}

int CCheckGroupBox::GetCheck() const {
    return HasCheckBox() ? m_check.GetCheck() : 0;
}

void CCheckGroupBox::SetCheck(int check) {
    if (HasCheckBox()) {
        m_check.SetCheck(check);
    }
}

void CCheckGroupBox::EnableCheck(BOOL enable) {
    if (HasCheckBox()) {
        m_check.EnableWindow(enable);
    }
}

BOOL CCheckGroupBox::IsCheckEnabled() const {
    return HasCheckBox() && m_check.IsWindowEnabled();
}
