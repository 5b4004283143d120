#pragma once

// The dialogs that the sequence editor opens for its row buttons and that
// are built with other screens: adding or inserting samples, and importing
// them from a LIMS file. The program sets each at its start
// (sample_dialogs.h); a dialog not set counts as cancelled, so the grid stays
// as it was.
#include <functional>
#include <vector>

#include "platform/ui/handles.h"
#include "platform/ui/messages.h"
#include "shared_types/records/sequence.h"

namespace sequence_dialogs {

// What the add/insert dialog gave.
struct AddInsertChoice {
    INT_PTR result = IDCANCEL;
    // On IDOK at least one sample, masses in grams (-1.0: none).
    std::vector<CTOCSequenceRow> samples;
    BOOL append = TRUE;          // "Append to end of lists"
    BOOL massEntered = FALSE;    // the sample mass edit was changed
    BOOL solidsStandard = FALSE; // a solids method's standard
};
// `templateId` 130 (wet chemistry, combustion) or 342 (solids);
// `insertAllowed` when a grid row is selected.
using AddInsertDialog = std::function<AddInsertChoice(UINT templateId, BOOL insertAllowed)>;

// What the import dialog gave, and the rows of the file it chose.
struct ImportChoice {
    INT_PTR result = IDCANCEL;
    CString fileName;   // empty: none chosen
    BOOL append = TRUE; // "Append to end of list"
    // When a file was chosen: 0 with its rows, else non-zero with the reason.
    int readResult = -1;
    std::vector<CTOCSequenceRow> rows;
    CString error;
};
// `insertPosition` the first selected grid row, or -1.
using ImportDialog = std::function<ImportChoice(int insertPosition)>;

void SetAddInsertDialog(AddInsertDialog dialog);
void SetImportDialog(ImportDialog dialog);

AddInsertChoice RunAddInsertDialog(UINT templateId, BOOL insertAllowed);
ImportChoice RunImportDialog(int insertPosition);

} // namespace sequence_dialogs
