#pragma once
// Which of the about box's nine pictures looks toward the mouse pointer.
#include <QPoint>

namespace orvanta {

// Size and place of the reference rectangle: the pictures' own offset inside the panel (5, 16)
// and their size, measured from the window's OUTER top-left corner (frame included), not from
// the pictures' place on the screen.
inline constexpr int kGazeLeft = 5;
inline constexpr int kGazeTop = 16;
inline constexpr int kGazeSize = 100;

// The picture number 1..9 in reading order (1 up-left, 5 at the viewer, 9 down-right) for a
// pointer at `cursor`, both points in screen coordinates. The rectangle's left and top edges
// belong to it, its right and bottom edges do not.
int GazePicture(QPoint cursor, QPoint windowOuterTopLeft);

}  // namespace orvanta
