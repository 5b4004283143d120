#pragma once

// Window styles with the original platform's values. The dialog template
// compiler reads the names and values from this file, so a template names a
// style exactly as the code does; keep one "inline constexpr DWORD" per line.
#include "platform/os/wintypes.h"

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_DLGFRAME = 0x00400000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_HSCROLL = 0x00100000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_GROUP = 0x00020000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;
// A top-level window's boxes share their bits with the group and tab stops
// of controls, as on the original.
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;

inline constexpr DWORD WS_EX_TOPMOST = 0x00000008;
// A small window of tools; the device's one screen draws it like any other.
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
// A window the original lists among the running programs; the device's one
// screen has no such list, so it changes nothing here.
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;
inline constexpr DWORD WS_EX_NOACTIVATE = 0x08000000;
// An OK button at the right of the caption: a tap sends the window IDOK.
inline constexpr DWORD WS_EX_CAPTIONOKBTN = 0x80000000;

inline constexpr DWORD DS_MODALFRAME = 0x00000080;
inline constexpr DWORD DS_SETFONT = 0x00000040;
inline constexpr DWORD DS_SETFOREGROUND = 0x00000200;
inline constexpr DWORD DS_CENTER = 0x00000800;
inline constexpr DWORD DS_CONTROL = 0x00000400;

inline constexpr DWORD ES_LEFT = 0x00000000;
inline constexpr DWORD ES_CENTER = 0x00000001;
inline constexpr DWORD ES_RIGHT = 0x00000002;
inline constexpr DWORD ES_MULTILINE = 0x00000004;
inline constexpr DWORD ES_PASSWORD = 0x00000020;
inline constexpr DWORD ES_AUTOHSCROLL = 0x00000080;
inline constexpr DWORD ES_READONLY = 0x00000800;
inline constexpr DWORD ES_NUMBER = 0x00002000;

inline constexpr DWORD BS_PUSHBUTTON = 0x00000000;
inline constexpr DWORD BS_DEFPUSHBUTTON = 0x00000001;
inline constexpr DWORD BS_CHECKBOX = 0x00000002;
inline constexpr DWORD BS_AUTOCHECKBOX = 0x00000003;
inline constexpr DWORD BS_RADIOBUTTON = 0x00000004;
inline constexpr DWORD BS_GROUPBOX = 0x00000007;
inline constexpr DWORD BS_AUTORADIOBUTTON = 0x00000009;
inline constexpr DWORD BS_OWNERDRAW = 0x0000000B;
inline constexpr DWORD BS_TYPEMASK = 0x0000000F;
inline constexpr DWORD BS_ICON = 0x00000040;
inline constexpr DWORD BS_BITMAP = 0x00000080;

inline constexpr DWORD SS_LEFT = 0x00000000;
inline constexpr DWORD SS_CENTER = 0x00000001;
inline constexpr DWORD SS_RIGHT = 0x00000002;
inline constexpr DWORD SS_ICON = 0x00000003;
inline constexpr DWORD SS_LEFTNOWORDWRAP = 0x0000000C;
inline constexpr DWORD SS_BITMAP = 0x0000000E;
inline constexpr DWORD SS_TYPEMASK = 0x0000001F;
inline constexpr DWORD SS_NOTIFY = 0x00000100;
inline constexpr DWORD SS_CENTERIMAGE = 0x00000200;
inline constexpr DWORD SS_SUNKEN = 0x00001000;

inline constexpr DWORD CBS_SIMPLE = 0x00000001;
inline constexpr DWORD CBS_DROPDOWN = 0x00000002;
inline constexpr DWORD CBS_DROPDOWNLIST = 0x00000003;
inline constexpr DWORD CBS_AUTOHSCROLL = 0x00000040;
inline constexpr DWORD CBS_SORT = 0x00000100;

inline constexpr DWORD LBS_NOTIFY = 0x00000001;
inline constexpr DWORD LBS_SORT = 0x00000002;
inline constexpr DWORD LBS_OWNERDRAWFIXED = 0x00000010;
inline constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x00000020;
inline constexpr DWORD LBS_HASSTRINGS = 0x00000040;
inline constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x00000100;

inline constexpr DWORD PBS_SMOOTH = 0x00000001;
inline constexpr DWORD PBS_VERTICAL = 0x00000004;

inline constexpr DWORD TCS_TABS = 0x00000000;
inline constexpr DWORD TCS_SINGLELINE = 0x00000000;
inline constexpr DWORD TCS_RIGHTJUSTIFY = 0x00000000;
inline constexpr DWORD TCS_FIXEDWIDTH = 0x00000400;
inline constexpr DWORD TCS_FOCUSONBUTTONDOWN = 0x00001000;
inline constexpr DWORD TCS_OWNERDRAWFIXED = 0x00002000;
inline constexpr DWORD TCS_TOOLTIPS = 0x00004000;
inline constexpr DWORD TCS_FOCUSNEVER = 0x00008000;
// List views (icon view only).
inline constexpr DWORD LVS_ICON = 0x00000000;
inline constexpr DWORD LVS_SINGLESEL = 0x00000004;
inline constexpr DWORD LVS_AUTOARRANGE = 0x00000100;

inline constexpr DWORD SBS_HORZ = 0x00000000;
inline constexpr DWORD SBS_VERT = 0x00000001;
