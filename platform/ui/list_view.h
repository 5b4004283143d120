#pragma once

// The list view ("SysListView32") in its icon view: each item a picture of
// the normal image list above its label (a line feed in the label breaks
// it), one item selected at a time. A change of an item's selection, by a
// tap or by the program, tells the parent LVN_ITEMCHANGED; a double tap
// tells NM_DBLCLK; both as WM_NOTIFY. Items keep no other columns.
#include "platform/ui/draw/image_list.h"
#include "platform/ui/message_map.h"
#include "platform/ui/styles.h"
#include "platform/ui/wnd.h"

inline constexpr UINT NM_FIRST = 0;
inline constexpr UINT NM_CLICK = NM_FIRST - 2;
inline constexpr UINT NM_DBLCLK = NM_FIRST - 3;
inline constexpr UINT LVN_FIRST = static_cast<UINT>(-100);
inline constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;

inline constexpr int LVSIL_NORMAL = 0;
inline constexpr UINT LVIS_FOCUSED = 0x0001;
inline constexpr UINT LVIS_SELECTED = 0x0002;
inline constexpr UINT LVIF_STATE = 0x0008;
inline constexpr int LVNI_ALL = 0x0000;
inline constexpr int LVNI_SELECTED = 0x0002;

struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    UINT uNewState = 0;
    UINT uOldState = 0;
    UINT uChanged = 0;
    POINT ptAction{0, 0};
    LPARAM lParam = 0;
};

class CListCtrl : public CWnd {
public:
    // The list keeps the pointer; the images are drawn as they are when an
    // item is inserted. The previous list, or null.
    CImageList* SetImageList(CImageList* images, int kind);
    int InsertItem(int index, LPCTSTR text, int image);
    BOOL DeleteAllItems();
    int GetItemCount() const;
    CString GetItemText(int index, int subItem) const;
    // The next item after `start` (-1: from the first) with the state; -1 for none.
    int GetNextItem(int start, int flags) const;
    BOOL SetItemState(int index, UINT state, UINT mask);
    UINT GetItemState(int index, UINT mask) const;

protected:
    QWidget* MakeWidget(QWidget* parent) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    LRESULT Notify(NMLISTVIEW& change);
    void TellSelection(int index, bool selected);

    CImageList* m_images = nullptr;
    int m_selected = -1;
};
