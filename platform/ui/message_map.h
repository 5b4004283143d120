/*
 * Turns the map macros in a window class's source into a static table of entries, each pairing
 * match criteria with a captureless lambda that unpacks wParam and lParam and calls a member
 * function. BEGIN_MESSAGE_MAP opens a function and an array, the ON_ macros add rows, and
 * END_MESSAGE_MAP adds the terminator and links the table to the base class's map. Dispatch starts
 * from the virtual GetMessageMap and can follow the base links upwards. An entry keeps its message
 * unless its lambda clears the handled flag.
 */
#pragma once

// Message maps: a window class lists the messages it handles, and a message
// it does not list goes to its base class's map, then to the window's default
// handling. Commands and notifications match on the control id and the code;
// registered messages on the number held in a variable, read at dispatch.
//
// A control's notifications (WM_COMMAND, WM_NOTIFY), colour requests
// (WM_CTLCOLOR*) and owner-draw requests go to the control's own class
// first: its map's reflected entries (ON_CONTROL_REFLECT, ON_NOTIFY_REFLECT,
// ON_WM_CTLCOLOR_REFLECT, their _EX forms) and its DrawItem and MeasureItem.
// A plain reflected entry keeps the message from the parent; an _EX entry
// that returns FALSE, and a colour handler that returns no brush, pass it on.
// Then the parent's map, then the default handling.
#include "platform/ui/geometry.h"
#include "platform/ui/messages.h"
#include "platform/ui/owner_draw.h"

// Declared only, since pointers and references are enough here. The lambdas cast CWnd to the map's
// class, so a source file that writes a map needs the full definitions.
class CWnd;
class CDC;

namespace platform::ui {

// The kind tells which fields of an entry are meaningful. End comes first and is the default, so
// an empty entry is a terminator.
enum class MapKind { End, Message, Registered, Command, Notify };

// An aggregate whose members are filled in order by QXCTOC_MESSAGE_ENTRY. Adding or moving a field
// means changing that macro to match.
struct MessageMapEntry {
    MapKind kind = MapKind::End;
    UINT message = 0;                 // Message; Command and Notify: plain or reflected
    // Holds the variable's address, not its value, because the number may be assigned after the
    // table is built. The variable must outlive the map.
    const UINT* registered = nullptr; // Registered
    UINT code = 0;                    // Command, Notify
    // Both ends belong to the range. An entry for a single control has the same id in both fields,
    // and a reflected entry spans all ids.
    UINT firstId = 0;                 // Command, Notify
    UINT lastId = 0;
    // `*handled` starts true; a handler that passes the message on clears it.
    LRESULT (*handler)(CWnd& window, WPARAM wParam, LPARAM lParam, bool* handled) = nullptr;
};

struct MessageMap {
    // A function and not a pointer to the map, because the base's map is a local static that is
    // built when its function is first called. This removes any dependence on initialisation order
    // between source files.
    const MessageMap* (*base)();
    // The array carries no length, so a walk over it must stop at the End entry.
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
    // The casts to SHORT keep the sign, which matters for a point left of or above the client
    // area, as can happen while the mouse is captured. For example 0x0014FFFB gives x = -5 and y =
    // 20; without the cast x would be 65531.
    return CPoint(static_cast<SHORT>(lParam & 0xFFFF), static_cast<SHORT>((lParam >> 16) & 0xFFFF));
}

// WM_CTLCOLOR*: the context and the control in, the brush out.
template <class Self, class Owner>
LRESULT CallCtlColor(Self& self, HBRUSH (Owner::*handler)(CDC*, CWnd*, UINT), WPARAM wParam, LPARAM lParam,
                     UINT kind) {
    // Owner is a separate template parameter because OnCtlColor may be inherited, and then the
    // member pointer has the base class's type. The brush handle travels back as the message
    // result, so no brush comes back as 0.
    return reinterpret_cast<LRESULT>(
        (self.*handler)(reinterpret_cast<CDC*>(wParam), Self::FromHandle(reinterpret_cast<HWND>(lParam)), kind));
}

} // namespace platform::ui

using NMHDR = platform::ui::NMHDR;

// The static function lets a derived map name this one as its base, and the virtual one finds the
// map of the object's actual class. The macro ends in a protected section, so members declared
// after it are protected unless a new access label follows.
#define DECLARE_MESSAGE_MAP()                                                                                \
protected:                                                                                                   \
    static const ::platform::ui::MessageMap* GetThisMessageMap();                                            \
    const ::platform::ui::MessageMap* GetMessageMap() const override;

// Leaves a function body and an array initialiser open, so END_MESSAGE_MAP must follow with
// nothing but entries between them. The two aliases are what the entry and end macros refer to. As
// the lambdas sit inside a member function, they may call the class's private and protected
// handlers.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                               \
    const ::platform::ui::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); }        \
    const ::platform::ui::MessageMap* theClass::GetThisMessageMap() {                                        \
        using ThisClass = theClass;                                                                          \
        using TheBaseClass = baseClass;                                                                      \
        static const ::platform::ui::MessageMapEntry entries[] = {

// The empty entry is the terminator. Table and map are local statics, built once on the first
// call, so the returned pointer can be kept while the program runs.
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
                                       [[maybe_unused]] LPARAM lParam,                                       \
                                       [[maybe_unused]] bool* handled) -> LRESULT {                          \
                                        auto& self = static_cast<ThisClass&>(window);                        \
                                        body                                                                 \
                                    }},

// Message entries have no use for code and ids, so these are 0. Each row brings its own trailing
// comma, which is why maps are written without separators. A comma in a body must stand inside
// parentheses, or the preprocessor takes it for the end of the argument.
#define QXCTOC_ON(messageValue, body)                                                                        \
    QXCTOC_MESSAGE_ENTRY(::platform::ui::MapKind::Message, messageValue, nullptr, 0, 0, 0, body)

// The handler's LRESULT is returned unchanged. The handled flag is not touched, so a result of 0
// still counts as handled.
#define ON_MESSAGE(message, memberFunction) QXCTOC_ON(message, return self.memberFunction(wParam, lParam);)
// Takes the variable's address, so the argument must be a UINT variable and not a constant or an
// expression.
#define ON_REGISTERED_MESSAGE(variable, memberFunction)                                                      \
    QXCTOC_MESSAGE_ENTRY(::platform::ui::MapKind::Registered, 0, &(variable), 0, 0, 0,                       \
                         return self.memberFunction(wParam, lParam);)

// One handler serves several controls, so it is given the id from the low word of wParam to tell
// them apart.
#define ON_CONTROL_RANGE(code, firstId, lastId, memberFunction)                                              \
    QXCTOC_MESSAGE_ENTRY(::platform::ui::MapKind::Command, WM_COMMAND, nullptr, code, firstId, lastId,       \
                         self.memberFunction(LOWORD(wParam));                                                \
                         return 0;)
// The handler takes no arguments, since the one id and code are already fixed by the entry.
#define ON_CONTROL(code, id, memberFunction)                                                                 \
    QXCTOC_MESSAGE_ENTRY(::platform::ui::MapKind::Command, WM_COMMAND, nullptr, code, id, id,                \
                         self.memberFunction();                                                              \
                         return 0;)
// Code 0 is also the value of BN_CLICKED and STN_CLICKED, so for the same id this makes the same
// entry as ON_BN_CLICKED or ON_STN_CLICKED.
#define ON_COMMAND(id, memberFunction) ON_CONTROL(0, id, memberFunction)
#define ON_COMMAND_RANGE(firstId, lastId, memberFunction) ON_CONTROL_RANGE(0, firstId, lastId, memberFunction)
#define ON_BN_CLICKED(id, memberFunction) ON_CONTROL(BN_CLICKED, id, memberFunction)
#define ON_STN_CLICKED(id, memberFunction) ON_CONTROL(STN_CLICKED, id, memberFunction)
// The code is the high word of wParam: a change in control 1001 (0x3E9) arrives as 0x030003E9.
#define ON_EN_CHANGE(id, memberFunction) ON_CONTROL(EN_CHANGE, id, memberFunction)
#define ON_EN_SETFOCUS(id, memberFunction) ON_CONTROL(EN_SETFOCUS, id, memberFunction)
#define ON_EN_KILLFOCUS(id, memberFunction) ON_CONTROL(EN_KILLFOCUS, id, memberFunction)
#define ON_CBN_SELCHANGE(id, memberFunction) ON_CONTROL(CBN_SELCHANGE, id, memberFunction)
#define ON_CBN_SELENDOK(id, memberFunction) ON_CONTROL(CBN_SELENDOK, id, memberFunction)
#define ON_CBN_DROPDOWN(id, memberFunction) ON_CONTROL(CBN_DROPDOWN, id, memberFunction)
#define ON_CBN_CLOSEUP(id, memberFunction) ON_CONTROL(CBN_CLOSEUP, id, memberFunction)
// LBN_SELCHANGE and CBN_SELCHANGE are both 1, so only the control id separates a list box's entry
// from a combo box's.
#define ON_LBN_SELCHANGE(id, memberFunction) ON_CONTROL(LBN_SELCHANGE, id, memberFunction)
#define ON_LBN_DBLCLK(id, memberFunction) ON_CONTROL(LBN_DBLCLK, id, memberFunction)
// The handler writes its result through the pointer, and 0 is returned if it writes nothing. The
// cast lets negative codes through: -2 becomes 0xFFFFFFFE, where the braced entry would otherwise
// refuse a negative constant as narrowing.
#define ON_NOTIFY(code, id, memberFunction)                                                                  \
    QXCTOC_MESSAGE_ENTRY(::platform::ui::MapKind::Notify, WM_NOTIFY, nullptr, static_cast<UINT>(code), id, id, \
                         LRESULT result = 0;                                                                 \
                         self.memberFunction(reinterpret_cast<NMHDR*>(lParam), &result); return result;)

// The control's own entries for its notifications and colour requests.
#define ON_NOTIFY_REFLECT(code, memberFunction)                                                              \
    QXCTOC_MESSAGE_ENTRY(::platform::ui::MapKind::Notify, WM_REFLECT_BASE + WM_NOTIFY, nullptr,              \
                         static_cast<UINT>(code), 0, 0xFFFFFFFF, LRESULT result = 0;                         \
                         self.memberFunction(reinterpret_cast<NMHDR*>(lParam), &result); return result;)
// The handler's return value decides only whether the message stops here; the message result is
// still the one written through the pointer. The id range is open because the map belongs to the
// control that sent the notification.
#define ON_NOTIFY_REFLECT_EX(code, memberFunction)                                                           \
    QXCTOC_MESSAGE_ENTRY(::platform::ui::MapKind::Notify, WM_REFLECT_BASE + WM_NOTIFY, nullptr,              \
                         static_cast<UINT>(code), 0, 0xFFFFFFFF, LRESULT result = 0;                         \
                         *handled = self.memberFunction(reinterpret_cast<NMHDR*>(lParam), &result) != FALSE; \
                         return result;)
// The range ends at 0xFFFF because a command carries its id in one 16-bit word, while a
// notification's id may be wider.
#define ON_CONTROL_REFLECT(code, memberFunction)                                                             \
    QXCTOC_MESSAGE_ENTRY(::platform::ui::MapKind::Command, WM_REFLECT_BASE + WM_COMMAND, nullptr, code, 0,   \
                         0xFFFF, self.memberFunction();                                                      \
                         return 0;)
// A handler that returns FALSE clears the flag, and the parent then gets its turn. The message
// result is 0 either way.
#define ON_CONTROL_REFLECT_EX(code, memberFunction)                                                          \
    QXCTOC_MESSAGE_ENTRY(::platform::ui::MapKind::Command, WM_REFLECT_BASE + WM_COMMAND, nullptr, code, 0,   \
                         0xFFFF, *handled = self.memberFunction() != FALSE;                                  \
                         return 0;)
// HBRUSH CtlColor(CDC* dc, UINT kind); no brush passes the request on.
#define ON_WM_CTLCOLOR_REFLECT()                                                                             \
    QXCTOC_ON(WM_REFLECT_BASE + WM_CTLCOLOR,                                                                 \
              const HBRUSH brush = self.CtlColor(reinterpret_cast<CDC*>(wParam), static_cast<UINT>(lParam)); \
              *handled = brush != nullptr; return reinterpret_cast<LRESULT>(brush);)
// The parent's side of owner draw: void OnDrawItem(int id, LPDRAWITEMSTRUCT)
// and void OnMeasureItem(int id, LPMEASUREITEMSTRUCT).
#define ON_WM_DRAWITEM()                                                                                     \
    QXCTOC_ON(WM_DRAWITEM, self.OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); \
              return TRUE;)
// The handler answers by filling in the structure that lParam points to; TRUE only reports that
// the message was processed.
#define ON_WM_MEASUREITEM()                                                                                  \
    QXCTOC_ON(WM_MEASUREITEM,                                                                                \
              self.OnMeasureItem(static_cast<int>(wParam), reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));   \
              return TRUE;)

#define ON_WM_TIMER() QXCTOC_ON(WM_TIMER, self.OnTimer(static_cast<UINT_PTR>(wParam)); return 0;)
#define ON_WM_PAINT() QXCTOC_ON(WM_PAINT, self.OnPaint(); return 0;)
// Here the handler's own return value is the message result, unlike most of the entries around it,
// which return a fixed 0.
#define ON_WM_ERASEBKGND()                                                                                   \
    QXCTOC_ON(WM_ERASEBKGND, return self.OnEraseBkgnd(reinterpret_cast<CDC*>(wParam));)
// Makes five entries that share OnCtlColor and differ in the kind passed, since the handler does
// not see the message number. Message box and scroll bar colours have no entry. The handled flag
// stays set even when the brush is null, unlike in the reflected form.
#define ON_WM_CTLCOLOR()                                                                                     \
    QXCTOC_ON(WM_CTLCOLORSTATIC, return ::platform::ui::CallCtlColor(self, &ThisClass::OnCtlColor, wParam, lParam, CTLCOLOR_STATIC);) \
    QXCTOC_ON(WM_CTLCOLOREDIT, return ::platform::ui::CallCtlColor(self, &ThisClass::OnCtlColor, wParam, lParam, CTLCOLOR_EDIT);)     \
    QXCTOC_ON(WM_CTLCOLORBTN, return ::platform::ui::CallCtlColor(self, &ThisClass::OnCtlColor, wParam, lParam, CTLCOLOR_BTN);)       \
    QXCTOC_ON(WM_CTLCOLORLISTBOX, return ::platform::ui::CallCtlColor(self, &ThisClass::OnCtlColor, wParam, lParam, CTLCOLOR_LISTBOX);) \
    QXCTOC_ON(WM_CTLCOLORDLG, return ::platform::ui::CallCtlColor(self, &ThisClass::OnCtlColor, wParam, lParam, CTLCOLOR_DLG);)
#define ON_WM_DESTROY() QXCTOC_ON(WM_DESTROY, self.OnDestroy(); return 0;)
// The message counts as handled once OnClose returns, so the default handling of a close does not
// follow by itself.
#define ON_WM_CLOSE() QXCTOC_ON(WM_CLOSE, self.OnClose(); return 0;)
// Width is the low word and height the high word, both unsigned: 0x00C80140 means 320 by 200.
#define ON_WM_SIZE() QXCTOC_ON(WM_SIZE, self.OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;)
// wParam is the character; the low word of lParam is the repeat count and the high word holds the
// key flags.
#define ON_WM_CHAR()                                                                                         \
    QXCTOC_ON(WM_CHAR, self.OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;)
// Unpacked like WM_CHAR, but wParam is a virtual key (VK_...) and not a character.
#define ON_WM_KEYDOWN()                                                                                      \
    QXCTOC_ON(WM_KEYDOWN, self.OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;)
#define ON_WM_SETFOCUS()                                                                                     \
    QXCTOC_ON(WM_SETFOCUS, self.OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return 0;)
// wParam names the other window in both focus messages: the one gaining the focus here, the one
// losing it in WM_SETFOCUS.
#define ON_WM_KILLFOCUS()                                                                                    \
    QXCTOC_ON(WM_KILLFOCUS, self.OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return 0;)
// The key and button flags come from wParam and the point from PointOf. The handler names are
// fixed by the macros below, so the class must declare exactly these.
#define QXCTOC_ON_MOUSE(message, memberFunction)                                                             \
    QXCTOC_ON(message, self.memberFunction(static_cast<UINT>(wParam), ::platform::ui::PointOf(lParam)); return 0;)
#define ON_WM_LBUTTONDOWN() QXCTOC_ON_MOUSE(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() QXCTOC_ON_MOUSE(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() QXCTOC_ON_MOUSE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_MOUSEMOVE() QXCTOC_ON_MOUSE(WM_MOUSEMOVE, OnMouseMove)
// The window gaining the capture comes in lParam, not in wParam as with the focus messages.
#define ON_WM_CAPTURECHANGED()                                                                               \
    QXCTOC_ON(WM_CAPTURECHANGED, self.OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(lParam))); return 0;)
// The low word is the SB_ code and the high word the thumb position. The position has only 16
// bits, so 70000 would arrive as 4464. The reinterpret_cast adjusts no address and works with
// CScrollBar merely declared, but it relies on the CWnd part lying at the start of a CScrollBar.
#define QXCTOC_ON_SCROLL(message, memberFunction)                                                            \
    QXCTOC_ON(message, self.memberFunction(LOWORD(wParam), HIWORD(wParam),                                   \
                                           reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)))); \
              return 0;)
#define ON_WM_HSCROLL() QXCTOC_ON_SCROLL(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() QXCTOC_ON_SCROLL(WM_VSCROLL, OnVScroll)
