#pragma once

// A page of a tab control: a modeless child dialog on its own template,
// created on the tab control, that Enter and Escape never end.
#include "platform/ui/dialog.h"

class CTabPage : public CDialog {
public:
    explicit CTabPage(UINT templateId, CWnd* parent = nullptr) : CDialog(templateId, parent) {}
    UINT GetTemplateId() const { return m_templateId; }
    // Modeless creation on the parent, from the page's own template.
    BOOL CreatePage(CWnd* parent) { return Create(m_templateId, parent); }

protected:
    void OnOK() override {}
    void OnCancel() override {}
};
