#pragma once

// A page of the main window (stand-in): a modeless child dialog on its own
// template that records its life-line updates. Each page's own class keeps
// the name, template and calls of the page it stands in for.
#include <string>

#include "platform/ui/dialog.h"

class CTabPage : public CDialog {
public:
    CTabPage(const char* className, UINT templateId) : CDialog(templateId), m_className(className) {}
    UINT GetTemplateId() const { return m_templateId; }
    // Modeless creation on the parent, from the page's own template.
    BOOL CreatePage(CWnd* parent);
    void OnLifeLineUpdate(WPARAM wParam, LPARAM lParam);

protected:
    // Records "Class::what".
    void RecordCall(const std::string& what) const;
    // Enter and Escape do not close a page.
    void OnOK() override {}
    void OnCancel() override {}

private:
    std::string m_className;
};

// The page's template of the oxidation mode: wet chemistry, combustion, solids.
UINT TemplateByMode(UINT wet, UINT combustion, UINT solids);
