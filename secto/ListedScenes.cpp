#include "ListedScenes.h"

#include <algorithm>

namespace orvanta::secto {

ListedCuts CutFrames(const std::vector<double>& cutTimes, const std::vector<double>& frameTimes,
                     double frameSeconds) {
    ListedCuts cuts;
    if (frameTimes.empty()) return cuts;
    const double half = frameSeconds / 2;
    const double end = frameTimes.back() + frameSeconds;
    for (const double t : cutTimes) {
        const auto at = std::lower_bound(frameTimes.begin(), frameTimes.end(), t - half);
        if (at == frameTimes.end()) {
            if (t >= end + half) cuts.pastEnd.push_back(t);
            continue;
        }
        const auto frame = static_cast<size_t>(at - frameTimes.begin());
        if (frame > 0 && (cuts.frames.empty() || cuts.frames.back() < frame))
            cuts.frames.push_back(frame);
    }
    return cuts;
}

std::vector<SceneSpan> ListedScenes(const std::vector<size_t>& cuts,
                                    const std::vector<double>& frameTimes, double frameSeconds,
                                    double start, double end) {
    std::vector<SceneSpan> scenes;
    for (const SceneSpan& s : ScenesBetween(cuts, frameTimes, frameSeconds, 0))
        if (s.start >= start && (end <= 0 || s.start < end)) scenes.push_back(s);
    return scenes;
}

}  // namespace orvanta::secto
