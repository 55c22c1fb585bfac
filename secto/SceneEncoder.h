#pragma once
// One scene of a source made into a whole Ogg file in memory: Theora video with a keyframe at
// least every 12 frames, Vorbis sound when the source has sound. Each call opens the source on
// its own, so scenes can be encoded on several threads at once.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace orvanta::secto {

struct ClipRequest {
    std::string source;
    double start = 0;  // seconds on the source's clock: frames with start <= t < end are taken
    double end = 0;
    int maxHeight = 480;
};

struct Clip {
    std::vector<std::uint8_t> bytes;
    int frames = 0;
    bool hasSound = false;
};

constexpr int kClipKeyframeInterval = 12;

// Throws SourceError naming the file and the library's reason. Returns an empty clip when
// `stop` was raised meanwhile.
Clip EncodeClip(const ClipRequest& request, const std::atomic<bool>& stop);

}  // namespace orvanta::secto
