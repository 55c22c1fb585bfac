#pragma once
// Scenes at the cut points of a list (secto --cuts) instead of detected ones: each listed time
// starts a scene at the frame nearest to it, and the video's parts between the cuts are the
// scenes, with no length rule. Plain arithmetic on frame times, as the detection's scenes are.
#include <vector>

#include "SceneCuts.h"

namespace orvanta::secto {

struct ListedCuts {
    std::vector<size_t> frames;   // the frames where a scene starts, after the first, ascending
    std::vector<double> pastEnd;  // listed times after the video's last frame, in seconds
};

// A time within half a frame of a frame's start is that frame (lists round their times); times
// at or before the first frame start nothing new, and a time at the very end of the pictures
// ends them as they end anyway.
ListedCuts CutFrames(const std::vector<double>& cutTimes, const std::vector<double>& frameTimes,
                     double frameSeconds);

// The scenes between the cuts that start in [start, end) (end 0: to the video's end).
std::vector<SceneSpan> ListedScenes(const std::vector<size_t>& cuts,
                                    const std::vector<double>& frameTimes, double frameSeconds,
                                    double start, double end);

}  // namespace orvanta::secto
