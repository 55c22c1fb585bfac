// The decoder inside pellux, run in-process against frames decoded by the ffmpeg command.
#include <algorithm>
#include <random>

#include "ClipDecoder.h"
#include "pellux/PelluxTestSupport.h"

namespace orvanta::test {
namespace {

using pellux::ClipDecoder;
using pellux::DecodeError;

struct ClipCase {
    const char* file;
    int width, height, frames;
};

class ClipDecoderExactness : public testing::TestWithParam<ClipCase> {};

// Every frame, read in a shuffled order and then forward, matches the same frame of the oracle
// far more closely than its neighbours do.
TEST_P(ClipDecoderExactness, EveryFrameMatchesTheOracleInAnyOrder) {
    const ClipCase c = GetParam();
    ClipDecoder decoder;
    decoder.Open(Fixture(c.file));
    ASSERT_EQ(decoder.Width(), c.width);
    ASSERT_EQ(decoder.Height(), c.height);
    ASSERT_EQ(decoder.FrameCount(), c.frames);
    EXPECT_DOUBLE_EQ(decoder.FrameRate(), 25.0);

    const auto oracle = OracleFrames(Fixture(c.file), c.width, c.height);
    ASSERT_EQ(static_cast<int>(oracle.size()), c.frames);
    const size_t bytes = decoder.FrameBytes();

    std::vector<int> order(static_cast<size_t>(c.frames));
    for (int i = 0; i < c.frames; ++i) order[static_cast<size_t>(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::vector<std::vector<std::uint8_t>> shuffled(order.size(), std::vector<std::uint8_t>(bytes));
    for (int i : order) decoder.ReadFrame(i, shuffled[static_cast<size_t>(i)].data(), bytes);

    std::vector<std::uint8_t> frame(bytes);
    for (int i = 0; i < c.frames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        decoder.ReadFrame(i, frame.data(), bytes);
        EXPECT_EQ(frame, shuffled[static_cast<size_t>(i)])
            << "random access differs from forward decoding";
        const double own =
            MeanAbsoluteDifference(frame.data(), oracle[static_cast<size_t>(i)].data(), bytes);
        EXPECT_LT(own, 2.0);
        for (int n : {i - 1, i + 1}) {
            if (n < 0 || n >= c.frames) continue;
            const double neighbour =
                MeanAbsoluteDifference(frame.data(), oracle[static_cast<size_t>(n)].data(), bytes);
            EXPECT_GT(neighbour, std::max(3.0, 4 * own))
                << "frame " << i << " looks like frame " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ClipDecoderExactness,
                         testing::Values(ClipCase{"clip.ogv", 160, 120, 50},
                                         ClipCase{"odd.ogv", 150, 90, 25},
                                         ClipCase{"offset.ogv", 200, 140, 20}),
                         [](const auto& info) {
                             return std::string(info.param.file).substr(0, 3);
                         });

TEST(ClipDecoder, NextFrameDecodesOnePacketAndAJumpPastAKeyframeSeeks) {
    ClipDecoder decoder;
    decoder.Open(Fixture("clip.ogv"));  // keyframes every 12 frames
    std::vector<std::uint8_t> frame(decoder.FrameBytes());
    decoder.ReadFrame(30, frame.data(), frame.size());
    EXPECT_EQ(decoder.PacketsSentByLastRead(), 7);  // from keyframe 24 to 30
    decoder.ReadFrame(31, frame.data(), frame.size());
    EXPECT_EQ(decoder.PacketsSentByLastRead(), 1);
    decoder.ReadFrame(37, frame.data(), frame.size());
    EXPECT_EQ(decoder.PacketsSentByLastRead(), 2);  // seeks to keyframe 36 instead of six more
    decoder.ReadFrame(36, frame.data(), frame.size());
    EXPECT_EQ(decoder.PacketsSentByLastRead(), 1);  // backwards: from keyframe 36 again
    decoder.ReadFrame(49, frame.data(), frame.size());
    decoder.ReadFrame(0, frame.data(), frame.size());
    EXPECT_EQ(decoder.PacketsSentByLastRead(), 1);
}

TEST(ClipDecoder, OutOfRangeAndClosedReadsThrowWithAText) {
    ClipDecoder decoder;
    std::vector<std::uint8_t> frame(160 * 120 * 3);
    EXPECT_THROW(decoder.ReadFrame(0, frame.data(), frame.size()), DecodeError);
    decoder.Open(Fixture("clip.ogv"));
    for (std::int64_t bad : {std::int64_t{-1}, std::int64_t{50}, std::int64_t{1} << 40}) {
        try {
            decoder.ReadFrame(bad, frame.data(), frame.size());
            ADD_FAILURE() << "frame " << bad << " was read";
        } catch (const DecodeError& e) {
            EXPECT_NE(std::string(e.what()).find("out of range"), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(decoder.ReadFrame(0, frame.data(), frame.size() - 1), DecodeError);
    decoder.Close();
    EXPECT_FALSE(decoder.IsOpen());
    EXPECT_THROW(decoder.ReadFrame(0, frame.data(), frame.size()), DecodeError);
}

}  // namespace
}  // namespace orvanta::test
