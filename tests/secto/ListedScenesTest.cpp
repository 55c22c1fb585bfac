// The cut list's times on a video's frames: the nearest frame within half a frame, the first
// frame and the end starting nothing, times past the end set apart, and scenes of a part.
#include <gtest/gtest.h>

#include "ListedScenes.h"

namespace orvanta::secto {
namespace {

constexpr double kFrame = 0.04;

std::vector<double> Frames(int count) {
    std::vector<double> times;
    for (int i = 0; i < count; ++i) times.push_back(i * kFrame);
    return times;
}

TEST(ListedScenes, TimesGoToTheirNearestFrame) {
    struct Case {
        const char* name;
        std::vector<double> times;
        std::vector<size_t> frames;
        std::vector<double> pastEnd;
    };
    // 100 frames: the pictures end at 4 s.
    const Case cases[] = {
        {"exact frame times", {0.4, 1.2}, {10, 30}, {}},
        {"rounded times within half a frame", {0.381, 0.421, 1.21}, {10, 11, 30}, {}},
        {"two times on one frame give one cut", {0.4, 0.41}, {10}, {}},
        {"the first frame and before it start nothing new", {0, 0.01}, {}, {}},
        {"the last frame is a cut, the end is none", {3.96, 4.0, 4.015}, {99}, {}},
        {"past the end", {2, 4.03, 9}, {50}, {4.03, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ListedCuts cuts = CutFrames(c.times, Frames(100), kFrame);
        EXPECT_EQ(cuts.frames, c.frames);
        EXPECT_EQ(cuts.pastEnd, c.pastEnd);
    }
}

TEST(ListedScenes, APartKeepsTheScenesStartingInIt) {
    // Cuts at 1, 2 and 3 s of 4 s; the part [1.5, 2.9) holds the scene from 2 s, which ends at
    // the next cut and not at the part's end, and nothing longer is split.
    const std::vector<SceneSpan> part = ListedScenes({25, 50, 75}, Frames(100), kFrame, 1.5, 2.9);
    ASSERT_EQ(part.size(), 1u);
    EXPECT_EQ(part[0].firstFrame, 50u);
    EXPECT_EQ(part[0].frames, 25u);
    EXPECT_NEAR(part[0].end, 3, 1e-9);
    const std::vector<SceneSpan> whole = ListedScenes({}, Frames(3000), kFrame, 0, 0);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_NEAR(whole[0].end, 120, 1e-9);
}

}  // namespace
}  // namespace orvanta::secto
