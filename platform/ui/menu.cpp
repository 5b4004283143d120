/*
 * Keeps menu entries in the order they were added and finds them by position or command id; a
 * window's system menu is created when first asked for.
 */
#include "platform/ui/menu.h"

#include "platform/ui/wnd.h"

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, LPCTSTR text) {
    const bool separator = (flags & MF_SEPARATOR) != 0;
    if (!separator && text == nullptr) {
        return FALSE;
    }
    m_items.push_back({separator ? 0 : static_cast<UINT>(id), separator ? CString() : CString(text)});
    return TRUE;
}

int CMenu::GetMenuItemCount() const {
    return static_cast<int>(m_items.size());
}

UINT CMenu::GetMenuItemID(int position) const {
    return position >= 0 && position < GetMenuItemCount() ? m_items[static_cast<std::size_t>(position)].id
                                                          : 0xFFFFFFFFu;
}

int CMenu::GetMenuString(UINT item, CString& text, UINT flags) const {
    text.Empty();
    for (std::size_t n = 0; n < m_items.size(); ++n) {
        // Separators carry id 0, so a search by command id 0 finds nothing; by position a
        // separator is found, with an empty text.
        const bool found = (flags & MF_BYPOSITION) != 0 ? n == item : m_items[n].id == item && item != 0;
        if (found) {
            text = m_items[n].text;
            break;
        }
    }
    return text.GetLength();
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const {
    // Reverting gives back the menu as the window had it: without entries.
    if (revert || (m_style & WS_SYSMENU) == 0) {
        // This destroys the menu, so pointers from earlier calls become invalid.
        m_systemMenu.reset();
        return nullptr;
    }
    // Later calls get the same menu, with the entries the program has added.
    if (!m_systemMenu) {
        m_systemMenu = std::make_unique<CMenu>();
    }
    return m_systemMenu.get();
}
