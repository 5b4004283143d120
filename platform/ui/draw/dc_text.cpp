// Text output of the device context: single texts and formatted blocks.
#include "platform/ui/draw/dc.h"

#include "platform/ui/draw/fonts.h"
#include "platform/ui/draw/gdi_store.h"
#include "platform/ui/draw/record_line.h"
#include "platform/ui/qt_text.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <algorithm>

using platform::gdi::Line;
using platform::gdi::ToQRgb;

namespace {

// The explicit length keeps characters that follow an embedded null.
QString ToQString(const CString& text) {
    return QString::fromUtf16(text.Utf16().data(), static_cast<qsizetype>(text.Utf16().size()));
}

// One paragraph broken at blanks into lines no wider than `width`; a word
// wider than that stands alone on its line.
QStringList WrapParagraph(const QString& paragraph, const QFontMetrics& metrics, int width) {
    QStringList lines;
    QString current;
    // Splitting keeps empty parts, so a run of blanks inside a line survives, while blanks at the
    // start of a line are dropped.
    for (const QString& word : paragraph.split(u' ')) {
        const QString candidate = current.isEmpty() ? word : current + u' ' + word;
        // The test for an empty line lets an overlong word start a line without an empty one being
        // put out before it.
        if (!current.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
            lines << current;
            current = word;
        } else {
            current = candidate;
        }
    }
    // Also runs for an empty paragraph, which yields one empty line and so keeps its height in the
    // block.
    lines << current;
    return lines;
}

QStringList LayoutLines(const QString& text, UINT format, const QFontMetrics& metrics, int width) {
    // DT_SINGLELINE wins over DT_WORDBREAK and leaves line feeds in the text.
    if (format & DT_SINGLELINE) return {text};
    QStringList lines;
    for (QString paragraph : text.split(u'\n')) {
        // Carriage returns go, so that CR LF counts as one break and leaves nothing to draw.
        paragraph.remove(u'\r');
        if (format & DT_WORDBREAK) lines << WrapParagraph(paragraph, metrics, width);
        else lines << paragraph;
    }
    return lines;
}

// Draws one line with its top-left corner at (x, y), turned by the font's
// escapement, within `limit` and the context's clip. `width` is the line's
// advance when the caller has measured it (negative: not yet).
void PaintLine(QImage& target, const QFont& font, const LOGFONT& logFont, int x, int y, const QString& text,
               const CRect& limit, COLORREF textColour, int bkMode, COLORREF background, int width = -1) {
    QPainter painter(&target);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    // Set before the translation and rotation, so the limit stays an upright rectangle in image
    // coordinates even for turned text.
    painter.setClipRect(limit.left, limit.top, limit.Width(), limit.Height());
    painter.translate(x, y);
    // Escapement counts tenths of a degree counter-clockwise, while QPainter turns clockwise for
    // positive angles: 900 becomes -90 degrees.
    painter.rotate(-logFont.lfEscapement / 10.0);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    if (bkMode == OPAQUE) {
        // The fill starts at the translated origin and turns with the text.
        painter.fillRect(0, 0, width < 0 ? metrics.horizontalAdvance(text) : width, metrics.height(),
                         QColor(ToQRgb(background)));
    }
    painter.setPen(QColor(ToQRgb(textColour)));
    // QPainter places text by its baseline; moving down by the ascent puts the top of the line at
    // y.
    painter.drawText(0, metrics.ascent(), text);
}

} // namespace

BOOL CDC::TextOut(int x, int y, const CString& text) {
    Record([&] { return Line("TextOut %d,%d \"%s\"", x, y, text.ToUtf8().c_str()); });
    QImage* target = Target();
    if (!target) return FALSE;
    PaintLine(*target, platform::ui::QFontFromLogFont(state_.font->font), state_.font->font, x, y, ToQString(text),
              Clip(), state_.text, state_.bkMode, state_.background);
    return TRUE;
}

// Lays the text out first, then either measures or paints. Except for a null rectangle, the result
// is the height of the whole block, even when there is no target or the clip leaves nothing to
// paint.
int CDC::DrawText(const CString& text, LPRECT rect, UINT format) {
    if (!rect) return 0;
    Record([&] {
        return Line("DrawText \"%s\" ", text.ToUtf8().c_str()) + platform::gdi::RectText(*rect) +
               Line(" 0x%X", format);
    });
    const QFont font = platform::ui::QFontFromLogFont(state_.font->font);
    const QFontMetrics metrics(font);
    const QString shown =
        format & DT_NOPREFIX ? ToQString(text) : platform::ui::StripPrefixes(ToQString(text));
    const CRect box(*rect);
    const QStringList lines = LayoutLines(shown, format, metrics, box.Width());
    const int lineHeight = metrics.height();
    const int total = lineHeight * static_cast<int>(lines.size());

    // Answered before the target is fetched, so measuring works without one. The left and top
    // stay: three lines of 14 pixels set the bottom to top + 42.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }
    QImage* target = Target();
    if (!target) return total;
    int y = box.top;
    // Vertical placement applies to single lines only; other blocks start at the top. With
    // DT_VCENTER a 14 pixel line in a box 30 high starts 8 pixels down.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) y = box.top + (box.Height() - lineHeight) / 2;
        else if (format & DT_BOTTOM) y = box.bottom - lineHeight;
    }
    CRect limit = Clip();
    // DT_NOCLIP lifts only the limit of the rectangle; the context's own clip still holds.
    if (!(format & DT_NOCLIP)) limit.IntersectRect(limit, box);
    if (limit.IsRectEmpty()) return total;
    // Text shaping is the dearest part of a line: a line is measured once,
    // and only when its place or background needs the width.
    const bool placed = (format & (DT_CENTER | DT_RIGHT)) != 0;
    for (const QString& line : lines) {
        // The -1 is never used for placing: it occurs only for left-aligned text on a transparent
        // background, where PaintLine does not need a width either.
        const int width = placed || state_.bkMode == OPAQUE ? metrics.horizontalAdvance(line) : -1;
        int x = box.left;
        // DT_CENTER wins over DT_RIGHT. A line of 40 pixels in a box of 100 starts 30 pixels from
        // the left.
        if (format & DT_CENTER) x = box.left + (box.Width() - width) / 2;
        else if (format & DT_RIGHT) x = box.right - width;
        PaintLine(*target, font, state_.font->font, x, y, line, limit, state_.text, state_.bkMode,
                  state_.background, width);
        y += lineHeight;
    }
    return total;
}

// Measures the text as one line, without breaking it at line feeds or stripping prefixes as
// DrawText does.
CSize CDC::GetTextExtent(const CString& text) const {
    const QFontMetrics metrics(platform::ui::QFontFromLogFont(state_.font->font));
    return {metrics.horizontalAdvance(ToQString(text)), metrics.height()};
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const {
    if (!tm) return FALSE;
    const QFontMetrics metrics(platform::ui::QFontFromLogFont(state_.font->font));
    tm->tmHeight = metrics.height();
    tm->tmAscent = metrics.ascent();
    tm->tmDescent = metrics.descent();
    // The internal leading is the part of the cell height beyond the character height, which is
    // the font's pixel size.
    tm->tmInternalLeading = metrics.height() - platform::ui::QFontFromLogFont(state_.font->font).pixelSize();
    tm->tmExternalLeading = std::max(0, metrics.leading());
    tm->tmAveCharWidth = metrics.averageCharWidth();
    tm->tmMaxCharWidth = metrics.maxWidth();
    // A weight of 0 means no preference and is reported as 400.
    tm->tmWeight = state_.font->font.lfWeight == 0 ? FW_NORMAL : state_.font->font.lfWeight;
    tm->tmOverhang = 0; // the faces have true bold and italic forms
    return TRUE;
}
