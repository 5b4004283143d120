#pragma once

// Menus as a program builds them. The device's screen shows no window menus:
// a window's system menu (CWnd::GetSystemMenu) is kept for the program with
// the entries it adds, as its icons are.
#include "platform/core/cstring.h"
#include "platform/ui/handles.h"

#include <vector>

inline constexpr UINT MF_STRING = 0x00000000;
inline constexpr UINT MF_BYCOMMAND = 0x00000000;
inline constexpr UINT MF_BYPOSITION = 0x00000400;
inline constexpr UINT MF_SEPARATOR = 0x00000800;

class CMenu {
public:
    // Adds an entry at the end: a separator (MF_SEPARATOR, no id or text) or
    // a text with its command id.
    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCTSTR text = nullptr);
    int GetMenuItemCount() const;
    // The command id of the entry at a position: 0 for a separator,
    // 0xFFFFFFFF for no entry.
    UINT GetMenuItemID(int position) const;
    // The text of an entry found by position (MF_BYPOSITION) or by command id
    // (MF_BYCOMMAND) and its length; 0 and an empty text for none.
    int GetMenuString(UINT item, CString& text, UINT flags) const;

private:
    struct Item {
        UINT id = 0;
        CString text;
    };
    std::vector<Item> m_items;
};
