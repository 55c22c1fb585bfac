#pragma once
// The texts of the frame inspector on the scene images page: where the shown frame is in the
// clip, its time, and the name a saved frame gets.
#include <QString>
#include <cstdint>

namespace orvanta {

// "Frame 123 / 4 567": the frame's index (as the frame bar counts) over the clip's frame count.
QString FramePositionText(std::int64_t index, std::int64_t frames);

// The frame's time, index / rate: "0:04.92", "1:02:03.04" past an hour; empty for a rate that
// is no rate. Exact for constant-rate clips.
QString FrameTimeText(std::int64_t index, double framesPerSecond);

// "<scene id>_<time>.png" with the time's colons as dashes, so that the name is one a file
// system of any desktop takes: scene 42 at 0:04.92 gives "42_0-04.92.png".
QString FrameFileName(const QString& sceneId, std::int64_t index, double framesPerSecond);

}  // namespace orvanta
