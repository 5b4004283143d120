#pragma once

// Windows: a CWnd is a window with a handle, an id, a parent and a message
// map. It belongs, for its messages and timers, to the thread that created
// it; its widget lives on the GUI thread, which does the widget work for it.
// Handles are never reused: a message for a destroyed window is dropped.
#include "platform/com/guid.h"
#include "platform/core/cstring.h"
#include "platform/ui/geometry.h"
#include "platform/ui/message_map.h"
#include "platform/ui/styles.h"

#include <cstdint>
#include <memory>

class QWidget;
class CFont;
class CScrollBar;
class CMenu;
struct IUnknown;
struct IDispatch;

namespace platform::ui {
struct EventSinkMap;
} // namespace platform::ui

namespace platform::ui::detail {
class WindowTarget;
struct WindowAccess;
} // namespace platform::ui::detail

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNA = 8;

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

// The z-order places of SetWindowPos.
inline const HWND HWND_TOP = nullptr;
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2));

inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASE = 0x0004;

class CWnd {
public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    // The live window of a handle, null for none (or a destroyed one).
    static CWnd* FromHandle(HWND hwnd);

    // Makes the window. Its kind comes from the object (CEdit, CButton, ...;
    // a plain CWnd is drawn by its subclass); the class name is kept for
    // SubclassDlgItem. Top-level windows (no parent, or not WS_CHILD) are
    // frameless on the 480x640 desktop: the layer draws caption and border.
    virtual BOOL CreateEx(DWORD exStyle, LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id);
    virtual BOOL Create(LPCTSTR className, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id);
    virtual BOOL DestroyWindow();

    // Messages. SendMessage runs the handler on the window's owner thread and
    // waits for it (0 at once when another thread's window is going, also for
    // a send already waiting); PostMessage queues it there.
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void* unusedProc);
    BOOL KillTimer(UINT_PTR id);

    // The window's procedure: the message map, then DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // Calls DefWindowProc with the message being handled.
    LRESULT Default();
    // Called before a queued message or an input is dispatched, for the
    // window it is for and then each of its parents; TRUE eats it.
    virtual BOOL PreTranslateMessage(MSG* msg);

    // Tree and ids.
    CWnd* GetParent() const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    void SetDlgCtrlID(int id);
    CWnd* GetTopLevelParent() const;

    // Text.
    void SetWindowText(LPCTSTR text);
    void GetWindowText(CString& text) const;
    int GetWindowTextLength() const;
    // The font of the window's text (WM_SETFONT); the font object stays the
    // caller's and must outlive its use. Windows made from templates have
    // the template's font.
    void SetFont(CFont* font, BOOL redraw = TRUE);
    void SetDlgItemText(int id, LPCTSTR text);
    int GetDlgItemText(int id, CString& text) const;
    void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE);
    UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const;

    // State and place.
    DWORD GetStyle() const;
    DWORD GetExStyle() const;
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
    BOOL ShowWindow(int command);
    BOOL IsWindowVisible() const;
    BOOL EnableWindow(BOOL enable = TRUE);
    BOOL IsWindowEnabled() const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
    BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
    void GetClientRect(RECT* rect) const;
    void GetWindowRect(RECT* rect) const;
    void ScreenToClient(POINT* point) const;
    void ScreenToClient(RECT* rect) const;
    void ClientToScreen(POINT* point) const;
    void ClientToScreen(RECT* rect) const;
    void CenterWindow(CWnd* alternateOwner = nullptr);
    void Invalidate(BOOL erase = TRUE);
    void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
    void UpdateWindow();
    BOOL RedrawWindow(const RECT* rect = nullptr, void* region = nullptr, UINT flags = RDW_INVALIDATE);
    CWnd* SetFocus();
    static CWnd* GetFocus();
    BOOL SetForegroundWindow();
    void BringWindowToTop();
    CWnd* SetCapture();
    static CWnd* GetCapture();
    BOOL IsWindow() const;

    // The places of SetWindowPos's z-order, told apart by address.
    static const CWnd wndTop;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // Buttons of a dialog or page.
    void CheckDlgButton(int id, UINT check);
    UINT IsDlgButtonChecked(int id) const;
    void CheckRadioButton(int firstId, int lastId, int checkId);
    int GetCheckedRadioButton(int firstId, int lastId) const;

    // Scroll bars of the window itself (WS_HSCROLL, WS_VSCROLL).
    int SetScrollPos(int bar, int pos, BOOL redraw = TRUE);
    int GetScrollPos(int bar) const;
    void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE);
    void GetScrollRange(int bar, int* minPos, int* maxPos) const;

    // Puts this object in the place of the dialog item `id` of `parent`: the
    // item is made again as this object's window, with the same class, id,
    // style, place and text, and keeps its place among its siblings.
    BOOL SubclassDlgItem(UINT id, CWnd* parent);

    // A control of an in-process server (control_site.h), created by class
    // id with its window as a child of `parent`; this object holds it (its
    // references, and its events for `parent`'s event sink map) until it is
    // destroyed. FALSE when the class cannot be created or has no window.
    BOOL CreateControl(REFCLSID clsid, LPCTSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                       UINT id);
    // The held control's interfaces and window; null without one.
    IUnknown* GetControlUnknown() const;
    IDispatch* GetControlDispatch() const;
    CWnd* GetControlWindow() const;
    // The events of the controls in this window (event_sink.h).
    static const platform::ui::EventSinkMap* GetThisEventSinkMap();
    virtual const platform::ui::EventSinkMap* GetEventSinkMap() const;

    // The window's large and small icons; the previous one back. The device's
    // screen shows no icons of windows: they are kept for the program.
    HICON SetIcon(HICON icon, BOOL bigIcon);
    HICON GetIcon(BOOL bigIcon) const;
    // The window's system menu (menu.h) for a window with WS_SYSMENU, made
    // without entries; null otherwise, and after a revert, which drops the
    // entries the program added.
    CMenu* GetSystemMenu(BOOL revert) const;

    // The message box of the layer (message_box.h), owned by this window.
    int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = 0);

    // The widget of the window; GUI thread only.
    QWidget* Widget() const { return m_widget; }

    // The message map of CWnd itself: nothing of its own.
    static const platform::ui::MessageMap* GetThisMessageMap();
    virtual const platform::ui::MessageMap* GetMessageMap() const;

    // Handlers that subclasses name in their maps; each does the default.
    void OnTimer(UINT_PTR id);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* dc);
    HBRUSH OnCtlColor(CDC* dc, CWnd* window, UINT kind);
    void OnDestroy();
    void OnClose();
    void OnSize(UINT type, int cx, int cy);
    void OnChar(UINT ch, UINT repeat, UINT flags);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    void OnSetFocus(CWnd* old);
    void OnKillFocus(CWnd* next);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnLButtonDblClk(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnCaptureChanged(CWnd* window);
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);

    // The control's turn at a notification, command, colour or owner-draw
    // request it sends its parent, before the parent's (message_map.h):
    // TRUE when it answered, with its result.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The items of an owner-drawn control drawn and measured by its own
    // class; these defaults leave them to the parent.
    virtual void DrawItem(LPDRAWITEMSTRUCT item);
    virtual void MeasureItem(LPMEASUREITEMSTRUCT item);

    // After the window is made (its widget exists), before it is shown.
    virtual void PreSubclassWindow() {}
    // After the window is destroyed; a window that deletes itself does it here.
    virtual void PostNcDestroy() {}

protected:
    // The widget kind a subclass builds for itself (controls); null for the
    // layer's plain window widget.
    virtual QWidget* MakeWidget(QWidget* parent);
    // The height a child window shows when it is placed `height` pixels high
    // (GUI thread): that height, but a combo box keeps its own.
    virtual int ShownHeight(int height) { return height; }
    // Offers a control's request to the control, then finds the handler in
    // the map chain; false when none answered.
    bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Sends a command notification to the parent (control id and code).
    void NotifyParent(UINT code);
    // The window text as the window keeps it; controls read their widget.
    virtual CString QueryText() const;
    // The WM_CTLCOLOR kind (CTLCOLOR_EDIT, ...) a control asks its parent
    // about, -1 for none; and the asking, done when it is made or invalidated.
    virtual int CtlColorKind() const { return -1; }
    void ApplyCtlColor();
    int ClientWidth() const;
    int ClientHeight() const;

private:
    friend class platform::ui::detail::WindowTarget;
    friend struct platform::ui::detail::WindowAccess;

    struct CurrentMessage {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool defaultReached;
    };

    // Hands the window a message, noting whether its default handling ran.
    LRESULT Deliver(UINT message, WPARAM wParam, LPARAM lParam, bool* defaultReached);
    LRESULT DefaultFor(UINT message, WPARAM wParam, LPARAM lParam);
    // The handler of the map chain; false when there is none or it passed.
    bool FindInMap(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // The child control a request to this window comes from, or null.
    CWnd* RequestingControl(UINT message, WPARAM wParam, LPARAM lParam) const;
    // The widgets take the WS_DISABLED style (GUI thread).
    void ShowEnabled();

    std::unique_ptr<platform::ui::detail::WindowTarget> m_target;
    // False once the object is gone: a window may delete itself while one
    // of its messages is being handled (PostNcDestroy).
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    QWidget* m_widget = nullptr; // the client area
    QWidget* m_frame = nullptr;  // the whole window: the layer's frame for a top-level one
    CWnd* m_parent = nullptr;
    int m_id = 0;
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
    CurrentMessage* m_current = nullptr;
    CString m_text;
    CString m_className;
    std::uint64_t m_order = 0; // place among its siblings (made first, first)
    bool m_creating = false;   // no notifications while the window is being made
    bool m_itemLeft = false;   // the default DrawItem or MeasureItem ran
    HICON m_icons[2] = {};     // small, large
    mutable std::unique_ptr<CMenu> m_systemMenu;
    HFONT m_font = nullptr; // set by WM_SETFONT
    struct ScrollState {
        int minPos = 0;
        int maxPos = 0;
        int pos = 0;
    };
    ScrollState m_scroll[2];
};

BOOL ReleaseCapture();
