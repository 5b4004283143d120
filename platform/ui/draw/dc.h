#pragma once

// The device context: draws with the selected pen, brush and font into a
// surface, either the bitmap selected into a memory context or a window's
// picture attached by the window layer. Lines leave out their end point and
// rectangles their right and bottom edge, as on the device, and nothing is
// antialiased, so drawings are exact to the pixel.
#include "platform/core/cstring.h"
#include "platform/ui/draw/gdi_object.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class QImage;

namespace platform::gdi {
struct Object;
}

struct TEXTMETRIC {
    LONG tmHeight = 0;
    LONG tmAscent = 0;
    LONG tmDescent = 0;
    LONG tmInternalLeading = 0;
    LONG tmExternalLeading = 0;
    LONG tmAveCharWidth = 0;
    LONG tmMaxCharWidth = 0;
    LONG tmWeight = 0;
    LONG tmOverhang = 0;
};

// GetClipBox results.
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;

class CDC {
public:
    CDC();
    virtual ~CDC();
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // The context's handle, as owner-draw requests carry it, and back.
    HDC GetSafeHdc() const { return reinterpret_cast<HDC>(const_cast<CDC*>(this)); }
    static CDC* FromHandle(HDC dc) { return reinterpret_cast<CDC*>(dc); }

    // A memory context with a 1 x 1 bitmap until one is selected.
    BOOL CreateCompatibleDC(CDC* dc);
    BOOL DeleteDC();
    // Draws into `surface` (Format_RGB32), limited to `clip`, until detached;
    // the surface must outlive the attachment. For the window layer's
    // painting and client contexts.
    void AttachImage(QImage& surface, const CRect& clip);
    void DetachImage();
    // What the context draws into, or null.
    const QImage* Surface() const;

    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    HGDIOBJ SelectObject(HGDIOBJ handle);
    // Any object; for putting back what SelectStockObject returned.
    CGdiObject* SelectObject(CGdiObject* object);
    CGdiObject* SelectStockObject(int id);
    // The font selected now, for WM_GETFONT-like questions.
    HFONT GetCurrentFont() const;

    COLORREF SetTextColor(COLORREF colour);
    COLORREF GetTextColor() const;
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const;
    int SetBkMode(int mode);
    int GetBkMode() const;
    int SaveDC();
    BOOL RestoreDC(int saved); // -1: the last saved state
    int GetClipBox(LPRECT rect) const;
    int IntersectClipRect(LPCRECT rect);

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    BOOL LineTo(int x, int y);
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    BOOL Polyline(const POINT* points, int count);
    BOOL Polygon(const POINT* points, int count);
    BOOL Rectangle(int left, int top, int right, int bottom);
    BOOL Rectangle(LPCRECT rect) { return Rectangle(rect->left, rect->top, rect->right, rect->bottom); }
    BOOL Ellipse(int left, int top, int right, int bottom);
    BOOL Ellipse(LPCRECT rect) { return Ellipse(rect->left, rect->top, rect->right, rect->bottom); }
    void FillRect(LPCRECT rect, CBrush* brush);
    void FillRect(LPCRECT rect, HBRUSH brush);
    void FillSolidRect(LPCRECT rect, COLORREF colour);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF colour);
    COLORREF SetPixel(int x, int y, COLORREF colour);
    COLORREF GetPixel(int x, int y) const; // CLR_INVALID outside
    BOOL BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop);

    BOOL TextOut(int x, int y, const CString& text);
    int DrawText(const CString& text, LPRECT rect, UINT format);
    CSize GetTextExtent(const CString& text) const;
    BOOL GetTextMetrics(TEXTMETRIC* metrics) const;

    BOOL DrawEdge(LPRECT rect, UINT edge, UINT flags);
    BOOL DrawFrameControl(LPRECT rect, UINT type, UINT state);

protected:
    friend class CImageList;

    struct State {
        std::shared_ptr<platform::gdi::Object> pen, brush, font;
        HGDIOBJ penHandle = nullptr, brushHandle = nullptr, fontHandle = nullptr;
        COLORREF text = 0;
        COLORREF background = 0xFFFFFF;
        int bkMode = OPAQUE;
        CPoint position;
        CRect clip;
    };

    QImage* Target() const;
    // The clip of the state in force, cut to the surface.
    CRect Clip() const;
    void Plot(int x, int y, COLORREF colour);
    void FillBox(const CRect& box, COLORREF colour);
    void DrawLine(CPoint from, CPoint to); // with the pen, end point left out
    void PaintEdge(LPRECT rect, UINT edge, UINT flags);
    // Adds the line that `line()` formats to the drawing record, when one is
    // kept: without one nothing is formatted.
    template <class Format> void Record(Format line) {
        if (IsRecording())
            RecordLine(line());
    }
    static bool IsRecording();
    void RecordLine(const std::string& line);
    template <class T> T* Temporary(HGDIOBJ handle);
    HGDIOBJ Select(HGDIOBJ handle, bool record = true);

    State state_;
    std::vector<State> saved_;
    std::shared_ptr<platform::gdi::Object> bitmap_; // memory contexts
    HGDIOBJ bitmapHandle_ = nullptr;
    QImage* attached_ = nullptr;
    bool memory_ = false;
    unsigned long long serial_;
    // Wrappers of the handles that SelectObject returned, owned here as the
    // class library's temporary objects are, released with the context.
    std::map<HGDIOBJ, std::unique_ptr<CGdiObject>> temporaries_;
};
