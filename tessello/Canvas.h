#pragma once
// A packed 24-bit RGB picture in memory: the page being drawn before it is encoded.
#include <cstdint>
#include <memory>

namespace orvanta::tessello {

struct Rgb {
    std::uint8_t r, g, b;
};

struct Rect {
    int x, y, width, height;
};

class Canvas {
  public:
    Canvas(int width, int height, Rgb fill);

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return width_ * 3; }
    std::uint8_t* row(int y) { return pixels_.get() + static_cast<std::size_t>(y) * stride(); }
    const std::uint8_t* row(int y) const {
        return pixels_.get() + static_cast<std::size_t>(y) * stride();
    }
    std::uint8_t* at(int x, int y) { return row(y) + x * 3; }

    // Both clip the rectangle to the picture.
    void FillRect(Rect r, Rgb colour);
    // Blends the area toward black, keeping a trace of the picture under it.
    void Darken(Rect r, int keepQuarters);

  private:
    Rect Clip(Rect r) const;
    int width_, height_;
    std::unique_ptr<std::uint8_t[]> pixels_;  // not zeroed first: the fill sets every byte
};

}  // namespace orvanta::tessello
