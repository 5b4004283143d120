#pragma once

// The editor pages of the main window's Editor tabs: the method editor, the
// sequence editor and the sample IDs.
#include "operator_panel/editors/method/method_editor_dlg.h"
#include "operator_panel/editors/sequence/sample_id_page.h"
#include "operator_panel/editors/sequence/sequence_page.h"
