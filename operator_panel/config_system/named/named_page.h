#pragma once

// A page of the named configuration dialog: a child of its tab control on
// the panel's grey that edits the dialog's record in place. Enter and Escape
// pressed in a page's fields never end the dialog.
#include "operator_panel/monitor/page_key_filter.h"
#include "shared_types/records/named_config.h"

class CNamedConfigPage : public CGreyPage {
public:
    CNamedConfigPage(UINT templateId, TOCConfigStruct* config, CWnd* parent)
        : CGreyPage(templateId, parent), m_pConfig(config) {}
    using CGreyPage::Create;
    BOOL Create(CWnd* tabs) { return CGreyPage::Create(m_templateId, tabs); }

protected:
    void OnOK() override {}
    void OnCancel() override {}
    // Appends one failed check's line: the separator, the indent, the reason.
    static void AppendReason(CString& reasons, const CString& reason);

    TOCConfigStruct* m_pConfig;
};
