/*
 * Draws lines, boxes, shapes and bitmap copies into a 32-bit image, using a pen and brush selected
 * by handle. Target() names the image: an attached one first, else a memory context's bitmap, else
 * none. Clip() is the state's clip cut to that image, and painting is held to it. Straight pieces
 * end in DrawLine and FillBox, which write pixel rows directly, while polygon fills and ellipses
 * go through QPainter. The selected objects, colours, position and clip live in one State, which
 * SaveDC and RestoreDC copy as a whole. Drawing calls also report themselves through Record, which
 * formats text only while a recording is current.
 */
#include "platform/ui/draw/dc.h"

#include "platform/ui/draw/draw_recording.h"
#include "platform/ui/draw/record_line.h"
#include "platform/ui/draw/gdi_store.h"
#include "platform/ui/draw/stock_objects.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <utility>

using platform::gdi::Kind;
using platform::gdi::Line;
using platform::gdi::RectText;
using platform::gdi::ToQRgb;

namespace {

// Atomic, so contexts built on different threads never share a serial. A recording turns the
// serial into the number it prints after "dc".
std::atomic<unsigned long long> nextSerial{1};

// Colours are printed as COLORREF values, blue in the high byte, so pure red reads 0x0000FF.
std::string Describe(const platform::gdi::Object& o) {
    switch (o.kind) {
    case Kind::Pen: return Line("pen(%d,%d,0x%06X)", o.penStyle, o.penWidth, o.colour);
    case Kind::Brush: return o.nullBrush ? Line("brush(null)") : Line("brush(0x%06X)", o.colour);
    case Kind::Font:
        return Line("font(%s,%d,%d,%d)", platform::gdi::FaceName(o.font).ToUtf8().c_str(), o.font.lfHeight,
                    o.font.lfWeight, o.font.lfEscapement);
    case Kind::Bitmap: return Line("bitmap(%dx%d)", o.image.width(), o.image.height());
    }
    return "?";
}

// Length along either axis beyond which DrawLine cuts a line to the clip before stepping along it.
constexpr std::int64_t kLongestLine = 1 << 15;
// The count at which Temporary starts to sweep. It is no hard cap, since wrappers of live handles
// stay.
constexpr std::size_t kTemporariesKept = 256;

// The part of a segment inside a box grown by `margin` (Liang and Barsky),
// as rounded end points; nothing when it misses the box.
std::optional<std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>> CutToBox(POINT from, POINT to,
                                                                                            const CRect& box,
                                                                                            int margin) {
    // Points on the segment are from + t * (to - from), with t running from 0 to 1. The
    // subtraction is done in double because two far-apart coordinates can differ by more than a
    // LONG holds.
    const double x0 = from.x, y0 = from.y, dx = double(to.x) - from.x, dy = double(to.y) - from.y;
    double t0 = 0.0, t1 = 1.0;
    // One entry for each side: left, right, top, bottom. A point at t is on the inner side where t
    // * p <= q, so a negative p means the segment enters across that side and a positive p means
    // it leaves.
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {x0 - (box.left - margin), (box.right + margin) - x0, y0 - (box.top - margin),
                        (box.bottom + margin) - y0};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: either all of the segment is beyond it, or the side sets no
        // limit. Dividing by p is not possible here.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return std::nullopt;
            continue;
        }
        // Entering raises t0 and leaving lowers t1. From 0,0 to 100000,0 with a box from 0 to 100
        // and margin 1, the left side gives t = -0.00001, so t0 stays 0; the right side gives 101
        // / 100000, so the cut end is 101,0.
        const double t = q[i] / p[i];
        if (p[i] < 0.0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
    }
    // The segment leaves past one side before it has entered by another, so it passes the box by.
    if (t0 > t1) return std::nullopt;
    return std::tuple{std::llround(x0 + t0 * dx), std::llround(y0 + t0 * dy), std::llround(x0 + t1 * dx),
                      std::llround(y0 + t1 * dy)};
}

// Each point brings its own leading space, so the text can follow the call's name directly, as in
// "Polyline 1,2 3,4".
std::string PointsText(const POINT* points, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += Line(" %d,%d", points[i].x, points[i].y);
    return text;
}

} // namespace

// Selecting the stock pen and brush here is what lets the drawing methods use state_.pen and
// state_.brush without a null test; Select never stores a null object later.
CDC::CDC() : serial_(nextSerial++) {
    // The defaults every context starts with; not part of its drawing record.
    for (const int stock : {BLACK_PEN, WHITE_BRUSH, SYSTEM_FONT}) Select(GetStockObject(stock), false);
}

// The wrappers give up their handles before the map destroys them, because the context owns the
// wrappers but not the objects behind them. Pointers that SelectObject returned end with the
// context.
CDC::~CDC() {
    for (auto& [handle, wrapper] : temporaries_) wrapper->Detach();
}

// The argument is not used. The attached image has to go first, since Target() would prefer it to
// the new bitmap. The null handle makes the first bitmap selection return null.
BOOL CDC::CreateCompatibleDC(CDC*) {
    DetachImage();
    memory_ = true;
    bitmap_ = platform::gdi::NewBitmap(1, 1);
    bitmapHandle_ = nullptr;
    state_.clip = CRect(0, 0, 1, 1);
    return TRUE;
}

// Drops the context's hold on its bitmap; pen, brush, font and an attached image stay as they are.
BOOL CDC::DeleteDC() {
    memory_ = false;
    bitmap_.reset();
    bitmapHandle_ = nullptr;
    return TRUE;
}

// A context has either a bitmap or an attached image, so the memory side is cleared first. The
// clip replaces the old one and may be larger than the image, as Clip() cuts it at each use.
void CDC::AttachImage(QImage& surface, const CRect& clip) {
    DeleteDC();
    attached_ = &surface;
    state_.clip = clip;
}

void CDC::DetachImage() { attached_ = nullptr; }

const QImage* CDC::Surface() const { return Target(); }

QImage* CDC::Target() const {
    if (attached_) return attached_;
    return memory_ && bitmap_ ? &bitmap_->image : nullptr;
}

// Worked out at each call, since the surface can change under the same state. With no surface the
// result is empty, and Plot, FillBox and GetPixel count on that to use Target() without a null
// test.
CRect CDC::Clip() const {
    const QImage* target = Target();
    if (!target) return {};
    CRect clip;
    clip.IntersectRect(state_.clip, CRect(0, 0, target->width(), target->height()));
    return clip;
}

bool CDC::IsRecording() {
    return platform::ui::ScopedDrawRecording::Current() != nullptr;
}

void CDC::RecordLine(const std::string& line) {
    if (auto* recording = platform::ui::ScopedDrawRecording::Current()) {
        recording->Add(Line("dc%d ", recording->NumberOf(serial_)) + line);
    }
}

// Gives one wrapper for each handle, so asking again for a handle still in the map returns the
// same pointer. The context keeps ownership and callers must not delete it. T has to match the
// kind of the handle. A null handle, as after the first bitmap selection, gives null.
template <class T> T* CDC::Temporary(HGDIOBJ handle) {
    if (handle == nullptr) return nullptr;
    if (temporaries_.size() >= kTemporariesKept) {
        // A long-lived layer that selects a new object at every redraw would
        // otherwise collect wrappers without end: the ones of deleted
        // objects go, as the class library drops its temporaries when idle.
        // (Destroying the wrapper of a deleted handle deletes nothing.)
        std::erase_if(temporaries_,
                      [&](const auto& entry) { return entry.first != handle && !platform::gdi::Find(entry.first); });
    }
    // The lookup adds an empty slot for a new handle, which is filled just below.
    auto& wrapper = temporaries_[handle];
    if (!wrapper) {
        wrapper = std::make_unique<T>();
        wrapper->m_hObject = handle;
    }
    return static_cast<T*>(wrapper.get());
}

// Returns the handle selected before, or null with nothing changed when the handle is unknown. The
// state keeps a shared reference beside the handle, so a selected or saved object stays alive as
// long as the state refers to it.
HGDIOBJ CDC::Select(HGDIOBJ handle, bool record) {
    const auto object = platform::gdi::Find(handle);
    if (!object) return nullptr;
    HGDIOBJ previous = nullptr;
    switch (object->kind) {
    case Kind::Pen:
        previous = state_.penHandle;
        state_.pen = object;
        state_.penHandle = handle;
        break;
    case Kind::Brush:
        previous = state_.brushHandle;
        state_.brush = object;
        state_.brushHandle = handle;
        break;
    case Kind::Font:
        previous = state_.fontHandle;
        state_.font = object;
        state_.fontHandle = handle;
        break;
    case Kind::Bitmap:
        // Only a memory context takes a bitmap.
        if (!memory_) return nullptr;
        // The bitmap is held outside State, so SaveDC and RestoreDC do not change which one is
        // selected.
        previous = bitmapHandle_;
        bitmap_ = object;
        bitmapHandle_ = handle;
        // A new bitmap opens the clip to its full size, dropping earlier narrowing by
        // IntersectClipRect.
        state_.clip = CRect(0, 0, object->image.width(), object->image.height());
        break;
    }
    if (record)
        Record([&] { return Line("SelectObject %s", Describe(*object).c_str()); });
    // The first bitmap of a memory context is its own, not to be given out.
    return previous;
}

HGDIOBJ CDC::SelectObject(HGDIOBJ handle) { return Select(handle); }
// The previous object is of the same kind as the one selected.
CPen* CDC::SelectObject(CPen* pen) { return static_cast<CPen*>(SelectObject(static_cast<CGdiObject*>(pen))); }
// The cast picks the CGdiObject overload; without it the call would choose this same method again
// and never end.
CBrush* CDC::SelectObject(CBrush* brush) {
    return static_cast<CBrush*>(SelectObject(static_cast<CGdiObject*>(brush)));
}
CFont* CDC::SelectObject(CFont* font) { return static_cast<CFont*>(SelectObject(static_cast<CGdiObject*>(font))); }
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
    return static_cast<CBitmap*>(SelectObject(static_cast<CGdiObject*>(bitmap)));
}

// A null or unknown object selects nothing and gives null. The kind of the new object also tells
// which wrapper type the previous one needs, because each kind has its own slot.
CGdiObject* CDC::SelectObject(CGdiObject* object) {
    const auto found = object ? platform::gdi::Find(object->m_hObject) : nullptr;
    if (!found) return nullptr;
    const HGDIOBJ previous = Select(object->m_hObject);
    switch (found->kind) {
    case Kind::Pen: return Temporary<CPen>(previous);
    case Kind::Brush: return Temporary<CBrush>(previous);
    case Kind::Font: return Temporary<CFont>(previous);
    case Kind::Bitmap: return Temporary<CBitmap>(previous);
    }
    return nullptr;
}

// The wrapper can live on the stack, since selecting keeps its handle and the shared object but
// not its address.
CGdiObject* CDC::SelectStockObject(int id) {
    CGdiObject stock;
    stock.m_hObject = GetStockObject(id);
    CGdiObject* previous = SelectObject(&stock);
    stock.Detach(); // stock objects are never deleted anyway
    return previous;
}

HFONT CDC::GetCurrentFont() const { return static_cast<HFONT>(state_.fontHandle); }

COLORREF CDC::SetTextColor(COLORREF colour) {
    Record([&] { return Line("SetTextColor 0x%06X", colour); });
    return std::exchange(state_.text, colour);
}
COLORREF CDC::GetTextColor() const { return state_.text; }
COLORREF CDC::SetBkColor(COLORREF colour) {
    Record([&] { return Line("SetBkColor 0x%06X", colour); });
    return std::exchange(state_.background, colour);
}
COLORREF CDC::GetBkColor() const { return state_.background; }
int CDC::SetBkMode(int mode) {
    // An unknown mode is refused before it is recorded or stored.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    Record([&] { return Line("SetBkMode %s", mode == TRANSPARENT ? "transparent" : "opaque"); });
    return std::exchange(state_.bkMode, mode);
}
int CDC::GetBkMode() const { return state_.bkMode; }

// The result is the new depth, counted from 1, and is the number RestoreDC takes.
int CDC::SaveDC() {
    saved_.push_back(state_);
    return static_cast<int>(saved_.size());
}

BOOL CDC::RestoreDC(int saved) {
    // Negative numbers count back from the top: with three states saved, -1 gives 3 + 1 - 1 = 3
    // and -2 gives 2. Zero falls outside the range and fails below.
    const int level = saved < 0 ? static_cast<int>(saved_.size()) + 1 + saved : saved;
    if (level < 1 || level > static_cast<int>(saved_.size())) return FALSE;
    // Copied before the resize, which drops this level and those above it: restoring 2 of 3 leaves
    // one saved state.
    state_ = saved_[level - 1];
    saved_.resize(level - 1);
    return TRUE;
}

int CDC::GetClipBox(LPRECT rect) const {
    const CRect clip = Clip();
    if (rect) *rect = clip;
    return clip.IsRectEmpty() ? NULLREGION : SIMPLEREGION;
}

// Can only narrow the clip. To widen it again, restore a saved state, select a bitmap or attach an
// image.
int CDC::IntersectClipRect(LPCRECT rect) {
    if (!rect) return 0;
    Record([&] { return "IntersectClipRect " + RectText(*rect); });
    state_.clip.IntersectRect(state_.clip, *rect);
    return state_.clip.IsRectEmpty() ? NULLREGION : SIMPLEREGION;
}

void CDC::Plot(int x, int y, COLORREF colour) {
    if (!Clip().PtInRect({x, y})) return;
    // The cast needs a surface with 32 bits per pixel. The clip test above keeps x and y inside
    // the image.
    reinterpret_cast<QRgb*>(Target()->scanLine(y))[x] = ToQRgb(colour);
}

// Right and bottom are exclusive. An empty box, one outside the clip or a missing surface ends at
// the intersection.
void CDC::FillBox(const CRect& box, COLORREF colour) {
    CRect area;
    if (!area.IntersectRect(box, Clip())) return;
    const QRgb value = ToQRgb(colour);
    QImage* target = Target();
    for (int y = area.top; y < area.bottom; ++y) {
        auto* row = reinterpret_cast<QRgb*>(target->scanLine(y));
        std::fill(row + area.left, row + area.right, value);
    }
}

void CDC::DrawLine(CPoint from, CPoint to) {
    const auto& pen = *state_.pen;
    const CRect clip = Clip();
    if (pen.penStyle == PS_NULL || clip.IsRectEmpty()) return;
    // Offsets of the pen's square around a point, both inclusive. Width 1 gives 0 to 0, width 2
    // gives 0 to 1, width 3 gives -1 to 1 and width 4 gives -1 to 2, so an even width puts its
    // extra pixel to the right and below.
    const int low = -(pen.penWidth - 1) / 2, high = pen.penWidth / 2;
    // A line far off the clip draws nothing; one reaching far beyond it is
    // cut to the clip first, so that no line takes more steps than a
    // surface is wide.
    const std::int64_t reach = high + 1;
    // The sums are 64-bit, so coordinates near the ends of the LONG range do not wrap round and
    // pass for visible.
    if (std::max(from.x, to.x) + reach < clip.left || std::min<std::int64_t>(from.x, to.x) - reach >= clip.right ||
        std::max(from.y, to.y) + reach < clip.top || std::min<std::int64_t>(from.y, to.y) - reach >= clip.bottom) {
        return;
    }
    std::int64_t x = from.x, y = from.y, endX = to.x, endY = to.y;
    // Shorter lines keep their true ends, so rounding at the clip cannot shift their pixels.
    if (std::max(std::abs(endX - x), std::abs(endY - y)) > kLongestLine) {
        // With this margin a cut end lies so far outside that the pen's square there does not
        // touch the clip. Leaving out the new end point therefore loses nothing visible.
        const auto cut = CutToBox(from, to, clip, static_cast<int>(reach));
        if (!cut) return;
        std::tie(x, y, endX, endY) = *cut;
    }
    // Bresenham's steps from the start, the end point itself not drawn; a
    // wide pen puts a square of its width at each step.
    const std::int64_t dx = std::abs(endX - x), dy = std::abs(endY - y);
    const int sx = x < endX ? 1 : -1, sy = y < endY ? 1 : -1;
    if (dx == 0 && dy == 0) return;
    if (dx == 0 || dy == 0) {
        // A level or upright line (a grid's, a frame's) covers one box: its
        // steps' squares side by side, filled at once. The box is cut to the
        // clip while its numbers are wide, since a wide pen may reach past
        // the range of a coordinate.
        const std::int64_t lastX = dx == 0 ? x : endX - sx, lastY = dy == 0 ? y : endY - sy;
        // From 2,5 to 6,5 with a pen of width 1, lastX is 5 and the box is 2,5 to 6,6: four
        // pixels, without the end. Drawn the other way, lastX is 3 and the pixels are 3 to 6.
        const std::int64_t left = std::min(x, lastX), right = std::max(x, lastX);
        const std::int64_t top = std::min(y, lastY), bottom = std::max(y, lastY);
        // A box wholly beyond the clip collapses to no width or height, and FillBox then draws
        // nothing.
        const auto inX = [&](std::int64_t v) {
            return static_cast<int>(std::clamp<std::int64_t>(v, clip.left, clip.right));
        };
        const auto inY = [&](std::int64_t v) {
            return static_cast<int>(std::clamp<std::int64_t>(v, clip.top, clip.bottom));
        };
        FillBox(CRect(inX(left + low), inY(top + low), inX(right + high + 1), inY(bottom + high + 1)),
                pen.colour);
        return;
    }
    // The surface's rows found once, not at every step.
    uchar* const bits = Target()->bits();
    const qsizetype rowBytes = Target()->bytesPerLine();
    const QRgb value = ToQRgb(pen.colour);
    // From 0,0 to 3,1 the error starts at 3 - 1 = 2. The pixels are 0,0 then 1,0 then 2,1, and the
    // loop stops on reaching 3,1.
    std::int64_t error = dx - dy;
    while (x != endX || y != endY) {
        const int px = static_cast<int>(x), py = static_cast<int>(y);
        if (pen.penWidth > 1) FillBox(CRect(px + low, py + low, px + high + 1, py + high + 1), pen.colour);
        else if (clip.PtInRect({px, py})) reinterpret_cast<QRgb*>(bits + py * rowBytes)[px] = value;
        // Taken once, before either change, so both tests judge the same error; when both hold,
        // the step is diagonal.
        const std::int64_t twice = 2 * error;
        if (twice > -dy) {
            error -= dy;
            x += sx;
        }
        if (twice < dx) {
            error += dx;
            y += sy;
        }
    }
}

CPoint CDC::MoveTo(int x, int y) {
    Record([&] { return Line("MoveTo %d,%d", x, y); });
    return std::exchange(state_.position, CPoint(x, y));
}

// The position moves to the new point even when the line is clipped away or the pen is null.
BOOL CDC::LineTo(int x, int y) {
    Record([&] { return Line("LineTo %d,%d", x, y); });
    DrawLine(state_.position, {x, y});
    state_.position = CPoint(x, y);
    return TRUE;
}

// Neither uses nor moves the current position. Each segment leaves out its end, which the next one
// draws as its start, so only the last point stays undrawn.
BOOL CDC::Polyline(const POINT* points, int count) {
    if (!points || count < 2) return FALSE;
    Record([&] { return "Polyline" + PointsText(points, count); });
    for (int i = 1; i < count; ++i) DrawLine(points[i - 1], points[i]);
    return TRUE;
}

BOOL CDC::Polygon(const POINT* points, int count) {
    if (!points || count < 2 || !Target()) return FALSE;
    Record([&] { return "Polygon" + PointsText(points, count); });
    // The fill goes first, without a pen, and the outline is laid over it. The painter lives only
    // in this block, so it has finished before DrawLine writes to the same image.
    if (!state_.brush->nullBrush) {
        QPolygon polygon;
        for (int i = 0; i < count; ++i) polygon << QPoint(points[i].x, points[i].y);
        QPainter painter(Target());
        const CRect clip = Clip();
        painter.setClipRect(clip.left, clip.top, clip.Width(), clip.Height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(ToQRgb(state_.brush->colour)));
        painter.drawPolygon(polygon, Qt::OddEvenFill);
    }
    // The remainder leads the last point back to the first. Each edge draws its start and omits
    // its end, so no corner is left open.
    for (int i = 0; i < count; ++i) DrawLine(points[i], points[(i + 1) % count]);
    return TRUE;
}

// Recorded before the size check, so a refused rectangle still appears in the record.
BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
    Record([&] { return Line("Rectangle %d,%d,%d,%d", left, top, right, bottom); });
    if (right - left < 1 || bottom - top < 1) return FALSE;
    const bool outlined = state_.pen->penStyle != PS_NULL;
    if (!state_.brush->nullBrush) {
        // Without a pen the fill stops one pixel short on the right and bottom.
        const CRect fill = outlined ? CRect(left + 1, top + 1, right - 1, bottom - 1)
                                    : CRect(left, top, right - 1, bottom - 1);
        FillBox(fill, state_.brush->colour);
    }
    if (outlined) {
        // Corners lie on the last pixels inside, as right and bottom are exclusive. For 0,0,4,3
        // they are 0,0 then 3,0 then 3,2 then 0,2, and the fill before them covered 1,1 to 3,2.
        // Coming after the fill, a wide pen paints over part of it.
        const POINT corners[] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
        for (int i = 0; i < 4; ++i) DrawLine(corners[i], corners[(i + 1) % 4]);
    }
    return TRUE;
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom) {
    Record([&] { return Line("Ellipse %d,%d,%d,%d", left, top, right, bottom); });
    if (right - left < 2 || bottom - top < 2 || !Target()) return FALSE;
    QPainter painter(Target());
    const CRect clip = Clip();
    painter.setClipRect(clip.left, clip.top, clip.Width(), clip.Height());
    if (state_.pen->penStyle == PS_NULL) painter.setPen(Qt::NoPen);
    else painter.setPen(QPen(QColor(ToQRgb(state_.pen->colour)), state_.pen->penWidth <= 1 ? 0 : state_.pen->penWidth));
    if (state_.brush->nullBrush) painter.setBrush(Qt::NoBrush);
    else painter.setBrush(QColor(ToQRgb(state_.brush->colour)));
    // Qt's outline adds the pen's width to the size given, hence one less here: 0,0,10,10 becomes
    // 9 by 9, which a one-pixel pen brings to 10 by 10.
    painter.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
    return TRUE;
}

// A handle that is not a brush is ignored. A null brush is recorded but paints nothing.
void CDC::FillRect(LPCRECT rect, HBRUSH brush) {
    const auto object = platform::gdi::Find(brush);
    if (!rect || !object || object->kind != Kind::Brush) return;
    Record([&] { return "FillRect " + RectText(*rect) + " " + Describe(*object); });
    if (!object->nullBrush) FillBox(*rect, object->colour);
}

void CDC::FillRect(LPCRECT rect, CBrush* brush) {
    if (brush) FillRect(rect, static_cast<HBRUSH>(*brush));
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF colour) {
    if (!rect) return;
    Record([&] { return "FillSolidRect " + RectText(*rect) + Line(" 0x%06X", colour); });
    // The colour stays as the background colour after the call, even if the whole box is clipped
    // away; a caller that needs the old one must set it again.
    state_.background = colour;
    FillBox(*rect, colour);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF colour) {
    // Adds in 64 bits and clamps: 2000000000 + 2000000000 becomes 2147483647, where a 32-bit sum
    // would not fit.
    const auto end = [](int start, int size) {
        return static_cast<LONG>(std::clamp<std::int64_t>(std::int64_t{start} + size, INT32_MIN, INT32_MAX));
    };
    const CRect rect(x, y, end(x, cx), end(y, cy));
    FillSolidRect(&rect, colour);
}

COLORREF CDC::SetPixel(int x, int y, COLORREF colour) {
    Record([&] { return Line("SetPixel %d,%d 0x%06X", x, y, colour); });
    if (!Clip().PtInRect({x, y})) return CLR_INVALID;
    Plot(x, y, colour);
    return colour;
}

// Reads are held to the clip as well, so a pixel inside the image but outside the clip gives
// CLR_INVALID.
COLORREF CDC::GetPixel(int x, int y) const {
    if (!Clip().PtInRect({x, y})) return CLR_INVALID;
    return platform::gdi::FromQRgb(Target()->pixel(x, y));
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSource, int ySource, DWORD rop) {
    Record([&] {
        return Line("BitBlt %d,%d %dx%d from dc%d %d,%d rop 0x%08X", x, y, width, height,
                    source && platform::ui::ScopedDrawRecording::Current()
                        ? platform::ui::ScopedDrawRecording::Current()->NumberOf(source->serial_)
                        : 0,
                    xSource, ySource, rop);
    });
    if (!source || !source->Target() || !Target() || (rop != SRCCOPY && rop != SRCAND && rop != SRCPAINT)) {
        return FALSE;
    }
    // No surface is larger than this; it keeps the sums below in range.
    width = std::min(width, 1 << 15);
    height = std::min(height, 1 << 15);
    // Widened before abs, because the lowest int has no positive counterpart. Empty or very
    // distant copies count as success with nothing drawn.
    if (width <= 0 || height <= 0 || std::abs(std::int64_t{xSource}) > (1 << 30) ||
        std::abs(std::int64_t{ySource}) > (1 << 30) || std::abs(std::int64_t{x}) > (1 << 30) ||
        std::abs(std::int64_t{y}) > (1 << 30)) {
        return TRUE;
    }
    // The part that both surfaces have, taken first so that a copy within
    // one surface (scrolling) reads what was there before.
    const QImage& from = *source->Target();
    // Only the source's image bounds matter here, not its clip. Target pixels whose source would
    // lie outside that image are left as they were.
    CRect sourceArea;
    sourceArea.IntersectRect(CRect(xSource, ySource, xSource + width, ySource + height),
                             CRect(0, 0, from.width(), from.height()));
    if (sourceArea.IsRectEmpty()) return TRUE;
    const QImage block = from.copy(sourceArea.left, sourceArea.top, sourceArea.Width(), sourceArea.Height());
    // Offset from source to target coordinates. Copying 5 by 5 to 10,0 from -2,0 leaves source
    // columns 0 to 2, dx is 12, and they land in columns 12 to 14.
    const int dx = x - xSource, dy = y - ySource;
    CRect area = sourceArea;
    area.OffsetRect(dx, dy);
    if (!area.IntersectRect(area, Clip())) return TRUE;
    QImage* target = Target();
    for (int row = area.top; row < area.bottom; ++row) {
        auto* out = reinterpret_cast<QRgb*>(target->scanLine(row));
        // The block starts at the corner of sourceArea, so going back takes both the offset and
        // that corner away from the target position.
        const auto* in = reinterpret_cast<const QRgb*>(block.constScanLine(row - dy - sourceArea.top));
        for (int col = area.left; col < area.right; ++col) {
            // The high byte is set so that SRCCOPY and SRCPAINT leave it full and SRCAND does not
            // clear it. With SRCAND white keeps the target's colour and black blackens it; with
            // SRCPAINT black keeps it.
            const QRgb s = in[col - dx - sourceArea.left] | 0xFF000000u;
            if (rop == SRCCOPY) out[col] = s;
            else if (rop == SRCAND) out[col] &= s;
            else out[col] |= s;
        }
    }
    return TRUE;
}
