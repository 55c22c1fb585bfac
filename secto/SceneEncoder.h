#pragma once
// One scene of a source made into a whole Ogg file in memory: Theora video with a keyframe at
// least every 12 frames, Vorbis sound when the source has sound. Each call opens the source on
// its own, so scenes can be encoded on several threads at once.
//
// The clip runs at the source's nominal rate on an even clock: every frame of the scene is in it
// (none is dropped to reach an average), each at the nearest free frame slot of its time, and a
// gap in the source's timestamps is filled by repeating the frame shown then. So the clip lasts
// the scene's length within a frame and its sound stays in step. A picture the source stores
// turned (a phone's display matrix) is turned upright.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "SceneCuts.h"

namespace orvanta::secto {

struct ClipRequest {
    std::string source;
    double start = 0;  // seconds on the source's clock: frames with start <= t < end are taken
    double end = 0;
    int maxHeight = 480;
    FrameRate rate;  // the source's nominal rate (NominalRate)
};

struct Clip {
    std::vector<std::uint8_t> bytes;
    int frames = 0;  // frames of the clip, repeats included
    bool hasSound = false;
};

constexpr int kClipKeyframeInterval = 12;

// Throws SourceError naming the file and the library's reason. Returns an empty clip when
// `stop` was raised meanwhile.
Clip EncodeClip(const ClipRequest& request, const std::atomic<bool>& stop);

}  // namespace orvanta::secto
