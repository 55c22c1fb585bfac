#include "TableLayout.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace orvanta::tessello {

namespace {
constexpr int kSmallestThumb = 8;
constexpr int kLargestJpegSide = 65500;
}  // namespace

TableLayout::TableLayout(int pageWidth, int columns, int rows, int border, double aspect)
    : pageWidth_(pageWidth), columns_(columns), rows_(rows), border_(border) {
    thumbWidth_ = (pageWidth - (columns + 1) * border) / columns;
    if (thumbWidth_ < kSmallestThumb)
        throw std::invalid_argument("width " + std::to_string(pageWidth) + " leaves no room for " +
                                    std::to_string(columns) + " columns with borders of " +
                                    std::to_string(border));
    thumbHeight_ = std::max(1, static_cast<int>(std::lround(thumbWidth_ / aspect)));
    const long long height = static_cast<long long>(rows) * thumbHeight_ + (rows + 1LL) * border;
    if (height > kLargestJpegSide)
        throw std::invalid_argument("a page would be " + std::to_string(height) +
                                    " pixels high, more than a JPEG picture can hold");
    pageHeight_ = static_cast<int>(height);
    // Pixels that do not divide evenly among the columns widen the outer borders, half each side.
    const int spare = pageWidth - columns * thumbWidth_ - (columns + 1) * border;
    left_ = border + spare / 2;
}

Rect TableLayout::Cell(int index) const {
    const int column = index % columns_, row = index / columns_;
    return {left_ + column * (thumbWidth_ + border_), border_ + row * (thumbHeight_ + border_),
            thumbWidth_, thumbHeight_};
}

}  // namespace orvanta::tessello
