#pragma once
// One scene of a source made into its clip: the source opened on its own (so scenes can be
// encoded on several threads at once), decoded from the keyframe before the scene, and the
// scene's pictures and sound handed to the media layer's clip encoder with their times from the
// scene's start. A picture the source stores turned (a phone's display matrix) is turned upright.
#include <atomic>
#include <string>

#include "SceneCuts.h"
#include "media/ClipEncoder.h"

namespace orvanta::secto {

struct ClipRequest {
    std::string source;
    double start = 0;  // seconds on the source's clock: frames with start <= t < end are taken
    double end = 0;
    int maxHeight = 480;
    FrameRate rate;  // the source's nominal rate (NominalRate)
};

using Clip = media::EncodedClip;

// Throws SourceError naming the file and the library's reason. Returns an empty clip when
// `stop` was raised meanwhile.
Clip EncodeClip(const ClipRequest& request, const std::atomic<bool>& stop);

}  // namespace orvanta::secto
