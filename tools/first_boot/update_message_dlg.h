#pragma once

// The update's message dialog (template 131): a text and, by mode, OK alone
// (0), OK and Cancel (1) or no button (2). With `poll` it ends as a cancel
// at the first 500 ms tick that finds no USB stick mounted.
#include "platform/ui/dialog.h"

class CUpdateMessageDlg : public CDialog {
public:
    static constexpr UINT IDD = 131;
    static constexpr UINT kPollTimer = 5;
    static constexpr UINT kPollMs = 500;

    CUpdateMessageDlg();

    int m_mode = 0;
    CString m_caption;
    CString m_message;
    bool m_poll = true;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR id);

    DECLARE_MESSAGE_MAP()
};
