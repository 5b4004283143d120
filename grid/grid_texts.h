#pragma once

// The module's own texts and dialog templates (strings.txt, dialogs.txt),
// compiled into it; found here without the process-wide look-ups, whose ids
// belong to the programs.
#include "platform/core/cstring.h"
#include "platform/ui/dialog_template.h"

// The text of that id; empty when there is none.
CString GridText(UINT id);
// The module's dialog of that id, or null.
const DialogTemplate* GridDialog(UINT id);
