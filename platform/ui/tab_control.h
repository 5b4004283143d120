#pragma once

// The tab control ("SysTabControl32"): one row of tabs over a display area,
// drawn by the layer; the window's own erase and paint handlers may draw it
// instead. A tap on a tab asks the parent TCN_SELCHANGING (a non-zero answer
// keeps the old tab), selects it and tells TCN_SELCHANGE, both as WM_NOTIFY
// that the control's own class is offered first (ON_NOTIFY_REFLECT). With
// TCS_OWNERDRAWFIXED the inside of each tab is drawn on request
// (WM_DRAWITEM, ODT_TAB; the selected one's state exactly ODS_SELECTED).
// Indices out of range give -1 or FALSE, as the original control does.
#include "platform/ui/wnd.h"

#include <string>
#include <vector>

inline constexpr UINT TCM_FIRST = 0x1300;
inline constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
inline constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
inline constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
inline constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
inline constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
inline constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
inline constexpr UINT TCM_HITTEST = TCM_FIRST + 13;
inline constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
inline constexpr UINT TCM_SETITEMSIZE = TCM_FIRST + 41;
inline constexpr UINT TCM_SETPADDING = TCM_FIRST + 43;
inline constexpr UINT TCM_GETROWCOUNT = TCM_FIRST + 44;
inline constexpr UINT TCM_GETCURFOCUS = TCM_FIRST + 47;
inline constexpr UINT TCM_SETCURFOCUS = TCM_FIRST + 48;
inline constexpr UINT TCM_SETMINTABWIDTH = TCM_FIRST + 49;
// The texts are UTF-16: the wide forms.
inline constexpr UINT TCM_GETITEM = TCM_FIRST + 60;
inline constexpr UINT TCM_SETITEM = TCM_FIRST + 61;
inline constexpr UINT TCM_INSERTITEM = TCM_FIRST + 62;

inline constexpr UINT TCN_FIRST = static_cast<UINT>(-550);
inline constexpr UINT TCN_SELCHANGE = TCN_FIRST - 1;
inline constexpr UINT TCN_SELCHANGING = TCN_FIRST - 2;

// TCITEM's mask.
inline constexpr UINT TCIF_TEXT = 0x0001;
inline constexpr UINT TCIF_IMAGE = 0x0002;
inline constexpr UINT TCIF_PARAM = 0x0008;
inline constexpr UINT TCIF_STATE = 0x0010;

struct TCITEM {
    UINT mask = 0;
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    LPTSTR pszText = nullptr; // in: the text; out: room for cchTextMax units
    int cchTextMax = 0;
    int iImage = -1;
    LPARAM lParam = 0;
};

inline constexpr UINT TCHT_NOWHERE = 0x0001;
inline constexpr UINT TCHT_ONITEMLABEL = 0x0004;

struct TCHITTESTINFO {
    POINT pt;
    UINT flags = 0;
};

class CTabCtrl : public CWnd {
public:
    using CWnd::Create;
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

    int GetItemCount() const;
    BOOL GetItem(int item, TCITEM* info) const;
    BOOL SetItem(int item, TCITEM* info);
    // The index the tab took (a place past the end appends), or -1.
    LONG InsertItem(int item, TCITEM* info);
    LONG InsertItem(int item, LPCTSTR text);
    LONG InsertItem(UINT mask, int item, LPCTSTR text, int image, LPARAM lParam);
    BOOL DeleteItem(int item);
    BOOL DeleteAllItems();
    // The tab's rectangle in the control's client coordinates.
    BOOL GetItemRect(int item, LPRECT rect) const;
    // Selection by the program tells nothing; the previous one back, or -1.
    int GetCurSel() const;
    int SetCurSel(int item);
    int GetCurFocus() const;
    // Focus and selection move together here, told as a tap tells them.
    void SetCurFocus(int item);
    // Every tab's height, and the width of each with TCS_FIXEDWIDTH or
    // TCS_OWNERDRAWFIXED; the previous size back.
    CSize SetItemSize(CSize size);
    void SetPadding(CSize size);
    int SetMinTabWidth(int cx);
    // A window rectangle to its display area (FALSE) or back (TRUE).
    void AdjustRect(BOOL larger, LPRECT rect);
    int HitTest(TCHITTESTINFO* info) const;
    int GetRowCount() const;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Tab {
        std::u16string text;
        int image = -1;
        LPARAM param = 0;
        DWORD state = 0;
    };
    // The tabs' rectangles, left to right; measured again after a change.
    const std::vector<CRect>& TabRects() const;
    int TabAt(POINT point) const;
    // Asks, selects and tells, as a tap does; false when the parent refused.
    bool ChooseByUser(int item);
    LRESULT Notify(UINT code);
    void Paint();
    BOOL StoreItem(int item, const TCITEM& info);

    std::vector<Tab> m_tabs;
    int m_selected = -1;
    CSize m_itemSize{0, 0};
    CSize m_padding{6, 3};
    int m_minWidth = -1;
    mutable std::vector<CRect> m_rects;
    mutable bool m_measured = false;
    mutable DWORD m_measuredStyle = 0;
};
