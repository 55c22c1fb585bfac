#pragma once
// The one decoding pass over a source that scene detection needs: every frame, shrunk to a
// small picture, compared with the one before it, with the few just before and after it (a flash
// is a picture that comes back), and with those a transition's length away on both sides (a
// dissolve or a fade is a steady blend from one picture to another).
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "SceneCuts.h"
#include "SourceInput.h"

namespace orvanta::secto {

struct FrameScores {
    std::vector<double> times;  // seconds on the source's clock, one per frame in order
    FrameEvidence evidence;     // one entry per frame, in the same order
};

// The difference of two small pictures (planes Y, U, V of `kSmallWidth` x `kSmallHeight`): the
// mean change of brightness under the best shift of a few pixels (a film's gate jitter is no
// change) and the change of the brightness and colour histograms, 0..1.
constexpr int kSmallWidth = 64;
constexpr int kSmallHeight = 48;
float PictureDifference(const std::uint8_t* a, const std::uint8_t* b);

// Decodes the whole source with the decoder's own threads. `progress(seconds)` is called now
// and then with the time reached. Throws SourceError when no picture can be decoded.
FrameScores AnalyseShots(SourceInput& source, const std::function<void(double seconds)>& progress,
                         const std::atomic<bool>* stop);

}  // namespace orvanta::secto
