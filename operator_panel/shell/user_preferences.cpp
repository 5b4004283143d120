/*
 * Fetches the device's preferences in one request and sets the display's volume and concentration
 * units from them, or falls back to a fixed pair after showing the error.
 */
#include "operator_panel/shell/user_preferences.h"

#include "operator_panel/shell/busy_dialog.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/ui_communication.h"
#include "operator_panel/widgets/units/display_units.h"
#include "platform/ui/message_box.h"
#include "shared_types/records/system_settings.h"

int LoadUserPreferences() {
    ShowBusyDialog(panel_text::kRetrievingPreferences, FALSE);
    CTOCCnfgPreferences preferences;
    int result = 0;
    CString error, out1, out2, out3, out4, out5;
    const int sent = CUICommunication::SendRequest(_T("CORE"), _T("GetPreferencesCnfg"), 0, CString(),
                                                   CString(), CString(), CString(), CString(), nullptr,
                                                   &preferences, result, error, out1, out2, out3, out4, out5);
    // Hidden before the outcome is judged, so the busy window is gone when the message box opens.
    HideBusyDialog();
    // `sent` tells whether an answer was read, `result` how the command itself went; both must be
    // 0.
    if (sent != 0 || result != 0) {
        CString text;
        text.Format(panel_text::Text(panel_text::kPreferencesUnavailable).GetString(), error);
        AfxMessageBox(text, MB_ICONSTOP | MB_TOPMOST);
        SetDisplayUnits(FALSE, FALSE);
        return -1;
    }
    SetDisplayUnits(preferences.volUnit != 0, preferences.concUnit != 0);
    return 0;
}
