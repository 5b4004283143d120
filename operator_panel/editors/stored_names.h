#pragma once

// The names of the methods or sequences the device keeps, for the editors'
// open and delete lists.
#include "platform/ui/controls.h"

// Asks the device for the names (a "LOCALDB" key command) behind the busy
// window showing busyTextId and fills the list with them. A failure is told
// as 1588 naming the list (listNameId) with the device's reason; then -1.
int LoadStoredNames(LPCTSTR command, UINT busyTextId, UINT listNameId, UINT boxFlags, CListBox& list);
