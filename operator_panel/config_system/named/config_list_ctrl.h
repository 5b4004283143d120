#pragma once

// The named configurations as icons: each entry's name, the active one
// marked by its own icon and a second line. The entries are the device's
// list in its order; the active mark follows the life line's active name,
// whatever its letter case.
#include <vector>

#include "platform/ui/draw/image_list.h"
#include "platform/ui/list_view.h"

struct ConfigListEntry {
    CString m_strName;
    BOOL m_bActive = FALSE;
};

class CConfigListCtrl : public CListCtrl {
public:
    // 0, or -1 when the device's list could not be read (told, the items
    // left on screen while no entry is kept).
    int RefreshList();
    // The entry of the first selected item, or null.
    const ConfigListEntry* GetSelectedEntry() const;
    void FillItems();
    void AddEntry(const CString& name, BOOL active);

    // The label an entry shows.
    static CString DisplayText(const ConfigListEntry& entry);

private:
    CImageList m_images;
    std::vector<ConfigListEntry> m_entries;
};
