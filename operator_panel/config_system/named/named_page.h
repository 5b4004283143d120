#pragma once

// A page of the named configuration dialog: a child of its tab control on
// the panel's grey that edits the dialog's record in place. Enter and Escape
// pressed in a page's fields never end the dialog.
#include <cstddef>

#include "operator_panel/monitor/page_key_filter.h"
#include "operator_panel/widgets/combo/data_combo.h"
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

// An entry of a page's list: its text and the code it stands for.
struct NamedListItem {
    UINT text;
    int data;
};

template <std::size_t N> void AddItems(CComboBox& combo, const NamedListItem (&items)[N]) {
    for (const NamedListItem& item : items)
        ComboAddItemById(combo, item.text, static_cast<DWORD>(item.data));
}

bool IsChecked(const CWnd& page, UINT id);
void EnableControl(CWnd& page, UINT id, bool enable);
