/*
 * Puts rectangle edges in order and combines two rectangles; each result is built in full before
 * it is assigned, so an argument may be the rectangle itself.
 */
#include "platform/ui/geometry.h"

#include <algorithm>
#include <utility>

void CRect::NormalizeRect() {
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

bool CRect::IntersectRect(const RECT& a, const RECT& b) {
    *this = CRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                  std::min(a.bottom, b.bottom));
    // Rectangles that only touch, such as 0 to 10 and 10 to 20, count as disjoint.
    if (IsRectEmpty()) {
        SetRectEmpty();
        return false;
    }
    return true;
}

bool CRect::UnionRect(const RECT& a, const RECT& b) {
    const CRect first(a);
    const CRect second(b);
    // An empty rectangle is left out, or a default one would stretch the union to the origin.
    if (first.IsRectEmpty())
        *this = second;
    else if (second.IsRectEmpty())
        *this = first;
    else
        *this = CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom));
    return !IsRectEmpty();
}
