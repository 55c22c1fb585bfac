// The media layer on real clips, against the ffprobe command as the oracle where one exists.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "media/FfmpegVideo.h"
#include "media/FrameReader.h"
#include "media/Rotation.h"

namespace orvanta::test {
namespace {

using namespace orvanta::media;

std::string FixtureDir() {
    const char* dir = std::getenv("ORVANTA_FIXTURE_DIR");
    return dir && *dir ? dir : ".";
}
std::string Fixture(const std::string& name) { return FixtureDir() + "/" + name; }

// Runs a command (no shell) and gives its standard output, or its standard error.
std::string RunCommand(const std::vector<std::string>& args, bool errorOutput = false) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], errorOutput ? 2 : 1);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

// The ffprobe command's decoded frames of the first stream of `kind` ("v" or "a"): the
// timestamp of each, in its order.
std::vector<std::int64_t> ProbedFrameTimes(const std::string& path, const char* kind) {
    std::istringstream lines(
        RunCommand({"ffprobe", "-v", "error", "-select_streams", std::string(kind) + ":0",
                    "-show_entries", "frame=best_effort_timestamp", "-of", "csv=p=0", path}));
    std::vector<std::int64_t> times;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) times.push_back(line == "N/A" ? AV_NOPTS_VALUE : std::stoll(line));
    return times;
}

struct Opened {
    FormatHandle format;
    VideoDecoder video;
};

Opened OpenVideo(const std::string& path, DecoderSettings settings = {}) {
    Opened o;
    o.format = OpenClip(path, Probe::Always);
    o.video = OpenBestVideo(o.format.get(), settings);
    return o;
}

// Passes over damaged packets, as the scene maker does.
constexpr FrameReader::Policy kTolerant{300, false, false};

std::vector<std::int64_t> DecodedTimes(FrameReader& reader) {
    FrameHandle frame(av_frame_alloc());
    std::vector<std::int64_t> times;
    while (reader.Next(frame.get()) >= 0) {
        times.push_back(FrameTime(frame.get()));
        av_frame_unref(frame.get());
    }
    return times;
}

// In order, every frame the ffmpeg tools decode comes out, with the same timestamp: on a phone's
// clip with jittery timestamps and gaps, on an Ogg clip, and on a file cut short mid-packet (with
// a policy that passes over the damage, its frames end where its readable part does).
TEST(FrameReader, GivesEveryFrameInOrderAsFfprobeDecodesThem) {
    const struct {
        const char* name;
        FrameReader::Policy policy;
    } cases[] = {{"scenes/VID_20191220_170832.mp4", {}},
                 {"clip.ogv", {}},
                 {"scenes/truncated.mp4", kTolerant}};
    for (const auto& [name, policy] : cases) {
        SCOPED_TRACE(name);
        const std::vector<std::int64_t> probed = ProbedFrameTimes(Fixture(name), "v");
        ASSERT_FALSE(probed.empty());
        Opened o = OpenVideo(Fixture(name));
        FrameReader reader;
        reader.Attach(o.format.get(), policy);
        reader.AddStream(o.video.stream, o.video.codec.get());
        EXPECT_EQ(DecodedTimes(reader), probed);
        EXPECT_TRUE(reader.Ended());
        FrameHandle frame(av_frame_alloc());
        EXPECT_LT(reader.Next(frame.get()), 0) << "a drained reader gives nothing more";
    }
}

// With the sound added, the frames of both streams come out interleaved, none lost from either,
// and the decoders are drained at the end (the last frames of each still come).
TEST(FrameReader, DecodesVideoAndSoundSideBySide) {
    const std::string path = Fixture("scenes/plain.ogv");
    Opened o = OpenVideo(path, {});
    FormatHandle& format = o.format;
    const int sound = FindBestStream(format.get(), AVMEDIA_TYPE_AUDIO, o.video.stream);
    ASSERT_GE(sound, 0);
    CodecHandle soundCodec = OpenDecoder(format->streams[sound], {});
    DiscardAllBut(format.get(), {o.video.stream, sound});
    FrameReader reader;
    reader.Attach(format.get(), {});
    reader.AddStream(o.video.stream, o.video.codec.get());
    reader.AddStream(sound, soundCodec.get());
    std::map<int, std::vector<std::int64_t>> times;
    std::vector<int> order;
    FrameHandle frame(av_frame_alloc());
    for (int stream; (stream = reader.Next(frame.get())) >= 0;) {
        times[stream].push_back(FrameTime(frame.get()));
        if (order.empty() || order.back() != stream) order.push_back(stream);
        av_frame_unref(frame.get());
    }
    EXPECT_EQ(times[o.video.stream], ProbedFrameTimes(path, "v"));
    EXPECT_EQ(times[sound], ProbedFrameTimes(path, "a"));
    EXPECT_GT(order.size(), 2u) << "the streams' frames are not interleaved";
}

// After a seek, decoding on to a frame gives the very picture that decoding from the start gives
// for it, on Theora (keyframes every 12 frames) and on H.264 (with frames out of order).
TEST(FrameReader, ASeekThenDecodeGivesTheSamePictureAsDecodingFromTheStart) {
    for (const char* name : {"clip.ogv", "scenes/joined.mp4"}) {
        SCOPED_TRACE(name);
        Opened o = OpenVideo(Fixture(name));
        const int width = o.video.codec->width, height = o.video.codec->height;
        const std::size_t bytes = static_cast<std::size_t>(width) * height * 3;
        FrameConverter converter(PixelOrder::Rgb, SWS_BICUBIC);
        FrameReader reader;
        reader.Attach(o.format.get(), {});
        reader.AddStream(o.video.stream, o.video.codec.get());
        FrameHandle frame(av_frame_alloc());

        std::vector<std::int64_t> times;
        std::vector<std::vector<std::uint8_t>> pictures;
        while (reader.Next(frame.get()) >= 0) {
            times.push_back(FrameTime(frame.get()));
            pictures.emplace_back(bytes);
            converter.Convert(frame.get(), width, height, pictures.back().data(), width * 3);
            av_frame_unref(frame.get());
        }
        ASSERT_GT(times.size(), 40u);

        for (const std::size_t wanted : {times.size() - 3, std::size_t{37}, std::size_t{5}}) {
            SCOPED_TRACE("frame " + std::to_string(wanted));
            ASSERT_TRUE(reader.SeekBefore(o.video.stream, times[wanted]));
            ASSERT_GE(reader.Next(frame.get()), 0);
            EXPECT_LE(FrameTime(frame.get()), times[wanted]) << "the seek landed past the frame";
            while (FrameTime(frame.get()) != times[wanted]) {
                av_frame_unref(frame.get());
                ASSERT_GE(reader.Next(frame.get()), 0) << "the frame never came";
            }
            std::vector<std::uint8_t> picture(bytes);
            converter.Convert(frame.get(), width, height, picture.data(), width * 3);
            av_frame_unref(frame.get());
            EXPECT_EQ(picture, pictures[wanted]);
            EXPECT_NE(picture, pictures[wanted - 1]) << "neighbouring frames cannot be told apart";
        }
    }
}

double MeanOf(const std::vector<std::uint8_t>& plane, int stride, int x0, int y0, int size) {
    double sum = 0;
    for (int y = y0; y < y0 + size; ++y)
        for (int x = x0; x < x0 + size; ++x)
            sum += plane[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)];
    return sum / (size * size);
}

// A phone's picture stored turned comes out upright: the white block that marks its top-left
// corner is there once the picture is turned by the display matrix's quarter turns, and only then.
TEST(Rotation, ATurnedPictureComesOutUpright) {
    DecoderSettings settings;
    settings.exactCrop = false;  // the luma plane as shown, to turn it as it is
    Opened o = OpenVideo(Fixture("scenes/rotated.mp4"), settings);
    const int turns = QuarterTurns(o.format->streams[o.video.stream]);
    EXPECT_EQ(turns, 1);
    FrameReader reader;
    reader.Attach(o.format.get(), {});
    reader.AddStream(o.video.stream, o.video.codec.get());
    FrameHandle frame(av_frame_alloc());
    ASSERT_GE(reader.Next(frame.get()), 0);
    ASSERT_EQ(frame->width, 160);
    ASSERT_EQ(frame->height, 120);

    const int upWidth = frame->height, upHeight = frame->width;
    std::vector<std::uint8_t> upright(static_cast<std::size_t>(upWidth) * upHeight);
    TurnPlane(frame->data[0], frame->linesize[0], frame->width, frame->height, turns,
              upright.data(), upWidth);
    EXPECT_GT(MeanOf(upright, upWidth, 0, 0, 24), 200) << "the top-left corner is not white";
    for (const auto& [x, y] : {std::pair{upWidth - 24, 0}, std::pair{0, upHeight - 24},
                               std::pair{upWidth - 24, upHeight - 24}})
        EXPECT_LT(MeanOf(upright, upWidth, x, y, 24), 100) << "corner at " << x << "," << y;

    std::vector<std::uint8_t> stored(static_cast<std::size_t>(frame->width) * frame->height);
    TurnPlane(frame->data[0], frame->linesize[0], frame->width, frame->height, 0, stored.data(),
              frame->width);
    EXPECT_LT(MeanOf(stored, frame->width, 0, 0, 24), 100) << "the fixture is stored upright";
}

// A file whose index never comes cannot be opened: the failure names the step and carries the
// library's own words, the same the ffprobe command gives.
TEST(OpenClip, ADamagedFileFailsWithTheLibrarysWords) {
    const std::string path = Fixture("scenes/damaged.mp4");
    try {
        OpenClip(path);
        FAIL() << "a damaged file opened";
    } catch (const VideoError& e) {
        EXPECT_TRUE(e.step() == Step::Open || e.step() == Step::Probe);
        ASSERT_LT(e.code(), 0);
        const std::string words = AvErrorText(e.code());
        const std::string what = e.what();
        ASSERT_GE(what.size(), words.size());
        EXPECT_EQ(what.substr(what.size() - words.size()), words);
        EXPECT_NE(RunCommand({"ffprobe", "-v", "error", path}, true).find(words),
                  std::string::npos);
    }
    EXPECT_THROW(OpenClip(Fixture("no such clip.ogv")), VideoError);
}

// A file cut short mid-packet, read with a policy that takes no damage, fails at the cut: the
// decoder's step with the library's own words.
TEST(FrameReader, ACutShortFileFailsWhereThePolicyTakesNoDamage) {
    Opened o = OpenVideo(Fixture("scenes/truncated.mp4"));
    FrameReader reader;
    reader.Attach(o.format.get(), {0, true, false});
    reader.AddStream(o.video.stream, o.video.codec.get());
    try {
        DecodedTimes(reader);
        FAIL() << "the cut went unnoticed";
    } catch (const VideoError& e) {
        EXPECT_EQ(e.step(), Step::Decode);
        ASSERT_LT(e.code(), 0);
        EXPECT_EQ(std::string(e.what()), "cannot decode: " + AvErrorText(e.code()));
    }
}

}  // namespace
}  // namespace orvanta::test
