#pragma once

// The method list that the sample dialogs ask of the device, with the busy
// text while it comes and the error box when it does not.
#include "platform/core/cstring.h"

class CTOCMethodKeyInfoHeader;

namespace sample_dialogs {

// Empties `methods` and fills it with the answer of the "LOCALDB" command;
// 0, or -1 after the error box.
int LoadMethodList(LPCTSTR command, CTOCMethodKeyInfoHeader& methods);

// The "Unable to retrieve %s" box of the named thing, with the reason on a
// line of its own.
void ShowRetrieveFailure(UINT thingId, const CString& error);

} // namespace sample_dialogs
