#pragma once

// The update's version dialog (template 129): the installed version and the
// stick's, a question and a footnote in a smaller font; Cancel is the
// default. The update itself does not show it. Like the message dialog it
// ends as a cancel at the first tick that finds no USB stick mounted.
#include "platform/ui/dialog.h"
#include "platform/ui/draw/gdi_object.h"

class CUpdateVersionDlg : public CDialog {
public:
    static constexpr UINT IDD = 129;
    static constexpr UINT kPollTimer = 5;
    static constexpr UINT kPollMs = 250;

    CUpdateVersionDlg();

    CString m_caption;
    CString m_currentVersion;
    CString m_stickVersion;
    CString m_footnote;

    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id);

    // The footnote's font, one for every version dialog.
    static CFont& FootnoteFont();

    DECLARE_MESSAGE_MAP()
};
