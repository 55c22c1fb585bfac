/*
 * Reads a stream's display matrix to find the clockwise quarter turns that show its picture
 * upright, and copies one-byte sample planes turned by that many quarter turns, reading each
 * destination sample from its source position.
 */
#include "media/Rotation.h"

extern "C" {
#include <libavutil/display.h>
}

#include <cmath>
#include <cstddef>

namespace orvanta::media {

int QuarterTurns(const AVStream* stream) {
    const auto* matrix = reinterpret_cast<const std::int32_t*>(
        av_stream_get_side_data(const_cast<AVStream*>(stream), AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (!matrix) return 0;
    // The library gives the turn counterclockwise, in degrees.
    const double counterclockwise = av_display_rotation_get(matrix);
    if (!std::isfinite(counterclockwise)) return 0;
    // The angle is negated to make it clockwise and rounded to the nearest quarter; the second +4
    // and %4 bring negative remainders into 0..3, so 90 counterclockwise gives -1 and then 3.
    return ((static_cast<int>(std::lround(-counterclockwise / 90)) % 4) + 4) % 4;
}

void TurnPlane(const std::uint8_t* from, int fromStride, int width, int height, int turns,
               std::uint8_t* to, int toStride) {
    const int toWidth = turns % 2 == 1 ? height : width;
    const int toHeight = turns % 2 == 1 ? width : height;
    for (int y = 0; y < toHeight; ++y) {
        std::uint8_t* row = to + static_cast<std::ptrdiff_t>(y) * toStride;
        for (int x = 0; x < toWidth; ++x) {
            int sx = x, sy = y;
            if (turns == 1) {
                sx = y;
                // For one clockwise turn, destination (0,0) reads source column 0 of the bottom
                // row, height-1.
                sy = height - 1 - x;
            } else if (turns == 2) {
                sx = width - 1 - x;
                sy = height - 1 - y;
            } else if (turns == 3) {
                sx = width - 1 - y;
                sy = x;
            }
            row[x] = from[static_cast<std::ptrdiff_t>(sy) * fromStride + sx];
        }
    }
}

}  // namespace orvanta::media
