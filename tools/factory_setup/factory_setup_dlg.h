#pragma once

// FactorySetup's dialog (template 102, "Configure Instrument"): the operator
// types the instrument identifier and sets it, or cancels.
#include "platform/ui/dialog.h"

class CFactorySetupDlg : public CDialog {
public:
    static constexpr UINT IDD = 102;
    static constexpr int kEditId = 1000;
    static constexpr int kSetId = 1001;
    static constexpr int kCancelId = 1002;

    CFactorySetupDlg();

    BOOL OnInitDialog() override;
    void OnSetInstrumentID();
    void OnCancel() override;

    DECLARE_MESSAGE_MAP()
};
