/*
 * Singles out the key-downs that the page filter swallows; a null message or a key-up gives FALSE.
 */
#include "operator_panel/monitor/page_key_filter.h"

#include "platform/ui/messages.h"

BOOL IsPageEndingKey(const MSG* msg) {
    return msg != nullptr && msg->message == WM_KEYDOWN &&
                   (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE)
               ? TRUE
               : FALSE;
}
