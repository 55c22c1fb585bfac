// The one clip encoder on real decoded frames: the clip's picture size for every kind of source,
// and every frame slot of a clip in its Theora stream, counted from the Ogg pages as a Theora
// decoder shows them (empty packets as repeats).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "media/ClipEncoder.h"
#include "media/FfmpegVideo.h"
#include "media/FrameReader.h"
#include "media/OggPackets.h"

namespace orvanta::test {
namespace {

using namespace orvanta::media;

std::string SceneFixture(const std::string& name) {
    const char* dir = std::getenv("ORVANTA_FIXTURE_DIR");
    return std::string(dir && *dir ? dir : ".") + "/scenes/" + name;
}

struct PictureCase {
    const char* name;
    int width, height;
    double aspect;
    int turns, maxHeight;
    ClipPicture expected;
};

TEST(ClipPictureFor, KeepsEveryPixelThatFitsAndEnlargesWhatNoPlayerOpens) {
    const PictureCase cases[] = {
        {"one pixel", 1, 1, 1.0, 0, 480, {32, 32, 32}},
        {"two by two", 2, 2, 1.0, 0, 480, {32, 32, 16}},
        {"odd size", 321, 241, 321.0 / 241, 0, 480, {321, 241, 1}},
        {"odd size, taller than the most", 321, 601, 321.0 / 601, 0, 480, {256, 480, 1}},
        {"full HD", 1920, 1080, 16.0 / 9, 0, 480, {853, 480, 1}},
        {"wide pixels", 720, 576, 16.0 / 9, 0, 480, {853, 480, 1}},
        {"wide pixels, short", 720, 480, 16.0 / 9, 0, 480, {853, 480, 1}},
        {"stored turned", 160, 120, 4.0 / 3, 1, 480, {120, 160, 1}},
        {"narrow at the least height", 1080, 1920, 9.0 / 16, 0, 16, {36, 64, 4}},
    };
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipPicture picture =
            ClipPictureFor(c.width, c.height, c.aspect, c.turns, c.maxHeight);
        EXPECT_EQ(picture.width, c.expected.width);
        EXPECT_EQ(picture.height, c.expected.height);
        EXPECT_EQ(picture.scale, c.expected.scale);
    }
}

// The decoded pictures of the plain fixture (60 frames of 160x120 at 25 fps).
std::vector<FrameHandle> DecodedPictures() {
    FormatHandle format = OpenClip(SceneFixture("plain.ogv"), Probe::Always);
    VideoDecoder video = OpenBestVideo(format.get(), 1);
    FrameReader reader;
    reader.Attach(format.get(), {});
    reader.AddStream(video.stream, video.codec.get());
    std::vector<FrameHandle> pictures;
    for (FrameHandle frame(av_frame_alloc()); reader.Next(frame.get()) >= 0;
         frame.reset(av_frame_alloc()))
        pictures.push_back(std::move(frame));
    return pictures;
}

// A copy of `picture` with one brightness sample `step` brighter (0: an exact copy).
FrameHandle Nudged(const AVFrame* picture, int step) {
    FrameHandle copy(av_frame_clone(picture));
    if (step != 0 && av_frame_make_writable(copy.get()) >= 0)
        copy->data[0][40 * copy->linesize[0] + 80] += static_cast<std::uint8_t>(step);
    return copy;
}

struct Shown {
    int source;  // picture of the fixture, -1: the last one handed in again, nudged
    double seconds;
};

struct SlotCase {
    const char* name;
    std::vector<Shown> shown;
    int nudge;  // of the repeated last picture
    double length;
    int frames;  // of the clip
};

std::vector<Shown> InOrder(int from, int to, double shift = 0) {
    std::vector<Shown> shown;
    for (int i = from; i < to; ++i) shown.push_back({i, i * 0.04 + shift});
    return shown;
}

template <typename... Parts>
std::vector<Shown> Joined(std::vector<Shown> first, Parts... rest) {
    (first.insert(first.end(), rest.begin(), rest.end()), ...);
    return first;
}

TEST(ClipEncoder, EverySlotOfTheClipHoldsAFrameTheLastOneIncluded) {
    const std::vector<FrameHandle> pictures = DecodedPictures();
    ASSERT_EQ(pictures.size(), 60u);
    const SlotCase cases[] = {
        {"every picture at its time", InOrder(0, 60), 0, 2.4, 60},
        {"a gap repeats the picture shown", Joined(InOrder(0, 30), InOrder(30, 60, 0.2)), 0, 2.6,
         65},
        {"the last picture shown to the end", InOrder(0, 10), 0, 1.0, 25},
        {"a jittery time takes the next free slot",
         Joined(InOrder(0, 10), std::vector<Shown>{{10, 0.37}}), 0, 0.44, 11},
        {"the last picture repeats the one before",
         Joined(InOrder(0, 60), std::vector<Shown>{{-1, 2.4}}), 0, 2.44, 61},
        {"the last picture almost repeats the one before",
         Joined(InOrder(0, 60), std::vector<Shown>{{-1, 2.4}}), 2, 2.44, 61},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClipFormat format;
        format.picture = {160, 120, 1};
        ClipEncoder encoder(format, c.length);
        const AVFrame* last = nullptr;
        for (const Shown& s : c.shown) {
            if (s.source < 0) {
                const FrameHandle again = Nudged(last, c.nudge);
                encoder.AddPicture(again.get(), s.seconds);
            } else {
                last = pictures[static_cast<size_t>(s.source)].get();
                encoder.AddPicture(last, s.seconds);
            }
        }
        const EncodedClip clip = encoder.Finish();
        EXPECT_EQ(clip.frames, c.frames);
        EXPECT_EQ(CountTheoraFrames(clip.bytes).frames, c.frames);
        EXPECT_FALSE(clip.hasSound);
    }
}

TEST(ClipEncoder, AClipWithoutAPictureIsRefused) {
    ClipFormat format;
    format.picture = {160, 120, 1};
    ClipEncoder encoder(format, 1.0);
    EXPECT_THROW(encoder.Finish(), ClipError);
    format.picture = {0, 0, 1};
    EXPECT_THROW(ClipEncoder(format, 1.0), ClipError);
}

}  // namespace
}  // namespace orvanta::test
