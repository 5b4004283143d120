/*
 * Keeps a row of tabs and answers the tab control messages for them. The public methods are thin
 * wrappers that send a TCM_ message to the control itself, and DefWindowProc does the work on
 * m_tabs and m_selected. Taps, arrow keys and TCM_SETCURFOCUS go through ChooseByUser, which lets
 * the parent refuse. Drawing, hit tests and AdjustRect share the rectangles cached by TabRects, so
 * a change to texts, sizes or padding must clear m_measured before the next use.
 */
#include "platform/ui/tab_control.h"

#include "platform/ui/draw/dc.h"
#include "platform/ui/draw/system_metrics.h"
#include "platform/ui/paint_dc.h"
#include "platform/ui/window_internal.h"
#include "platform/ui/window_widget.h"

#include <algorithm>

using namespace platform::ui;

namespace {

// The room above the tabs, into which the selected one rises, and the
// display area's border.
constexpr int kRise = 2;
constexpr int kBorder = 2;

// Width goes in the low word and height in the high word, 16 bits each, so only values from -32768
// to 32767 come back unchanged from UnpackSize.
LPARAM PackSize(CSize size) {
    return static_cast<LPARAM>(MAKEWPARAM(static_cast<UINT>(size.cx), static_cast<UINT>(size.cy)));
}

// The casts to SHORT restore the sign: a word of 0xFFFF gives -1, not 65535.
CSize UnpackSize(LPARAM packed) {
    return CSize(static_cast<SHORT>(LOWORD(static_cast<std::uintptr_t>(packed))),
                 static_cast<SHORT>(HIWORD(static_cast<std::uintptr_t>(packed))));
}

} // namespace

BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(u"SysTabControl32", u"", style, rect, parent, id);
}

// Returns the cached rectangles while they hold. The style is compared as well because it can
// change without any code here clearing m_measured, and it decides between fixed and text widths.
// The reference is to m_rects itself, so a later measurement rewrites what the caller holds.
const std::vector<CRect>& CTabCtrl::TabRects() const {
    if (m_measured && m_measuredStyle == GetStyle())
        return m_rects;
    // Measured in the font the control draws with.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    // A set item height wins; otherwise it follows the font. With text 16 high and the default
    // padding of 3, the height is 16 + 6 + 2 = 24, and the tabs run from y 2 to 26.
    const int height =
        m_itemSize.cy > 0 ? m_itemSize.cy : dc.GetTextExtent(CString(u"Ag")).cy + 2 * m_padding.cy + 2;
    // Without a positive item width, even the fixed-width styles fall back to the text widths.
    const bool fixed = (GetStyle() & (TCS_FIXEDWIDTH | TCS_OWNERDRAWFIXED)) != 0 && m_itemSize.cx > 0;
    std::vector<CRect>& rects = m_rects;
    rects.clear();
    int left = kBorder;
    for (const Tab& tab : m_tabs) {
        // A text 30 wide with the default padding of 6 gives 30 + 12 + 2 = 44, so the first tab
        // spans x 2 to 46 and the next starts at 46. The initial m_minWidth of -1 never wins the
        // maximum.
        const int width =
            fixed ? m_itemSize.cx
                  : std::max(m_minWidth,
                             static_cast<int>(dc.GetTextExtent(CString(tab.text)).cx) + 2 * m_padding.cx + 2);
        rects.emplace_back(left, kRise, left + width, kRise + height);
        left += width;
    }
    m_measured = true;
    m_measuredStyle = GetStyle();
    return rects;
}

// Tests the rectangles as measured, without the selected tab's enlargement. PtInRect leaves out
// the right and bottom edges, so a point on a shared edge belongs to the right-hand tab.
int CTabCtrl::TabAt(POINT point) const {
    const std::vector<CRect>& rects = TabRects();
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i].PtInRect(point))
            return static_cast<int>(i);
    return -1;
}

// The send is synchronous, so the header can live on the stack. Without a parent the result is 0,
// which ChooseByUser takes as consent.
LRESULT CTabCtrl::Notify(UINT code) {
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return 0;
    NMHDR header{m_hWnd, static_cast<UINT_PTR>(GetDlgCtrlID()), code};
    return parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()),
                               reinterpret_cast<LPARAM>(&header));
}

// Choosing the tab already selected succeeds without notifying. During TCN_SELCHANGING the parent
// still reads the old selection; m_selected is set before TCN_SELCHANGE so that it then reads the
// new one.
bool CTabCtrl::ChooseByUser(int item) {
    if (item < 0 || item >= static_cast<int>(m_tabs.size()))
        return false;
    if (item == m_selected)
        return true;
    if (Notify(TCN_SELCHANGING) != 0)
        return false;
    m_selected = item;
    Invalidate();
    Notify(TCN_SELCHANGE);
    return true;
}

// Copies only the fields named in the mask. The caller must have checked the index.
BOOL CTabCtrl::StoreItem(int item, const TCITEM& info) {
    Tab& tab = m_tabs[static_cast<std::size_t>(item)];
    if ((info.mask & TCIF_TEXT) != 0)
        tab.text = info.pszText == nullptr ? std::u16string() : std::u16string(info.pszText);
    if ((info.mask & TCIF_IMAGE) != 0)
        tab.image = info.iImage;
    if ((info.mask & TCIF_PARAM) != 0)
        tab.param = info.lParam;
    // Only bits in dwStateMask change: state 0101 with mask 0011 and new bits 0010 becomes 0110.
    if ((info.mask & TCIF_STATE) != 0)
        tab.state = (tab.state & ~info.dwStateMask) | (info.dwState & info.dwStateMask);
    m_measured = false;
    Invalidate();
    return TRUE;
}

void CTabCtrl::Paint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const int count = static_cast<int>(m_tabs.size());
    const std::vector<CRect>& rects = TabRects();
    // The display area begins where the tabs end, or just below the rise when there are none.
    const int top = count == 0 ? kRise : rects[0].bottom;
    CRect area(client.left, top, client.right, client.bottom);
    dc.DrawEdge(&area, EDGE_RAISED, BF_RECT);
    const bool ownerDrawn = (GetStyle() & TCS_OWNERDRAWFIXED) != 0;
    auto* widget = dynamic_cast<detail::WindowWidget*>(Widget());
    for (int i = 0; i < count; ++i) {
        const bool selected = i == m_selected;
        CRect tab = rects[static_cast<std::size_t>(i)];
        // The selected tab grows over its neighbours and one pixel down into the display area.
        // Filling it then wipes the area's top edge beneath it, so tab and area look joined; this
        // needs the area to be drawn first. A tab at 46..90 by 2..26 becomes 44..92 by 0..27.
        if (selected)
            tab = CRect(tab.left - kBorder, tab.top - kRise, tab.right + kBorder, tab.bottom + 1);
        dc.FillSolidRect(&tab, face);
        dc.DrawEdge(&tab, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        // Taking the extra pixel off the selected tab keeps the content's bottom level with the
        // other tabs.
        CRect inside(tab.left + kBorder, tab.top + kBorder, tab.right - kBorder,
                     tab.bottom - (selected ? 1 : 0));
        const Tab& item = m_tabs[static_cast<std::size_t>(i)];
        // When the widget is not a WindowWidget there is no client image to hand over, and the
        // text is drawn instead.
        if (ownerDrawn && widget != nullptr) {
            DRAWITEMSTRUCT request;
            request.CtlType = ODT_TAB;
            request.itemID = static_cast<UINT>(i);
            request.itemAction = ODA_DRAWENTIRE;
            request.itemState = (selected ? ODS_SELECTED : 0) | (IsWindowEnabled() ? 0 : ODS_DISABLED);
            request.rcItem = inside;
            request.itemData = static_cast<ULONG_PTR>(item.param);
            detail::DrawOwnerItem(*this, request, widget->ClientImage());
        } else {
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            dc.DrawText(CString(item.text), &inside, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
}

LRESULT CTabCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const int count = static_cast<int>(m_tabs.size());
    // A negative index passed through WPARAM turns negative again here, so inRange rejects it. For
    // messages that carry no index, both values go unused.
    const int index = static_cast<int>(static_cast<INT>(wParam));
    const bool inRange = index >= 0 && index < count;
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_LBUTTONDOWN:
        if (const int item = TabAt(PointOf(lParam)); item >= 0) {
            // TCS_FOCUSNEVER overrides TCS_FOCUSONBUTTONDOWN. The selection changes on the press,
            // not the release.
            if ((GetStyle() & TCS_FOCUSONBUTTONDOWN) != 0 && (GetStyle() & TCS_FOCUSNEVER) == 0)
                SetFocus();
            ChooseByUser(item);
        }
        return 0;
    case WM_KEYDOWN:
        // ChooseByUser rejects steps past either end, so the selection does not wrap. With nothing
        // selected (-1), right picks tab 0 and left does nothing.
        if (wParam == VK_LEFT || wParam == VK_RIGHT)
            ChooseByUser(m_selected + (wParam == VK_LEFT ? -1 : 1));
        return 0;
    case TCM_GETITEMCOUNT:
        return count;
    case TCM_INSERTITEM: {
        const auto* info = reinterpret_cast<const TCITEM*>(lParam);
        if (index < 0 || info == nullptr)
            return -1;
        // Index 9 with three tabs becomes 3, an append. The blank tab goes in first because
        // StoreItem fills an existing entry; fields outside the mask keep their defaults.
        const int at = std::min(index, count);
        m_tabs.insert(m_tabs.begin() + at, Tab{});
        StoreItem(at, *info);
        // The first tab is selected; a later one before the selection moves it.
        if (count == 0)
            m_selected = 0;
        else if (m_selected >= at)
            ++m_selected;
        return at;
    }
    case TCM_SETITEM:
        return inRange && lParam != 0 ? StoreItem(index, *reinterpret_cast<const TCITEM*>(lParam)) : FALSE;
    case TCM_GETITEM: {
        auto* info = reinterpret_cast<TCITEM*>(lParam);
        if (!inRange || info == nullptr)
            return FALSE;
        const Tab& tab = m_tabs[static_cast<std::size_t>(index)];
        // cchTextMax counts the terminator: room for 4 units turns "Hello" into "Hel" plus the
        // null.
        if ((info->mask & TCIF_TEXT) != 0 && info->pszText != nullptr && info->cchTextMax > 0) {
            const std::size_t length =
                std::min(tab.text.size(), static_cast<std::size_t>(info->cchTextMax - 1));
            std::copy_n(tab.text.begin(), length, info->pszText);
            info->pszText[length] = u'\0';
        }
        if ((info->mask & TCIF_IMAGE) != 0)
            info->iImage = tab.image;
        if ((info->mask & TCIF_PARAM) != 0)
            info->lParam = tab.param;
        if ((info->mask & TCIF_STATE) != 0)
            info->dwState = tab.state & info->dwStateMask;
        return TRUE;
    }
    case TCM_DELETEITEM:
        if (!inRange)
            return FALSE;
        m_tabs.erase(m_tabs.begin() + index);
        m_measured = false;
        // Deleting the selected tab leaves none selected. Deleting tab 0 while 2 is selected gives
        // 1, so the same tab stays selected. The parent is not notified.
        m_selected = m_selected == index ? -1 : m_selected > index ? m_selected - 1 : m_selected;
        Invalidate();
        return TRUE;
    case TCM_DELETEALLITEMS:
        m_tabs.clear();
        m_measured = false;
        m_selected = -1;
        Invalidate();
        return TRUE;
    case TCM_GETITEMRECT:
        if (!inRange || lParam == 0)
            return FALSE;
        *reinterpret_cast<RECT*>(lParam) = TabRects()[static_cast<std::size_t>(index)];
        return TRUE;
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS:
        return m_selected;
    case TCM_SETCURSEL: {
        // An index out of range leaves the selection alone. The -1 is also what a valid call
        // returns when nothing was selected before.
        if (!inRange)
            return -1;
        const int previous = m_selected;
        m_selected = index;
        Invalidate();
        return previous;
    }
    case TCM_SETCURFOCUS:
        // The parent may refuse here too; the result is 0 either way, so callers must read the
        // selection back to know.
        ChooseByUser(index);
        return 0;
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
        if (info == nullptr)
            return -1;
        const int item = TabAt(info->pt);
        info->flags = item < 0 ? TCHT_NOWHERE : TCHT_ONITEMLABEL;
        return item;
    }
    case TCM_SETITEMSIZE: {
        const CSize previous = m_itemSize;
        // A zero width or height brings back measuring from the text.
        m_itemSize = UnpackSize(lParam);
        m_measured = false;
        Invalidate();
        return PackSize(previous);
    }
    case TCM_SETPADDING:
        m_padding = UnpackSize(lParam);
        m_measured = false;
        Invalidate();
        return 0;
    case TCM_SETMINTABWIDTH: {
        const int previous = m_minWidth;
        m_minWidth = static_cast<int>(lParam);
        m_measured = false;
        Invalidate();
        return previous;
    }
    case TCM_GETROWCOUNT:
        return count == 0 ? 0 : 1;
    case TCM_ADJUSTRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (rect == nullptr)
            return 0;
        // With tabs ending at y 26 this is 28, so a window of 0,0,200,100 gives the display area
        // 2,28,198,98. The sign flips every offset, which makes the larger case the exact inverse
        // while the tabs stay unchanged.
        const int tabs = (count == 0 ? kRise : TabRects()[0].bottom) + kBorder;
        const int sign = wParam != 0 ? -1 : 1;
        *rect = RECT{rect->left + sign * kBorder, rect->top + sign * tabs, rect->right - sign * kBorder,
                     rect->bottom - sign * kBorder};
        return 0;
    }
    default:
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

// SendMessage is not const, hence the cast here and in the other const getters.
int CTabCtrl::GetItemCount() const {
    return static_cast<int>(const_cast<CTabCtrl*>(this)->SendMessage(TCM_GETITEMCOUNT));
}

BOOL CTabCtrl::GetItem(int item, TCITEM* info) const {
    return static_cast<BOOL>(const_cast<CTabCtrl*>(this)->SendMessage(TCM_GETITEM, static_cast<WPARAM>(item),
                                                                      reinterpret_cast<LPARAM>(info)));
}

BOOL CTabCtrl::SetItem(int item, TCITEM* info) {
    return static_cast<BOOL>(
        SendMessage(TCM_SETITEM, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(info)));
}

LONG CTabCtrl::InsertItem(int item, TCITEM* info) {
    return static_cast<LONG>(
        SendMessage(TCM_INSERTITEM, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(info)));
}

LONG CTabCtrl::InsertItem(int item, LPCTSTR text) {
    return InsertItem(TCIF_TEXT, item, text, -1, 0);
}

// TCITEM takes a writable pointer, so the text is copied; the copy outlives the synchronous send,
// and StoreItem keeps its own string. The state mask stays 0, so TCIF_STATE in the mask would
// change no bits.
LONG CTabCtrl::InsertItem(UINT mask, int item, LPCTSTR text, int image, LPARAM lParam) {
    std::u16string copy = text == nullptr ? std::u16string() : std::u16string(text);
    TCITEM info;
    info.mask = mask;
    info.pszText = copy.data();
    info.iImage = image;
    info.lParam = lParam;
    return InsertItem(item, &info);
}

BOOL CTabCtrl::DeleteItem(int item) {
    return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(item)));
}

BOOL CTabCtrl::DeleteAllItems() {
    return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS));
}

BOOL CTabCtrl::GetItemRect(int item, LPRECT rect) const {
    return static_cast<BOOL>(const_cast<CTabCtrl*>(this)->SendMessage(
        TCM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
}

int CTabCtrl::GetCurSel() const {
    return static_cast<int>(const_cast<CTabCtrl*>(this)->SendMessage(TCM_GETCURSEL));
}

int CTabCtrl::SetCurSel(int item) {
    return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(item)));
}

int CTabCtrl::GetCurFocus() const {
    return static_cast<int>(const_cast<CTabCtrl*>(this)->SendMessage(TCM_GETCURFOCUS));
}

void CTabCtrl::SetCurFocus(int item) {
    SendMessage(TCM_SETCURFOCUS, static_cast<WPARAM>(item));
}

// The previous size returns packed in the message result, under the same 16-bit limits as the
// argument.
CSize CTabCtrl::SetItemSize(CSize size) {
    return UnpackSize(SendMessage(TCM_SETITEMSIZE, 0, PackSize(size)));
}

void CTabCtrl::SetPadding(CSize size) {
    SendMessage(TCM_SETPADDING, 0, PackSize(size));
}

int CTabCtrl::SetMinTabWidth(int cx) {
    return static_cast<int>(SendMessage(TCM_SETMINTABWIDTH, 0, cx));
}

// Rewrites the rectangle in place; a null pointer is ignored.
void CTabCtrl::AdjustRect(BOOL larger, LPRECT rect) {
    SendMessage(TCM_ADJUSTRECT, static_cast<WPARAM>(larger), reinterpret_cast<LPARAM>(rect));
}

int CTabCtrl::HitTest(TCHITTESTINFO* info) const {
    return static_cast<int>(
        const_cast<CTabCtrl*>(this)->SendMessage(TCM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
}

int CTabCtrl::GetRowCount() const {
    return static_cast<int>(const_cast<CTabCtrl*>(this)->SendMessage(TCM_GETROWCOUNT));
}
