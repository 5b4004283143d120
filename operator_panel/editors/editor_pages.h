#pragma once

// The editor pages of the main window's Editor tabs: the method editor, and
// the stand-ins of the sequence editor (297) and the sample IDs (203).
#include "operator_panel/editors/method/method_editor_dlg.h"
#include "operator_panel/widgets/stand_in_page.h"

class CEditorSequencePage : public CStandInPage {
public:
    CEditorSequencePage() : CStandInPage("CEditorSequencePage", 297) {}
};

class CEditorSampleIDPage : public CStandInPage {
public:
    CEditorSampleIDPage() : CStandInPage("CEditorSampleIDPage", 203) {}
};
