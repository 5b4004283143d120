#pragma once

// Message maps: a window class lists the messages it handles, and a message
// it does not list goes to its base class's map, then to the window's default
// handling. Commands and notifications match on the control id and the code;
// registered messages on the number held in a variable, read at dispatch.
#include "platform/ui/geometry.h"
#include "platform/ui/messages.h"

class CWnd;
class CDC;

namespace platform::ui {

enum class MapKind { End, Message, Registered, Command, Notify };

struct MessageMapEntry {
    MapKind kind = MapKind::End;
    UINT message = 0;             // Message
    const UINT* registered = nullptr; // Registered
    UINT code = 0;                // Command, Notify
    UINT firstId = 0;             // Command, Notify
    UINT lastId = 0;
    LRESULT (*handler)(CWnd& window, WPARAM wParam, LPARAM lParam) = nullptr;
};

struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries; // ends with a MapKind::End entry
};

// The header of a WM_NOTIFY.
struct NMHDR {
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

// A mouse message's point: signed client coordinates in the two words.
inline CPoint PointOf(LPARAM lParam) {
    return CPoint(static_cast<SHORT>(lParam & 0xFFFF), static_cast<SHORT>((lParam >> 16) & 0xFFFF));
}

// WM_CTLCOLOR*: the context and the control in, the brush out.
template <class Self, class Owner>
LRESULT CallCtlColor(Self& self, HBRUSH (Owner::*handler)(CDC*, CWnd*, UINT), WPARAM wParam, LPARAM lParam,
                     UINT kind) {
    return reinterpret_cast<LRESULT>(
        (self.*handler)(reinterpret_cast<CDC*>(wParam), Self::FromHandle(reinterpret_cast<HWND>(lParam)), kind));
}

} // namespace platform::ui

using NMHDR = platform::ui::NMHDR;

#define DECLARE_MESSAGE_MAP()                                                                                \
protected:                                                                                                   \
    static const ::platform::ui::MessageMap* GetThisMessageMap();                                            \
    const ::platform::ui::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const ::platform::ui::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); }        \
    const ::platform::ui::MessageMap* theClass::GetThisMessageMap() {                                        \
        using ThisClass = theClass;                                                                          \
        using TheBaseClass = baseClass;                                                                      \
        static const ::platform::ui::MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                                                    \
    ::platform::ui::MessageMapEntry{}                                                                        \
    }                                                                                                        \
    ;                                                                                                        \
    static const ::platform::ui::MessageMap map{&TheBaseClass::GetThisMessageMap, entries};                  \
    return &map;                                                                                             \
    }

// The entry of one message whose handler is written as `body` with `self`
// the window of the map's class and `wParam`, `lParam` the arguments.
#define QXCTOC_MESSAGE_ENTRY(kindValue, messageValue, registeredValue, codeValue, first, last, body)        \
    ::platform::ui::MessageMapEntry{kindValue,                                                               \
                                    messageValue,                                                            \
                                    registeredValue,                                                         \
                                    codeValue,                                                               \
                                    first,                                                                   \
                                    last,                                                                    \
                                    [](CWnd& window, [[maybe_unused]] WPARAM wParam,                         \
                                       [[maybe_unused]] LPARAM lParam) -> LRESULT {                          \
                                        auto& self = static_cast<ThisClass&>(window);                        \
                                        body                                                                 \
                                    }},

#define QXCTOC_ON(messageValue, body)                                                                        \
    QXCTOC_MESSAGE_ENTRY(::platform::ui::MapKind::Message, messageValue, nullptr, 0, 0, 0, body)

#define ON_MESSAGE(message, memberFunction) QXCTOC_ON(message, return self.memberFunction(wParam, lParam);)
#define ON_REGISTERED_MESSAGE(variable, memberFunction)                                                      \
    QXCTOC_MESSAGE_ENTRY(::platform::ui::MapKind::Registered, 0, &(variable), 0, 0, 0,                       \
                         return self.memberFunction(wParam, lParam);)

#define ON_CONTROL_RANGE(code, firstId, lastId, memberFunction)                                              \
    QXCTOC_MESSAGE_ENTRY(::platform::ui::MapKind::Command, 0, nullptr, code, firstId, lastId,                \
                         self.memberFunction(LOWORD(wParam));                                                \
                         return 0;)
#define ON_CONTROL(code, id, memberFunction)                                                                 \
    QXCTOC_MESSAGE_ENTRY(::platform::ui::MapKind::Command, 0, nullptr, code, id, id, self.memberFunction();  \
                         return 0;)
#define ON_COMMAND(id, memberFunction) ON_CONTROL(0, id, memberFunction)
#define ON_COMMAND_RANGE(firstId, lastId, memberFunction) ON_CONTROL_RANGE(0, firstId, lastId, memberFunction)
#define ON_BN_CLICKED(id, memberFunction) ON_CONTROL(BN_CLICKED, id, memberFunction)
#define ON_STN_CLICKED(id, memberFunction) ON_CONTROL(STN_CLICKED, id, memberFunction)
#define ON_EN_CHANGE(id, memberFunction) ON_CONTROL(EN_CHANGE, id, memberFunction)
#define ON_EN_SETFOCUS(id, memberFunction) ON_CONTROL(EN_SETFOCUS, id, memberFunction)
#define ON_EN_KILLFOCUS(id, memberFunction) ON_CONTROL(EN_KILLFOCUS, id, memberFunction)
#define ON_CBN_SELCHANGE(id, memberFunction) ON_CONTROL(CBN_SELCHANGE, id, memberFunction)
#define ON_CBN_SELENDOK(id, memberFunction) ON_CONTROL(CBN_SELENDOK, id, memberFunction)
#define ON_CBN_DROPDOWN(id, memberFunction) ON_CONTROL(CBN_DROPDOWN, id, memberFunction)
#define ON_CBN_CLOSEUP(id, memberFunction) ON_CONTROL(CBN_CLOSEUP, id, memberFunction)
#define ON_LBN_SELCHANGE(id, memberFunction) ON_CONTROL(LBN_SELCHANGE, id, memberFunction)
#define ON_LBN_DBLCLK(id, memberFunction) ON_CONTROL(LBN_DBLCLK, id, memberFunction)
#define ON_NOTIFY(code, id, memberFunction)                                                                  \
    QXCTOC_MESSAGE_ENTRY(::platform::ui::MapKind::Notify, 0, nullptr, static_cast<UINT>(code), id, id,       \
                         LRESULT result = 0;                                                                 \
                         self.memberFunction(reinterpret_cast<NMHDR*>(lParam), &result); return result;)

#define ON_WM_TIMER() QXCTOC_ON(WM_TIMER, self.OnTimer(static_cast<UINT_PTR>(wParam)); return 0;)
#define ON_WM_PAINT() QXCTOC_ON(WM_PAINT, self.OnPaint(); return 0;)
#define ON_WM_ERASEBKGND()                                                                                   \
    QXCTOC_ON(WM_ERASEBKGND, return self.OnEraseBkgnd(reinterpret_cast<CDC*>(wParam));)
#define ON_WM_CTLCOLOR()                                                                                     \
    QXCTOC_ON(WM_CTLCOLORSTATIC, return ::platform::ui::CallCtlColor(self, &ThisClass::OnCtlColor, wParam, lParam, CTLCOLOR_STATIC);) \
    QXCTOC_ON(WM_CTLCOLOREDIT, return ::platform::ui::CallCtlColor(self, &ThisClass::OnCtlColor, wParam, lParam, CTLCOLOR_EDIT);)     \
    QXCTOC_ON(WM_CTLCOLORBTN, return ::platform::ui::CallCtlColor(self, &ThisClass::OnCtlColor, wParam, lParam, CTLCOLOR_BTN);)       \
    QXCTOC_ON(WM_CTLCOLORLISTBOX, return ::platform::ui::CallCtlColor(self, &ThisClass::OnCtlColor, wParam, lParam, CTLCOLOR_LISTBOX);) \
    QXCTOC_ON(WM_CTLCOLORDLG, return ::platform::ui::CallCtlColor(self, &ThisClass::OnCtlColor, wParam, lParam, CTLCOLOR_DLG);)
#define ON_WM_DESTROY() QXCTOC_ON(WM_DESTROY, self.OnDestroy(); return 0;)
#define ON_WM_CLOSE() QXCTOC_ON(WM_CLOSE, self.OnClose(); return 0;)
#define ON_WM_SIZE() QXCTOC_ON(WM_SIZE, self.OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;)
#define ON_WM_CHAR()                                                                                         \
    QXCTOC_ON(WM_CHAR, self.OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;)
#define ON_WM_KEYDOWN()                                                                                      \
    QXCTOC_ON(WM_KEYDOWN, self.OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;)
#define ON_WM_SETFOCUS()                                                                                     \
    QXCTOC_ON(WM_SETFOCUS, self.OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return 0;)
#define ON_WM_KILLFOCUS()                                                                                    \
    QXCTOC_ON(WM_KILLFOCUS, self.OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return 0;)
#define QXCTOC_ON_MOUSE(message, memberFunction)                                                             \
    QXCTOC_ON(message, self.memberFunction(static_cast<UINT>(wParam), ::platform::ui::PointOf(lParam)); return 0;)
#define ON_WM_LBUTTONDOWN() QXCTOC_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() QXCTOC_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() QXCTOC_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_MOUSEMOVE() QXCTOC_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_CAPTURECHANGED()                                                                               \
    QXCTOC_ON(WM_CAPTURECHANGED, self.OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(lParam))); return 0;)
#define QXCTOC_ON_SCROLL(message, memberFunction)                                                            \
    QXCTOC_ON(message, self.memberFunction(LOWORD(wParam), HIWORD(wParam),                                   \
                                           reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)))); \
              return 0;)
#define ON_WM_HSCROLL() QXCTOC_ON_SCROLL(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() QXCTOC_ON_SCROLL(WM_VSCROLL, OnVScroll)
