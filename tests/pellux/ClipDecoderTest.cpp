// The decoder inside pellux, run in-process against frames decoded by the ffmpeg command.
#include <algorithm>
#include <random>
#include <tuple>

#include "BgrConverter.h"
#include "ClipDecoder.h"
#include "media/FfmpegVideo.h"
#include "pellux/PelluxTestSupport.h"

namespace orvanta::test {
namespace {

using pellux::ClipDecoder;
using pellux::DecodeError;

struct ClipCase {
    const char* file;
    int width, height, frames;
};

// Packets kept in memory from the indexing pass, or none (a clip over the cap, read from the file).
constexpr std::size_t kNoPackets = 0;
constexpr std::size_t kAllPackets = std::size_t{64} << 20;

class ClipDecoderExactness : public testing::TestWithParam<std::tuple<ClipCase, std::size_t>> {};

// Every frame, read in a shuffled order and then forward, matches the same frame of the oracle
// far more closely than its neighbours do, whether the packets come from memory or the file.
TEST_P(ClipDecoderExactness, EveryFrameMatchesTheOracleInAnyOrder) {
    const auto [c, packetLimit] = GetParam();
    ClipDecoder decoder;
    decoder.SetKeptPacketsLimit(packetLimit);
    decoder.Open(Fixture(c.file));
    ASSERT_EQ(decoder.PacketsInMemory(), packetLimit != kNoPackets);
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
                         testing::Combine(testing::Values(ClipCase{"clip.ogv", 160, 120, 50},
                                                          ClipCase{"odd.ogv", 150, 90, 25},
                                                          ClipCase{"offset.ogv", 200, 140, 20}),
                                          testing::Values(kAllPackets, kNoPackets)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).file).substr(0, 3) +
                                    (std::get<1>(info.param) == kNoPackets ? "FromFile"
                                                                           : "FromMemory");
                         });

// A read hands the decoder the packets from the keyframe to the wanted frame, and the few the
// decoder takes beyond it before it gives that frame out; the next frame is one packet more.
TEST(ClipDecoder, NextFrameDecodesOnePacketAndAJumpPastAKeyframeStartsThere) {
    for (const std::size_t packetLimit : {kAllPackets, kNoPackets}) {
        SCOPED_TRACE(packetLimit == kNoPackets ? "from the file" : "from memory");
        ClipDecoder decoder;
        decoder.SetKeptPacketsLimit(packetLimit);
        decoder.Open(Fixture("clip.ogv"));  // keyframes every 12 frames
        const int ahead = decoder.PacketsAhead();
        std::vector<std::uint8_t> frame(decoder.FrameBytes());
        decoder.ReadFrame(30, frame.data(), frame.size());
        EXPECT_EQ(decoder.PacketsSentByLastRead(), 7 + ahead);  // from keyframe 24 to 30
        decoder.ReadFrame(31, frame.data(), frame.size());
        EXPECT_EQ(decoder.PacketsSentByLastRead(), 1);
        decoder.ReadFrame(37, frame.data(), frame.size());
        // From keyframe 36 instead of six more.
        EXPECT_EQ(decoder.PacketsSentByLastRead(), 2 + ahead);
        decoder.ReadFrame(36, frame.data(), frame.size());
        EXPECT_EQ(decoder.PacketsSentByLastRead(), 0);  // backwards: kept on the way to 37
        EXPECT_TRUE(decoder.LastReadWasKept());
        decoder.ReadFrame(49, frame.data(), frame.size());
        decoder.ReadFrame(0, frame.data(), frame.size());
        EXPECT_EQ(decoder.PacketsSentByLastRead(), 1 + ahead);
    }
}

// Stepping backwards after a forward run takes every frame from the kept ones: nothing is
// decoded again, and the frames are those the forward run gave. A cap of three frames keeps
// the three newest only.
TEST(ClipDecoder, StepsBackwardsAfterAForwardRunDecodeNothingNew) {
    ClipDecoder decoder;
    decoder.Open(Fixture("clip.ogv"));  // keyframes every 12 frames
    const std::size_t bytes = decoder.FrameBytes();
    std::vector<std::vector<std::uint8_t>> forward(50, std::vector<std::uint8_t>(bytes));
    for (int i = 26; i <= 40; ++i) decoder.ReadFrame(i, forward[i].data(), bytes);
    std::vector<std::uint8_t> frame(bytes);
    for (int i = 39; i >= 26; --i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        decoder.ReadFrame(i, frame.data(), bytes);
        EXPECT_EQ(decoder.PacketsSentByLastRead(), 0);
        EXPECT_TRUE(decoder.LastReadWasKept());
        EXPECT_EQ(frame, forward[i]);
    }
    // The decoder still stands at 40: the next frame is one packet away.
    decoder.ReadFrame(41, frame.data(), bytes);
    EXPECT_EQ(decoder.PacketsSentByLastRead(), 1);
    EXPECT_FALSE(decoder.LastReadWasKept());

    ClipDecoder capped;
    capped.Open(Fixture("clip.ogv"));
    capped.ReadFrame(24, frame.data(), bytes);  // a keyframe: one frame kept
    const std::size_t one = capped.KeptFramesBytes();
    ASSERT_GT(one, 0u);
    capped.SetKeptFramesLimit(3 * one);
    for (int i = 30; i <= 35; ++i) capped.ReadFrame(i, frame.data(), bytes);
    EXPECT_EQ(capped.KeptFramesBytes(), 3 * one);
    capped.ReadFrame(34, frame.data(), bytes);
    EXPECT_TRUE(capped.LastReadWasKept());
    EXPECT_EQ(frame, forward[34]);
    capped.ReadFrame(30, frame.data(), bytes);
    EXPECT_FALSE(capped.LastReadWasKept());
    EXPECT_EQ(capped.PacketsSentByLastRead(), 7 + capped.PacketsAhead());  // from keyframe 24
    EXPECT_EQ(frame, forward[30]);
    capped.Close();
    EXPECT_EQ(capped.KeptFramesBytes(), 0u);
}

// The rows converted by two slice threads, straight into packed rows (a width of whole pixel
// blocks) or through padded ones, are those the platform's one-thread converter gives.
TEST(BgrConverter, GivesThePixelsOfTheOneThreadConverter) {
    using namespace orvanta::media;
    for (const char* file : {"clip.ogv", "odd.ogv", "offset.ogv"}) {
        SCOPED_TRACE(file);
        AVFormatContext* raw = nullptr;
        ASSERT_EQ(avformat_open_input(&raw, Fixture(file).c_str(), nullptr, nullptr), 0);
        FormatHandle format(raw);
        ASSERT_GE(avformat_find_stream_info(format.get(), nullptr), 0);
        VideoDecoder video = OpenBestVideo(format.get(), 1);
        const int width = format->streams[video.stream]->codecpar->width;
        const int height = format->streams[video.stream]->codecpar->height;
        const std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
        FrameConverter one(PixelOrder::Bgr, SWS_BICUBIC);
        pellux::BgrConverter two(2);
        PacketHandle packet(av_packet_alloc());
        FrameHandle frame(av_frame_alloc());
        // A guard byte past the frame: nothing is written beyond its last row.
        std::vector<std::uint8_t> expected(bytes), got(bytes + 1, 0xA5);
        int frames = 0;
        while (av_read_frame(format.get(), packet.get()) >= 0) {
            if (packet->stream_index == video.stream)
                avcodec_send_packet(video.codec.get(), packet.get());
            av_packet_unref(packet.get());
            while (avcodec_receive_frame(video.codec.get(), frame.get()) == 0) {
                one.Convert(frame.get(), width, height, expected.data(), width * 3);
                two.Convert(frame.get(), width, height, got.data());
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin()))
                    << "frame " << frames;
                EXPECT_EQ(got[bytes], 0xA5);
                av_frame_unref(frame.get());
                ++frames;
            }
        }
        EXPECT_GT(frames, 10);
    }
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
