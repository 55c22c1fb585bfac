#pragma once
// The about box's nine pictures: one friendly face looking in nine directions, painted at
// start-up so that no picture files need to ship with the program.
#include <QImage>

namespace orvanta {

inline constexpr int kGazePictureCount = 9;

// Picture `number` (1..9, reading order: 1 up-left, 2 up, 3 up-right, 4 left, 5 at the viewer,
// 6 right, 7 down-left, 8 down, 9 down-right), 100 x 100 pixels in 24-bit colour.
QImage PaintGazePicture(int number);

}  // namespace orvanta
