#pragma once
// The texts of the frame inspector on the scene images page: where the shown frame is in the
// clip, its time, and the name a saved frame gets.
#include <QString>
#include <cstdint>

namespace orvanta {

// "Frame 124 / 4 567": the frame at `index` (as the frame bar counts, from 0) counted from 1 as
// people count, over the clip's frame count; the last frame is "Frame 41 / 41".
QString FramePositionText(std::int64_t index, std::int64_t frames);

// A frame rate as players show it: rounded to hundredths, without trailing zeros ("25",
// "29.97", "30.01" for 30.010003).
QString FrameRateText(double framesPerSecond);

// The frame's time, index / rate: "0:04.92", "1:02:03.04" past an hour; empty for a rate that
// is no rate. Exact for constant-rate clips.
QString FrameTimeText(std::int64_t index, double framesPerSecond);

// "<scene id>_<time>.png" with the time's colons as dashes, so that the name is one a file
// system of any desktop takes: scene 42 at 0:04.92 gives "42_0-04.92.png".
QString FrameFileName(const QString& sceneId, std::int64_t index, double framesPerSecond);

}  // namespace orvanta
