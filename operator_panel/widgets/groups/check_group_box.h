#pragma once

// A group frame whose caption becomes a check box: the box sits over the
// caption and tells the frame's parent of its clicks under its own id, so
// that a whole group of settings is switched on and off by its title.
#include "platform/ui/controls.h"

class CCheckGroupBox : public CButton {
public:
    // Puts the check box, with the frame's caption, over the caption.
    BOOL CreateCheckBox(UINT controlId);
    BOOL HasCheckBox() const { return m_check.GetSafeHwnd() != nullptr; }
    int GetCheck() const;
    void SetCheck(int check);
    void EnableCheck(BOOL enable);
    BOOL IsCheckEnabled() const;

private:
    CButton m_check;
};
