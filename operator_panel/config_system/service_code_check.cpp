/*
 * Runs the hash check under the busy window and reduces its verdict to one CodeCheck, where a
 * lockout outranks the accepted flag.
 */
#include "operator_panel/config_system/service_code_check.h"

#include "operator_panel/shell/busy_dialog.h"
#include "platform/ui/gui_thread.h"

CodeCheck CheckServiceCode(service_codes::Code code, const CString& typed, int& lockedOutSeconds) {
    ShowBusyDialogDefault();
    service_codes::Verdict verdict;
    platform::ui::RunBlocking([&] { verdict = service_codes::Check(code, typed); });
    HideBusyDialog();
    // Rounds up: 1 ms left gives 1 second, 30000 ms gives 30, and 0 stays 0.
    lockedOutSeconds = static_cast<int>((verdict.lockedOutMs + 999) / 1000);
    if (verdict.lockedOutMs != 0) {
        return CodeCheck::LockedOut;
    }
    return verdict.accepted ? CodeCheck::Accepted : CodeCheck::Wrong;
}
