/*
 * Gives each of the panel's shared message numbers its value by registering the message's name.
 */
#include "operator_panel/shell/registered_messages.h"

#include "platform/ui/registered_message.h"

UINT UWM_LIFELINEPACKETRECEIVED = 0;
UINT UWM_LIFELINESOCKEDCLOSED = 0;
UINT SHOW_HELP = 0;
UINT LOGOUT_USER = 0;

void RegisterPanelMessages() {
    const struct {
        UINT* number;
        const char16_t* name;
    } names[] = {{&UWM_LIFELINEPACKETRECEIVED, u"UWM_LIFELINEPACKETRECEIVED"},
                 {&UWM_LIFELINESOCKEDCLOSED, u"UWM_LIFELINESOCKEDCLOSED"},
                 {&SHOW_HELP, u"SHOW_HELP"},
                 {&LOGOUT_USER, u"LOGOUT_USER"}};
    for (const auto& entry : names) {
        // A number already set is kept, so repeated calls are harmless; a failed registration
        // leaves 0 and is tried again.
        if (*entry.number == 0) {
            *entry.number = RegisterWindowMessage(entry.name);
        }
    }
}
