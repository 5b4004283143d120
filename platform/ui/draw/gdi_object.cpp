/*
 * Implements the handle calls and the wrapper classes on top of the shared object store. Each
 * Create method fills in a new object and passes it to Replace, which drops the wrapper's old
 * handle and registers the new object. Reading goes the other way: GetObject finds the object and
 * copies a description of it into the caller's structure.
 */
#include "platform/ui/draw/gdi_object.h"

#include "platform/ui/draw/gdi_store.h"
#include "platform/ui/draw/stock_objects.h"

#include <cstring>

using platform::gdi::Kind;
using platform::gdi::Object;

namespace {

// Copies all or nothing: the size must match the structure exactly, and 0 tells the caller that
// the buffer was not touched.
template <class T> int CopyOut(const T& value, int size, void* buffer) {
    if (size != static_cast<int>(sizeof(T)) || buffer == nullptr) return 0;
    std::memcpy(buffer, &value, sizeof(T));
    return size;
}

// The old handle is deleted first, so a null object leaves the wrapper empty rather than with its
// former object.
BOOL Replace(CGdiObject& target, platform::gdi::ObjectPtr object) {
    target.DeleteObject();
    if (!object) return FALSE;
    target.m_hObject = platform::gdi::Add(std::move(object));
    return TRUE;
}

} // namespace

// The kind of the object selects the structure; the size passed in is only checked against it.
int GetObject(HGDIOBJ handle, int size, void* buffer) {
    const auto object = platform::gdi::Find(handle);
    if (!object) return 0;
    switch (object->kind) {
    case Kind::Pen:
        // The pen width travels in the x member of the POINT; y is 0.
        return CopyOut(LOGPEN{static_cast<UINT>(object->penStyle), {object->penWidth, 0}, object->colour}, size, buffer);
    case Kind::Brush:
        return CopyOut(LOGBRUSH{object->nullBrush ? BS_NULL : BS_SOLID, object->colour, 0}, size, buffer);
    case Kind::Font:
        return CopyOut(object->font, size, buffer);
    case Kind::Bitmap: {
        const QImage& image = object->image;
        // The pixels are not handed out: bmBits is null.
        return CopyOut(BITMAP{0, image.width(), image.height(), static_cast<LONG>(image.bytesPerLine()), 1, 32, nullptr},
                       size, buffer);
    }
    }
    return 0;
}

HGDIOBJ GetStockObject(int id) {
    // Stock handles are the number plus one, since WHITE_BRUSH is 0 and would otherwise be the
    // null handle; DEFAULT_GUI_FONT, 17, becomes 18.
    const auto handle = reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(id) + 1);
    return id >= 0 && platform::gdi::Find(handle) ? handle : nullptr;
}

BOOL DeleteObject(HGDIOBJ handle) { return platform::gdi::Remove(handle) ? TRUE : FALSE; }

std::optional<COLORREF> SolidBrushColor(HBRUSH brush) {
    const auto object = platform::gdi::Find(brush);
    if (!object || object->kind != Kind::Brush || object->nullBrush) return std::nullopt;
    return object->colour;
}

// The wrapper owns its handle; one that must outlive it has to be taken out with Detach.
CGdiObject::~CGdiObject() { DeleteObject(); }

// Deletes the handle held so far and takes over the new one. A null handle is refused and changes
// nothing.
BOOL CGdiObject::Attach(HGDIOBJ handle) {
    if (handle == nullptr) return FALSE;
    DeleteObject();
    m_hObject = handle;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ handle = m_hObject;
    m_hObject = nullptr;
    return handle;
}

// The member is cleared whatever the store answers, so a second call returns FALSE.
BOOL CGdiObject::DeleteObject() {
    if (m_hObject == nullptr) return FALSE;
    const BOOL done = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return done;
}

BOOL CPen::CreatePen(int style, int width, COLORREF colour) {
    // Refused before Replace runs, so an unsupported style leaves the present pen in place.
    if (style != PS_SOLID && style != PS_NULL) return FALSE;
    auto object = std::make_shared<Object>();
    object->kind = Kind::Pen;
    object->penStyle = style;
    object->penWidth = width < 0 ? 0 : width; // 0 and 1 both draw one pixel
    object->colour = colour;
    return Replace(*this, std::move(object));
}

BOOL CBrush::CreateSolidBrush(COLORREF colour) {
    auto object = std::make_shared<Object>();
    object->kind = Kind::Brush;
    object->colour = colour;
    return Replace(*this, std::move(object));
}

BOOL CFont::CreateFontIndirect(const LOGFONT* font) {
    if (font == nullptr) return FALSE;
    auto object = std::make_shared<Object>();
    object->kind = Kind::Font;
    object->font = *font;
    return Replace(*this, std::move(object));
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCTSTR faceName) {
    // The values follow the order of LOGFONT's fields; the face name is filled in separately.
    LOGFONT font{height,    width,        escapement,    orientation, weight,         italic, underline,
                 strikeOut, charSet,      outPrecision,  clipPrecision, quality,      pitchAndFamily, {}};
    platform::gdi::SetFaceName(font, CString(faceName));
    return CreateFontIndirect(&font);
}

BOOL CFont::CreatePointFont(int pointSize, LPCTSTR faceName, CDC*) {
    // Tenths of a point to pixels at 96 dpi, rounded as the system's MulDiv.
    const int pixels = (pointSize * 96 + 360) / 720;
    LOGFONT font = platform::gdi::MakeLogFont("", -pixels, FW_NORMAL);
    platform::gdi::SetFaceName(font, CString(faceName));
    return CreateFontIndirect(&font);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) {
    return Replace(*this, platform::gdi::NewBitmap(width, height));
}
