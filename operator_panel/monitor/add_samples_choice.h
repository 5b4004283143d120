#pragma once

// What the Sequence page reads of the sequence editor's add/insert samples
// dialog after the operator confirmed it. The dialog belongs to the sequence
// editor; the page reaches it through a factory, so that it runs without the
// editor and its tests give their own.
#include <functional>
#include <optional>

#include "platform/core/cstring.h"

class CWnd;

struct AddSamplesChoice {
    int sampleCount = 0;
    int incrementStart = 0;
    BOOL increment = FALSE;
    CString sampleId;
    int sampleType = 0;
    int priority = 1;
    int vial = 0;
    int replicates = 0;
    double sampleMassMg = 0.0;
    CString method;
    CString alternateMethod1;
    CString alternateMethod2;
    CString comment;
    CString customerId = _T("00000000");
};

// Runs the dialog on its template (130 or 342) in its monitor mode; the
// operator's values after OK, nothing after Cancel.
using AddSamplesDialog = std::function<std::optional<AddSamplesChoice>(UINT templateId, CWnd* parent)>;

// The dialog the page runs; until the sequence editor provides one, none
// (the command then ends as after Cancel).
void SetAddSamplesDialog(AddSamplesDialog dialog);
const AddSamplesDialog& GetAddSamplesDialog();
