#include "help/GazeRule.h"

namespace orvanta {
namespace {

int Band(int value, int start) {
    if (value < start) return 0;
    if (value < start + kGazeSize) return 1;
    return 2;
}

}  // namespace

int GazePicture(QPoint cursor, QPoint windowOuterTopLeft) {
    const int column = Band(cursor.x(), windowOuterTopLeft.x() + kGazeLeft);
    const int row = Band(cursor.y(), windowOuterTopLeft.y() + kGazeTop);
    return row * 3 + column + 1;
}

}  // namespace orvanta
