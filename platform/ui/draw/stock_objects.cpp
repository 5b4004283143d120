/*
 * Builds the stock pens, brushes and fonts with their handles, and moves face names between
 * CString and the fixed array of a LOGFONT. Each call of MakeStockObjects creates new objects, so
 * the handles stand for lasting objects only while the caller keeps one result.
 */
#include "platform/ui/draw/stock_objects.h"

#include <algorithm>
#include <iterator>

namespace platform::gdi {

namespace {

ObjectPtr Pen(int style, COLORREF colour) {
    auto o = std::make_shared<Object>();
    o->kind = Kind::Pen;
    o->penStyle = style;
    o->colour = colour;
    return o;
}

ObjectPtr Brush(bool null, COLORREF colour) {
    auto o = std::make_shared<Object>();
    o->kind = Kind::Brush;
    o->nullBrush = null;
    o->colour = colour;
    return o;
}

ObjectPtr Font(const LOGFONT& font) {
    auto o = std::make_shared<Object>();
    o->kind = Kind::Font;
    o->font = font;
    return o;
}

} // namespace

LOGFONT MakeLogFont(const char* face, LONG height, LONG weight, LONG escapement) {
    LOGFONT font;
    font.lfHeight = height;
    font.lfWeight = weight;
    font.lfEscapement = escapement;
    // Both angles are in tenths of a degree and get the same value, so 900 turns the glyphs along
    // with their baseline by 90 degrees.
    font.lfOrientation = escapement;
    font.lfCharSet = DEFAULT_CHARSET;
    SetFaceName(font, CString(face));
    return font;
}

CString FaceName(const LOGFONT& font) {
    // The search stops at the array's end, so a name without a terminator gives length 32 and
    // nothing beyond is read.
    const auto* end = std::find(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
    return CString(std::u16string_view(font.lfFaceName, static_cast<std::size_t>(end - font.lfFaceName)));
}

void SetFaceName(LOGFONT& font, const CString& face) {
    // Clearing first removes the rest of a longer earlier name and, as the loop writes only places
    // 0 to 30, leaves the last one as terminator.
    std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
    for (int i = 0; i < face.GetLength() && i < 31; ++i) font.lfFaceName[i] = face[i];
}

std::vector<std::pair<std::uintptr_t, ObjectPtr>> MakeStockObjects() {
    // Adding 1 keeps id 0 from becoming a null handle.
    auto handle = [](int id) { return static_cast<std::uintptr_t>(id) + 1; };
    return {
        {handle(WHITE_BRUSH), Brush(false, RGB(255, 255, 255))},
        {handle(BLACK_BRUSH), Brush(false, RGB(0, 0, 0))},
        {handle(NULL_BRUSH), Brush(true, 0)},
        {handle(WHITE_PEN), Pen(PS_SOLID, RGB(255, 255, 255))},
        {handle(BLACK_PEN), Pen(PS_SOLID, RGB(0, 0, 0))},
        {handle(NULL_PEN), Pen(PS_NULL, 0)},
        // The screen's fonts: Arial of 9 and 8 points at 96 dpi.
        {handle(SYSTEM_FONT), Font(MakeLogFont("Arial", -12))},
        {handle(DEFAULT_GUI_FONT), Font(MakeLogFont("Arial", -11))},
    };
}

} // namespace platform::gdi
