#include "Canvas.h"

#include <algorithm>

namespace orvanta::tessello {

Canvas::Canvas(int width, int height, Rgb fill)
    : width_(width),
      height_(height),
      pixels_(std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(width) *
                                                             height * 3)) {
    FillRect({0, 0, width, height}, fill);
}

Rect Canvas::Clip(Rect r) const {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.width, width_), y1 = std::min(r.y + r.height, height_);
    return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

void Canvas::FillRect(Rect r, Rgb c) {
    r = Clip(r);
    for (int y = r.y; y < r.y + r.height; ++y) {
        std::uint8_t* p = at(r.x, y);
        for (int x = 0; x < r.width; ++x, p += 3) {
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
}

void Canvas::Darken(Rect r, int keepQuarters) {
    r = Clip(r);
    for (int y = r.y; y < r.y + r.height; ++y) {
        std::uint8_t* p = at(r.x, y);
        for (int i = 0; i < r.width * 3; ++i)
            p[i] = static_cast<std::uint8_t>(p[i] * keepQuarters / 4);
    }
}

}  // namespace orvanta::tessello
