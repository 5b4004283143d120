/*
 * Creates a page from its own template, records its life line updates through stand_in::Record,
 * and chooses a template by oxidation mode.
 */
#include "operator_panel/widgets/tabs/tab_page.h"

#include "operator_panel/shell/session_state.h"
#include "operator_panel/widgets/stand_in_calls.h"
#include "shared_types/records/enums.h"

BOOL CTabPage::CreatePage(CWnd* parent) {
    return Create(m_templateId, parent);
}

void CTabPage::OnLifeLineUpdate(WPARAM wParam, LPARAM lParam) {
    RecordCall("OnLifeLineUpdate " + std::to_string(wParam) + " " + std::to_string(lParam));
}

void CTabPage::RecordCall(const std::string& what) const {
    stand_in::Record(m_className + "::" + what);
}

UINT TemplateByMode(UINT wet, UINT combustion, UINT solids) {
    // Any mode other than combustion or solids gets the wet template.
    switch (GetDeviceOxidationMode()) {
    case OXIDATION_MODE_COMBUSTION:
        return combustion;
    case OXIDATION_MODE_SOLIDS:
        return solids;
    default:
        return wet;
    }
}
