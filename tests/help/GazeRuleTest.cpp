#include <gtest/gtest.h>

#include <set>

#include "help/GazePictures.h"
#include "help/GazeRule.h"

namespace orvanta {
namespace {

struct GazeCase {
    QPoint window;  // the window's outer top-left corner
    QPoint cursor;
    int picture;
};

TEST(GazeRule, PictureFollowsPointerAroundTheReferenceRectangle) {
    // Window at (200, 150): the rectangle spans x 205..304 and y 166..265.
    const QPoint w(200, 150);
    const GazeCase cases[] = {
        {w, {0, 0}, 1},
        {w, {255, 0}, 2},
        {w, {2000, 0}, 3},
        {w, {0, 216}, 4},
        {w, {255, 216}, 5},
        {w, {2000, 216}, 6},
        {w, {0, 2000}, 7},
        {w, {255, 2000}, 8},
        {w, {2000, 2000}, 9},
        // Left and top edges belong to the rectangle...
        {w, {205, 216}, 5},
        {w, {204, 216}, 4},
        {w, {255, 166}, 5},
        {w, {255, 165}, 2},
        // ...right and bottom edges do not.
        {w, {304, 216}, 5},
        {w, {305, 216}, 6},
        {w, {255, 265}, 5},
        {w, {255, 266}, 8},
        // Corners exactly.
        {w, {205, 166}, 5},
        {w, {204, 165}, 1},
        {w, {305, 165}, 3},
        {w, {204, 266}, 7},
        {w, {305, 266}, 9},
        {w, {304, 265}, 5},
        // A window left of and above the primary screen.
        {{-400, -300}, {-395, -284}, 5},
        {{-400, -300}, {-396, -285}, 1},
        {{-400, -300}, {0, 0}, 9},
        {{0, 0}, {0, 0}, 1},
        {{0, 0}, {5, 16}, 5},
        {{0, 0}, {105, 116}, 9},
    };
    for (const GazeCase& c : cases)
        EXPECT_EQ(GazePicture(c.cursor, c.window), c.picture)
            << "window (" << c.window.x() << "," << c.window.y() << ") pointer (" << c.cursor.x()
            << "," << c.cursor.y() << ")";
}

TEST(GazePictures, NineDistinctPicturesOfOneHundredPixelsIn24BitColour) {
    std::set<QByteArray> seen;
    for (int n = 1; n <= kGazePictureCount; ++n) {
        const QImage picture = PaintGazePicture(n);
        EXPECT_EQ(picture.size(), QSize(100, 100)) << n;
        EXPECT_EQ(picture.format(), QImage::Format_RGB888) << n;
        seen.insert(
            QByteArray(reinterpret_cast<const char*>(picture.constBits()), picture.sizeInBytes()));
    }
    EXPECT_EQ(seen.size(), 9u) << "every direction must look different";
    EXPECT_THROW(PaintGazePicture(0), std::out_of_range);
    EXPECT_THROW(PaintGazePicture(10), std::out_of_range);
}

}  // namespace
}  // namespace orvanta
