/*
 * Gives plain coordinate structs and classes derived from them that add arithmetic and tests but
 * no data. The classes convert implicitly from the structs, so values of either kind mix in calls
 * and expressions. Rectangle edges are stored as given: nothing orders them until NormalizeRect is
 * called.
 */
#pragma once

// Points, sizes and rectangles in the layout the window and drawing calls
// take: right and bottom lie just outside the rectangle.
#include "platform/os/wintypes.h"

struct POINT {
    LONG x = 0;
    LONG y = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

using LPPOINT = POINT*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;

class CPoint : public POINT {
public:
    CPoint() = default;
    CPoint(LONG px, LONG py) : POINT{px, py} {}
    CPoint(const POINT& point) : POINT(point) {}
    bool operator==(const CPoint& other) const { return x == other.x && y == other.y; }
    CPoint operator+(const CPoint& other) const { return {x + other.x, y + other.y}; }
    CPoint operator-(const CPoint& other) const { return {x - other.x, y - other.y}; }
};

class CSize : public SIZE {
public:
    CSize() = default;
    CSize(LONG width, LONG height) : SIZE{width, height} {}
    CSize(const SIZE& size) : SIZE(size) {}
    bool operator==(const CSize& other) const { return cx == other.cx && cy == other.cy; }
};

class CRect : public RECT {
public:
    CRect() = default;
    CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
    CRect(const RECT& rect) : RECT(rect) {}
    CRect(POINT topLeft, SIZE size) : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}

    // Negative while the edges are reversed; NormalizeRect puts them in order.
    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    CSize Size() const { return {Width(), Height()}; }
    CPoint TopLeft() const { return {left, top}; }
    CPoint BottomRight() const { return {right, bottom}; }
    // Division drops the fraction towards zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
    CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    // Reversed edges count as empty, not only zero width or height.
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool PtInRect(POINT point) const {
        // Left and top belong to the rectangle, right and bottom do not: 0 to 10 holds 9 but not
        // 10, so neighbours sharing an edge share no point.
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }

    void SetRect(LONG l, LONG t, LONG r, LONG b) { *this = CRect(l, t, r, b); }
    void SetRectEmpty() { *this = CRect(); }
    void OffsetRect(LONG dx, LONG dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void OffsetRect(POINT delta) { OffsetRect(delta.x, delta.y); }
    // Each side moves, so a width of 10 inflated by 2 becomes 14.
    void InflateRect(LONG dx, LONG dy) {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    // Deflating by more than half reverses the edges: 0 to 10 by 6 becomes 6 to 4, which is empty.
    void DeflateRect(LONG dx, LONG dy) { InflateRect(-dx, -dy); }
    void NormalizeRect();
    // Leaves the intersection; false (and an empty rectangle) when none.
    bool IntersectRect(const RECT& a, const RECT& b);
    bool UnionRect(const RECT& a, const RECT& b);

    // Compares edges, so two empty rectangles at different places are not equal.
    bool operator==(const CRect& other) const {
        return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
    }
    // Lets a CRect be passed where a call takes a RECT pointer. It points at this object, so the
    // call writes straight into it.
    operator RECT*() { return this; }
    operator const RECT*() const { return this; }
};
