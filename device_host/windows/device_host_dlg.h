#pragma once

// The main dialog: the instrument identifier, the oxidation mode and a
// "Shutdown" button while the device runs. Every way it ends leads to the
// device's shut-down. Made and run on the main thread, which is the GUI
// thread once the device's windows are open.
#include <functional>

#include "platform/os/message_queue.h"
#include "platform/ui/dialog.h"

class CDeviceHostDlg : public CDialog {
public:
    static constexpr UINT IDD = 102;

    CDeviceHostDlg() : CDialog(IDD) {}

    // Runs the dialog modally. Messages posted to the main thread meanwhile
    // (main_dialog.h) reach the dialog when they are its own; the others go
    // to `others`. The dialog's result: 1 from "Shutdown" or a shut-down
    // request, 2 from the Cancel key.
    INT_PTR Run(const std::function<void(const platform::Message&)>& others);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;

    // 0x404: lParam a CString the sender allocated and gave up.
    LRESULT OnWriteDebugText(WPARAM wParam, LPARAM lParam);
    // 0x405: the instrument identifier was changed.
    LRESULT OnUpdateInstrumentID(WPARAM wParam, LPARAM lParam);

protected:
    DECLARE_MESSAGE_MAP()

private:
    void OnThreadMessage(const platform::Message& message,
                         const std::function<void(const platform::Message&)>& others);

    CString m_strInstrumentId;
    CString m_strOxidationMode;
};
