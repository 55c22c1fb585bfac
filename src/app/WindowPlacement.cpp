#include "app/WindowPlacement.h"

#include <algorithm>

namespace orvanta {

QRect FirstStartPlace(const QRect& arranged, const QRect& available, const QMargins& frame) {
    const double sx = std::min(1.0, double(available.width()) / kArrangementScreen.width());
    const double sy = std::min(1.0, double(available.height()) / kArrangementScreen.height());
    const int roomW = std::max(1, available.width() - frame.left() - frame.right());
    const int roomH = std::max(1, available.height() - frame.top() - frame.bottom());
    const int w = std::min(roomW, std::max(1, int(arranged.width() * sx)));
    const int h = std::min(roomH, std::max(1, int(arranged.height() * sy)));
    // Positions are taken relative to the screen's free area, so a panel at the top or the left
    // does not cover the windows placed at 0.
    const int left = available.left() + frame.left();
    const int top = available.top() + frame.top();
    const int x = std::clamp(left + int(arranged.x() * sx), left, left + roomW - w);
    const int y = std::clamp(top + int(arranged.y() * sy), top, top + roomH - h);
    return QRect(x, y, w, h);
}

}  // namespace orvanta
