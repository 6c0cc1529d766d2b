/*
 * Keeps the pending redraw area as a short list of rectangles that neither overlap nor touch,
 * merging each new one into any it meets and collapsing the list into one bounding rectangle once
 * it grows past kMaxRects.
 */
#include "platform/gui/ui/redraw_region.h"

#include <algorithm>

namespace kit {
namespace {

// Edges compare with <=, so rectangles that only share a border, such as (0, 0, 10, 10) and (10,
// 0, 5, 5), count as meeting and are merged.
bool meet(const PixelRect& a, const PixelRect& b) {
    return a.x <= b.right() && b.x <= a.right() && a.y <= b.bottom() && b.y <= a.bottom();
}

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    return {left, top, std::max(a.right(), b.right()) - left,
            std::max(a.bottom(), b.bottom()) - top};
}

} // namespace

PixelRect PixelRect::clippedTo(int areaWidth, int areaHeight) const {
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int r = std::min(right(), areaWidth);
    const int b = std::min(bottom(), areaHeight);
    // A rectangle wholly outside the area, such as x = -20 with width 10, gives r <= left and
    // comes back empty.
    if (r <= left || b <= top) return {};
    return {left, top, r - left, b - top};
}

void RedrawRegion::add(PixelRect rect) {
    if (rect.isEmpty()) return;
    // A merged rectangle can now meet others: keep merging until it stands alone.
    for (auto it = rects_.begin(); it != rects_.end();) {
        if (meet(*it, rect)) {
            rect = unite(*it, rect);
            rects_.erase(it);
            // Erasing invalidates the iterator, and the grown rectangle may now meet ones already
            // passed, so the scan starts over from the front.
            it = rects_.begin();
        } else {
            ++it;
        }
    }
    rects_.push_back(rect);
    if (rects_.size() > kMaxRects) {
        PixelRect all = rects_.front();
        for (const PixelRect& r : rects_)
            all = unite(all, r);
        rects_.assign(1, all);
    }
}

} // namespace kit
