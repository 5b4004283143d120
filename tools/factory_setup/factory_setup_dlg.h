#pragma once

// FactorySetup's dialog (template 102, "Configure Instrument"): the operator
// types the instrument identifier and sets it, or cancels.
#include "operator_panel/widgets/edits/edits.h"
#include "operator_panel/widgets/keypad/keypad.h"
#include "platform/ui/dialog.h"

#include <memory>

class CFactorySetupDlg : public CDialog {
public:
    static constexpr UINT IDD = 102;
    static constexpr int kEditId = 1000;
    static constexpr int kSetId = 1001;
    static constexpr int kCancelId = 1002;
    // The system menu's entry, which has no handler of its own, and the icon.
    static constexpr UINT kAboutCommand = 16;
    static constexpr const char* kAboutEntry = "&About FactorySetup...";
    static constexpr UINT kIconId = 128;
    // The folder of the program's pictures beside it.
    static constexpr const char* kPictureFolder = "factory_setup_pictures";

    CFactorySetupDlg();
    ~CFactorySetupDlg() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnSetInstrumentID();
    void OnCancel() override;

protected:
    // Closes and deletes the program's keypad, when there is one.
    void CloseKeypad();

    CTextEdit m_edit;
    std::unique_ptr<CKeyPadDlg> m_keypad;

    DECLARE_MESSAGE_MAP()
};
