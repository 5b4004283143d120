#pragma once

// The diagnostic tests menu: the self test, and the leak test whose button
// the templates keep hidden.
#include "operator_panel/shell/grey_dialog.h"

class CMaintDiagTestsDlg : public CGreyDialog {
public:
    static constexpr UINT kTemplate = 334;
    explicit CMaintDiagTestsDlg(UINT templateId = kTemplate, CWnd* parent = nullptr)
        : CGreyDialog(templateId, parent) {}

    void OnLeakTest();
    void OnSelfTest();

protected:
    DECLARE_MESSAGE_MAP()
};
