/*
 * Puts up the update's message box and asks for the reboot; DoModal returns only when the box is
 * closed, so after a failure the reboot waits for the user.
 */
#include "tools/first_boot/update_operations.h"

#include "platform/os/power.h"
#include "tools/first_boot/update_app.h"
#include "tools/first_boot/update_message_dlg.h"

void RebootDevice() {
    platform::Reboot();
}

void ShowUpdateMessage(const CString& message) {
    CUpdateMessageDlg dialog;
    dialog.m_mode = 0;
    dialog.m_caption = CUpdateApp::Caption();
    dialog.m_message = message;
    dialog.m_poll = false;
    dialog.DoModal();
}

void ShowUpdateFailedAndReboot() {
    ShowUpdateMessage(CString(kUpdateFailed));
    RebootDevice();
}
