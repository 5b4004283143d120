/*
 * Loads the font files into Qt and turns a LOGFONT into a QFont. The family is picked by face
 * name, the height is converted to pixels, and fixed style settings keep the result the same
 * across machines.
 */
#include "platform/ui/draw/fonts.h"

#include "platform/ui/draw/stock_objects.h"

#include <QFontDatabase>
#include <QString>

#include <mutex>

namespace platform::ui {

namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/liberation/";
constexpr const char* kFontFiles[] = {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                                      "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf",
                                      "LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf"};

// Liberation Sans, like Arial: 2048 units to the em, ascent 1854, descent 434.
constexpr int kUnitsPerEm = 2048;
// A positive lfHeight covers ascent plus descent, 2288 units, rather than the em.
constexpr int kCellUnits = 1854 + 434;
constexpr int kDefaultPixels = 12;

} // namespace

BOOL EnsureUiFonts() {
    static std::once_flag once;
    static BOOL loaded = FALSE;
    // The load is tried once per process and its result kept. One failing file makes the result
    // FALSE, but the rest are still registered.
    std::call_once(once, [] {
        loaded = TRUE;
        for (const char* file : kFontFiles) {
            if (QFontDatabase::addApplicationFont(QString(kFontFolder) + file) < 0) loaded = FALSE;
        }
    });
    return loaded;
}

QFont QFontFromLogFont(const LOGFONT& font) {
    const CString face = gdi::FaceName(font);
    // Compares only the first seven letters, ignoring case, so "Courier New" matches too.
    const bool mono = face.Left(7).CompareNoCase(u"Courier") == 0;
    QFont q(mono ? "Liberation Mono" : "Liberation Sans");
    int pixels = kDefaultPixels;
    // Half the divisor is added to round: a cell height of 16 gives (32768 + 1144) / 2288 = 14
    // pixels.
    if (font.lfHeight < 0) pixels = -font.lfHeight;
    else if (font.lfHeight > 0) pixels = (font.lfHeight * kUnitsPerEm + kCellUnits / 2) / kCellUnits;
    q.setPixelSize(pixels < 1 ? 1 : pixels);
    q.setBold(font.lfWeight >= 600);
    q.setItalic(font.lfItalic != 0);
    q.setUnderline(font.lfUnderline != 0);
    q.setStrikeOut(font.lfStrikeOut != 0);
    q.setKerning(false);
    q.setHintingPreference(QFont::PreferFullHinting);
    // NoFontMerging keeps Qt from taking missing characters from whatever other fonts are
    // installed.
    q.setStyleStrategy(static_cast<QFont::StyleStrategy>(QFont::NoAntialias | QFont::NoFontMerging));
    return q;
}

QFont DefaultGuiQFont() {
    LOGFONT font;
    ::GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    return QFontFromLogFont(font);
}

} // namespace platform::ui
