#pragma once

// The Security & Audit page of the main window: pictures with labels that
// open the security dialogs, each behind its right.
#include "operator_panel/shell/grey_dialog.h"

class CSecurityAuditPage : public CGreyDialog {
public:
    static constexpr UINT IDD = 291;
    CSecurityAuditPage() : CGreyDialog(IDD) {}
    // Modeless creation on the main window.
    BOOL CreatePage(CWnd* parent) { return Create(IDD, parent); }

protected:
    // Enter and Escape do not close a page.
    void OnOK() override {}
    void OnCancel() override {}
    void OnLocalUserSettings();
    void OnLocalAuditSettings();
    void OnLocalAuditLog();
    DECLARE_MESSAGE_MAP()
};
