#pragma once
// Pictures stored turned: phones store the picture as the sensor saw it and say in the video
// stream's display matrix how to turn it for showing.
#include <cstdint>

#include "media/FfmpegHandles.h"

namespace orvanta::media {

// The clockwise quarter turns (0..3) of the stored picture of `stream` that show it upright.
int QuarterTurns(const AVStream* stream);

// Turns a plane of `width` x `height` one-byte samples clockwise by `turns` quarter turns into
// `to` (height x width when the turns are odd).
void TurnPlane(const std::uint8_t* from, int fromStride, int width, int height, int turns,
               std::uint8_t* to, int toStride);

}  // namespace orvanta::media
