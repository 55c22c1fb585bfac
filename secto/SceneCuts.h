#pragma once
// Where scenes start: from the difference scores of consecutive frames, or at fixed steps. Plain
// arithmetic on frame times, no media; the analysis feeds it.
#include <cstddef>
#include <vector>

namespace orvanta::secto {

// One scene on the source's clock: frames [firstFrame, firstFrame + frames), seconds [start, end).
struct SceneSpan {
    size_t firstFrame = 0;
    size_t frames = 0;
    double start = 0;
    double end = 0;
};

// A frame rate as a fraction, frames per second = num / den.
struct FrameRate {
    int num = 25;
    int den = 1;
    double FrameSeconds() const { return static_cast<double>(den) / num; }
};

// The rate a source's frames are meant to come at, which its scenes' clips are written at: a
// declared rate (the stream's own, then its average) when the most common frame duration keeps
// to it, else that duration itself (a usual rate when it is close to one). Phones' variable
// rates and joined sources' gaps make the average lower than the rate the frames come at.
FrameRate NominalRate(const std::vector<double>& times, const std::vector<FrameRate>& declared);

struct CutRules {
    double minSeconds = 1.0;
    double maxSeconds = 60.0;
};

// The frames where a new shot starts by content. `scores[i]` is the difference of frame i from
// frame i - 1 (0..1, scores[0] unused). A frame is a candidate when its score stands out of its
// neighbourhood (an adaptive threshold: a multiple of the neighbours' median plus a margin, never
// below a floor); candidates are then taken strongest first, each keeping `minSeconds` to the
// cuts already taken and to both ends.
std::vector<size_t> ContentCuts(const std::vector<float>& scores, const std::vector<double>& times,
                                double minSeconds);

// Cuts every `stepSeconds`, at the first frame at or after each step.
std::vector<size_t> FixedCuts(const std::vector<double>& times, double stepSeconds);

// The scenes between the cuts, a shot longer than `maxSeconds` split into equal parts.
// `frameSeconds` is the length of the last frame.
std::vector<SceneSpan> ScenesBetween(const std::vector<size_t>& cuts,
                                     const std::vector<double>& times, double frameSeconds,
                                     double maxSeconds);

}  // namespace orvanta::secto
