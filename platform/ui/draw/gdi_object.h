#pragma once

// Pens, brushes, fonts and bitmaps, reached through handles as the panel's
// code expects. A handle is a number that is never given out twice: using a
// deleted handle finds nothing instead of touching freed memory, and a device
// context keeps what it has selected alive by itself.
#include "platform/core/cstring.h"
#include "platform/ui/draw/gdi_types.h"
#include "platform/ui/handles.h"

#include <optional>


// The Windows layout (92 bytes), as the grid copies and stores it.
struct LOGFONT {
    LONG lfHeight = 0; // < 0: character height in pixels; > 0: cell height
    LONG lfWidth = 0;
    LONG lfEscapement = 0; // tenths of a degree, counter-clockwise
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    WCHAR lfFaceName[32] = {};
};
static_assert(sizeof(LOGFONT) == 92);

struct LOGBRUSH {
    UINT lbStyle = 0; // BS_SOLID or BS_NULL
    COLORREF lbColor = 0;
    ULONG lbHatch = 0;
};
inline constexpr UINT BS_SOLID = 0;
inline constexpr UINT BS_NULL = 1;

struct LOGPEN {
    UINT lopnStyle = 0;
    POINT lopnWidth;
    COLORREF lopnColor = 0;
};

struct BITMAP {
    LONG bmType = 0;
    LONG bmWidth = 0;
    LONG bmHeight = 0;
    LONG bmWidthBytes = 0;
    WORD bmPlanes = 1;
    WORD bmBitsPixel = 32;
    void* bmBits = nullptr;
};

// What a handle describes: the size of the structure asked for chooses it
// (LOGPEN, LOGBRUSH, LOGFONT or BITMAP). 0 for a deleted handle or a
// mismatching size.
int GetObject(HGDIOBJ handle, int size, void* buffer);
HGDIOBJ GetStockObject(int id);
BOOL DeleteObject(HGDIOBJ handle);
// The colour of a solid brush; nothing for a hollow, deleted or null one.
std::optional<COLORREF> SolidBrushColor(HBRUSH brush);

class CDC;

class CGdiObject {
public:
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    virtual ~CGdiObject();

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    BOOL Attach(HGDIOBJ handle);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int size, void* buffer) const { return ::GetObject(m_hObject, size, buffer); }

    HGDIOBJ m_hObject = nullptr;
};

class CPen : public CGdiObject {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    BOOL CreatePen(int style, int width, COLORREF colour);
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
    BOOL CreateSolidBrush(COLORREF colour);
    int GetLogBrush(LOGBRUSH* brush) const { return GetObject(sizeof(LOGBRUSH), brush); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CFont : public CGdiObject {
public:
    BOOL CreateFontIndirect(const LOGFONT* font);
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                    BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                    BYTE pitchAndFamily, LPCTSTR faceName);
    // Size in tenths of a point at the screen's 96 dpi.
    BOOL CreatePointFont(int pointSize, LPCTSTR faceName, CDC* dc = nullptr);
    int GetLogFont(LOGFONT* font) const { return GetObject(sizeof(LOGFONT), font); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBitmap : public CGdiObject {
public:
    // A colour bitmap of the size, black; FALSE for an empty or oversized one.
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    // The picture of the resource library by its number (see bitmap_files.h);
    // FALSE when it is missing or does not load.
    BOOL LoadBitmap(UINT id);
    int GetBitmap(BITMAP* bitmap) const { return GetObject(sizeof(BITMAP), bitmap); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};
