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

// What the analysis measured of each frame, one entry per frame in order.
struct FrameEvidence {
    // The difference of frame i from frame i - 1 (0..1, scores[0] unused).
    std::vector<float> scores;
    // The least difference of the picture before frame i from the few just after it, or of frame
    // i from the few just before it (0..1): small at both edges of a flash or of anything that
    // passes in front of the camera for a moment; 1 where not measured.
    std::vector<float> returns;
    // > 0 where frame i is the middle of a steady blend from one picture to another seen over
    // reach[i] frames on each side (a dissolve or half of a fade), its strength (0..1).
    std::vector<float> gradual;
    std::vector<int> reach;
    // The spread of frame i's brightness (standard deviation, 0..128): near 0 for one flat colour
    // (black, white, ...) as at the middle of a fade.
    std::vector<float> spread;
};

enum class Transitions { Abrupt, All };

// The frames where a new shot starts by content. Abrupt cuts: a frame whose score stands out of
// its neighbourhood (an adaptive threshold: a multiple of the neighbours' median plus a margin,
// never below a floor), unless the picture before it comes back at once (a flash). With
// Transitions::All also one cut at the middle of each dissolve or fade (a run of gradual frames
// with its neighbours; a fade reaches from where the picture starts to fade into its flat colour
// to where it stops coming out of it); an abrupt cut inside one gives way to it.
// Cuts are then taken strongest first, each keeping `minSeconds` to the cuts already taken and to
// both ends.
// `frameSeconds` is the length of a frame the spacing allows for (0: the frames' average length);
// slices of a source pass the source's nominal frame length so that they decide as one run does.
std::vector<size_t> ContentCuts(const FrameEvidence& evidence, const std::vector<double>& times,
                                double minSeconds, Transitions transitions,
                                double frameSeconds = 0);

// Cuts every `stepSeconds`, at the first frame at or after each step.
std::vector<size_t> FixedCuts(const std::vector<double>& times, double stepSeconds);

// The scenes between the cuts, a shot longer than `maxSeconds` split into equal parts.
// `frameSeconds` is the length of the last frame.
std::vector<SceneSpan> ScenesBetween(const std::vector<size_t>& cuts,
                                     const std::vector<double>& times, double frameSeconds,
                                     double maxSeconds);

}  // namespace orvanta::secto
