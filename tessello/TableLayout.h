#pragma once
// Where the thumbnails of a page go: a grid of equal cells with borders between and around them.
#include "Canvas.h"

namespace orvanta::tessello {

class TableLayout {
  public:
    // `aspect` is the clip's display width over height. Throws std::invalid_argument when the
    // thumbnails would not fit or the page would be too tall for a JPEG picture.
    TableLayout(int pageWidth, int columns, int rows, int border, double aspect);

    int pageWidth() const { return pageWidth_; }
    int pageHeight() const { return pageHeight_; }
    int cellsPerPage() const { return columns_ * rows_; }
    int thumbWidth() const { return thumbWidth_; }
    int thumbHeight() const { return thumbHeight_; }
    // Cell `index` of a page, in reading order (left to right, top to bottom).
    Rect Cell(int index) const;

  private:
    int pageWidth_, columns_, rows_, border_;
    int thumbWidth_, thumbHeight_, pageHeight_, left_;
};

}  // namespace orvanta::tessello
