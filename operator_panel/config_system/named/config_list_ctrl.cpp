/*
 * Reads the names of the stored configurations from the device and shows them as icons. A reload
 * rebuilds the entries first and then the items from them. A selected item is led back to its
 * entry by its label, so filling and looking up must use the same label text.
 */
#include "operator_panel/config_system/named/config_list_ctrl.h"

#include "operator_panel/config_system/named/active_sequence_guard.h"
#include "operator_panel/shell/panel_texts.h"
#include "operator_panel/shell/session_state.h"
#include "platform/core/array.h"
#include "platform/ui/message_box.h"
#include "shared_types/protocol/data_type.h"

namespace {

constexpr UINT kInactiveIcon = 160;
constexpr UINT kActiveIcon = 161;
constexpr int kIconSize = 32;
constexpr UINT kActiveMark = 2042;
constexpr UINT kLoadingList = 2040;
constexpr UINT kListFailed = 2041;

} // namespace

CString CConfigListCtrl::DisplayText(const ConfigListEntry& entry) {
    return entry.m_bActive ? entry.m_strName + panel_text::Text(kActiveMark) : entry.m_strName;
}

int CConfigListCtrl::RefreshList() {
    // Cleared before the request, so pointers from GetSelectedEntry end here; after a failed read
    // the old items match no entry.
    m_entries.clear();
    if (!m_images.IsCreated()) {
        m_images.Create(kIconSize, kIconSize, ILC_COLOR, 1, 1);
        // The order sets the image indexes that FillItems uses: 0 for inactive, 1 for active.
        for (UINT icon : {kInactiveIcon, kActiveIcon}) {
            CBitmap picture;
            picture.LoadBitmap(icon);
            m_images.Add(&picture, CLR_NONE);
        }
        SetImageList(&m_images, LVSIL_NORMAL);
    }
    CStringArray names;
    DeviceRequest request;
    request.service = _T("LOCALDB");
    request.command = _T("FindAllConfigKeys");
    request.payloadOut = &names;
    const DeviceAnswer answer = SendBehindBusy(kLoadingList, request);
    if (named_config::Failed(answer)) {
        AfxMessageBox(FormatText(kListFailed, ReasonLine(answer.error)), MB_ICONSTOP);
        return -1;
    }
    const CString active = GetGlobalStatus().GetActvCnfgNm();
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
        AddEntry(names[i], names[i].CompareNoCase(active) == 0 ? TRUE : FALSE);
    FillItems();
    return 0;
}

void CConfigListCtrl::AddEntry(const CString& name, BOOL active) {
    m_entries.push_back(ConfigListEntry{name, active});
}

void CConfigListCtrl::FillItems() {
    DeleteAllItems();
    for (const ConfigListEntry& entry : m_entries)
        InsertItem(GetItemCount(), DisplayText(entry), entry.m_bActive ? 1 : 0);
}

const ConfigListEntry* CConfigListCtrl::GetSelectedEntry() const {
    const int selected = GetNextItem(-1, LVNI_SELECTED);
    if (selected < 0)
        return nullptr;
    // Matched by label and not by position, since items can outlast their entries after a failed
    // reload. The pointer returned holds only until the next RefreshList.
    const CString text = GetItemText(selected, 0);
    for (const ConfigListEntry& entry : m_entries)
        if (DisplayText(entry) == text)
            return &entry;
    return nullptr;
}
