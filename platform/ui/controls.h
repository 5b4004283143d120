#pragma once

// The standard controls the screens use, over Qt's widgets. Input reaches a
// control as messages first (a subclass may handle them); the widget's own
// behaviour is the default handling. Notifications go to the parent as
// WM_COMMAND with the control id and the code, as the original controls do.
#include "platform/ui/wnd.h"

inline constexpr UINT EM_GETSEL = 0x00B0;
inline constexpr UINT EM_SETSEL = 0x00B1;
inline constexpr UINT EM_SCROLLCARET = 0x00B7;
inline constexpr UINT EM_REPLACESEL = 0x00C2;
inline constexpr UINT EM_LIMITTEXT = 0x00C5;
inline constexpr UINT EM_CANUNDO = 0x00C6;
inline constexpr UINT EM_UNDO = 0x00C7;
inline constexpr UINT EM_SETREADONLY = 0x00CF;
inline constexpr UINT EM_GETLIMITTEXT = 0x00D5;

inline constexpr int CB_ERR = -1;
inline constexpr int LB_ERR = -1;

class QAbstractItemModel;
class QString;

// A picture static (SS_BITMAP, SS_ICON) shows the resource picture its text
// names ("#134") or the one STM_SETIMAGE gives it: at its own size, the
// control taking that size, or centred in the control with SS_CENTERIMAGE.
// The control keeps a copy of the picture; a handle given stays the caller's.
class CStatic : public CWnd {
public:
    // The picture of a picture static; each returns the previous handle.
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
    HICON SetIcon(HICON icon);
    HICON GetIcon() const;

protected:
    int CtlColorKind() const override { return CTLCOLOR_STATIC; }
    QWidget* MakeWidget(QWidget* parent) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    HGDIOBJ ShowPicture(UINT kind, HGDIOBJ picture);
    HGDIOBJ m_picture = nullptr;
    UINT m_pictureKind = IMAGE_BITMAP;
    HGDIOBJ m_loaded = nullptr; // named by the text: the control's own
};

// Buttons: push buttons, check boxes, radio buttons and group boxes; a
// picture button (BS_BITMAP, BS_ICON) shows the picture BM_SETIMAGE gives
// it; an owner-drawn one (BS_OWNERDRAW) asks DrawItem, then its parent.
class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int check);
    UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
    // The picture of a picture button; each returns the previous handle.
    HBITMAP SetBitmap(HBITMAP bitmap);
    HBITMAP GetBitmap() const;
    HICON SetIcon(HICON icon);
    HICON GetIcon() const;

protected:
    int CtlColorKind() const override;
    QWidget* MakeWidget(QWidget* parent) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnUserClick();
    // The other auto radio buttons of this one's group, by WS_GROUP.
    std::vector<CButton*> RadioGroup();
    HGDIOBJ m_picture = nullptr;
    UINT m_pictureKind = IMAGE_BITMAP;
};

class CEdit : public CWnd {
public:
    void GetSel(int& start, int& end) const;
    DWORD GetSel() const;
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void SetSel(DWORD selection, BOOL noScroll = FALSE);
    void ReplaceSel(LPCTSTR text, BOOL canUndo = FALSE);
    void LimitText(int count = 0);
    void SetLimitText(UINT count);
    UINT GetLimitText() const;
    BOOL SetReadOnly(BOOL readOnly = TRUE);
    BOOL CanUndo() const;
    BOOL Undo();
    void Cut();
    void Copy();
    void Paste();
    void Clear();

protected:
    int CtlColorKind() const override {
        return (GetStyle() & ES_READONLY) != 0 ? CTLCOLOR_STATIC : CTLCOLOR_EDIT;
    }
    QWidget* MakeWidget(QWidget* parent) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CString QueryText() const override;
};

// The list part shared by the combo box and the list box: both widgets show
// an item model, texts in the display role and pointer-sized item data in
// the user role; sorting ignores letter case.
class CListControlBase : public CWnd {
public:
    int AddString(LPCTSTR text);
    int InsertString(int index, LPCTSTR text);
    int DeleteString(UINT index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int FindString(int startAfter, LPCTSTR text) const;
    int FindStringExact(int startAfter, LPCTSTR text) const;
    int SelectString(int startAfter, LPCTSTR text);
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    int SetItemDataPtr(int index, void* data) {
        return SetItemData(index, reinterpret_cast<DWORD_PTR>(data));
    }
    void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }

protected:
    // The widget's items and its selection; GUI thread.
    virtual QAbstractItemModel* Items() const = 0;
    virtual int WidgetCurrent() const = 0;
    virtual void WidgetSetCurrent(int index) = 0;
    virtual bool Sorted() const = 0;
    // Whether the widget's signals are held while the program changes its
    // items, so that no notification follows.
    virtual bool QuietWhileChanging() const { return false; }
    CString ItemText(int index) const;
    int ItemTextLength(int index) const;

private:
    int Find(int startAfter, LPCTSTR text, bool exact) const;
    // The item texts; GUI thread.
    int Count() const;
    QString Text(int index) const;
    // Runs a change of the items; GUI thread.
    template <class Change> void ChangeItems(Change change);
};

// A closed combo box is one line of its font high, whatever height it is
// given, and shows its current value; the height it is given (a template's)
// is that of the box with its list dropped, and the list drops over what
// lies below. A list given no room of its own shows up to ten entries.
class CComboBox : public CListControlBase {
public:
    int GetLBText(int index, CString& text) const;
    int GetLBTextLen(int index) const;
    BOOL ShowDropDown(BOOL show = TRUE);
    // The least width of the dropped list in pixels (never narrower than the box).
    int SetDroppedWidth(UINT width);
    // Index -1: the closed box is `height` pixels high (its edges included)
    // instead of one line; CB_ERR for any other index.
    int SetItemHeight(int index, UINT height);

protected:
    QWidget* MakeWidget(QWidget* parent) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CString QueryText() const override;
    QAbstractItemModel* Items() const override;
    int WidgetCurrent() const override;
    void WidgetSetCurrent(int index) override;
    bool Sorted() const override { return (GetStyle() & CBS_SORT) != 0; }
    int ShownHeight(int height) override;

private:
    // GUI thread: the closed box's height, and the list's room fitted to it.
    int ClosedHeight() const;
    void FitList();

    int m_droppedHeight = 0;
    int m_closedHeight = 0; // 0: one line of the font
};

// Items added, removed or selected by the program never notify; a double tap
// anywhere in the list does (LBS_NOTIFY), on an entry or not, and a tap below
// the last entry leaves the selection alone. An
// owner-drawn list box (LBS_OWNERDRAWFIXED: one height asked once,
// LBS_OWNERDRAWVARIABLE: each item's) asks for its items' heights and
// drawings, its class first (MeasureItem, DrawItem), then its parent.
class CListBox : public CListControlBase {
public:
    int GetText(int index, CString& text) const;
    int GetTextLen(int index) const;
    int GetTopIndex() const;
    int SetTopIndex(int index);

protected:
    int CtlColorKind() const override { return CTLCOLOR_LISTBOX; }
    QWidget* MakeWidget(QWidget* parent) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    QAbstractItemModel* Items() const override;
    int WidgetCurrent() const override;
    void WidgetSetCurrent(int index) override;
    bool Sorted() const override { return (GetStyle() & LBS_SORT) != 0; }
    bool QuietWhileChanging() const override { return true; }
};

// Ranges and positions are 32-bit.
class CProgressCtrl : public CWnd {
public:
    void SetRange(short lower, short upper) { SetRange32(lower, upper); }
    void SetRange32(int lower, int upper);
    void GetRange(int& lower, int& upper) const;
    int SetPos(int pos);
    int GetPos() const { return m_pos; }
    int OffsetPos(int delta) { return SetPos(m_pos + delta); }
    int SetStep(int step);
    int StepIt();

protected:
    QWidget* MakeWidget(QWidget* parent) override;

private:
    // The bar's widget follows the range and position.
    void ShowRangeAndPos();

    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
    int m_step = 10;
};

// A scroll bar control: the user's actions go to the parent as WM_HSCROLL or
// WM_VSCROLL; the position moves only when the program sets it.
class CScrollBar : public CWnd {
public:
    int SetScrollPos(int pos, BOOL redraw = TRUE);
    int GetScrollPos() const;
    void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE);
    void GetScrollRange(int* minPos, int* maxPos) const;

protected:
    QWidget* MakeWidget(QWidget* parent) override;
};

namespace platform::ui {
// The control object for a template's window class name ("EDIT", "BUTTON",
// ...); null for an unknown class.
std::unique_ptr<CWnd> MakeControl(const CString& className);
} // namespace platform::ui
