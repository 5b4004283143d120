#pragma once

// The editor pages of the main window's Editor tabs (stand-ins): the method
// editor (template 327, 326 or 328 for oxidation mode 1, 2 or 3), the
// sequence editor (297) and the sample IDs (203).
#include "operator_panel/widgets/stand_in_page.h"

class CEditorMethodDlg : public CStandInPage {
public:
    CEditorMethodDlg() : CStandInPage("CEditorMethodDlg", TemplateByMode(327, 326, 328)) {}
    BOOL IsModified() const { return m_modified; }
    void SetModified(BOOL modified) { m_modified = modified; }

private:
    BOOL m_modified = FALSE;
};

class CEditorSequencePage : public CStandInPage {
public:
    CEditorSequencePage() : CStandInPage("CEditorSequencePage", 297) {}
};

class CEditorSampleIDPage : public CStandInPage {
public:
    CEditorSampleIDPage() : CStandInPage("CEditorSampleIDPage", 203) {}
};
