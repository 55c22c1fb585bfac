// The table maker's frame reader, run in-process against the picture the ffmpeg command decodes.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ClipReader.h"
#include "tessello/TableTestMedia.h"

namespace orvanta::testing {
namespace {

// Frame 0 of `clip` as packed RGB, cropped to the exact pixel (unaligned output).
std::vector<std::uint8_t> OracleFirstFrame(const QString& clip) {
    QTemporaryDir dir;
    const QString raw = dir.path() + "/frame0.rgb";
    if (!RunFfmpeg({"-flags", "unaligned", "-i", clip, "-frames:v", "1", "-f", "rawvideo",
                    "-pix_fmt", "rgb24", raw}))
        return {};
    QFile file(raw);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

struct PictureCase {
    const char* file;
    int width, height;
};

class ClipReaderPicture : public ::testing::TestWithParam<PictureCase> {};

// A thumbnail at the picture's own size is the picture: a picture inside a larger coded frame
// is cut out of it, not squeezed with its margin.
TEST_P(ClipReaderPicture, TheFirstFrameAtItsOwnSizeMatchesTheCroppedPicture) {
    const PictureCase c = GetParam();
    const QString clip = FixturePath(c.file);
    tessello::ClipReader reader(clip.toStdString());
    EXPECT_NEAR(reader.aspect(), double(c.width) / c.height, 1e-9);
    const std::vector<std::uint8_t> oracle = OracleFirstFrame(clip);
    const std::size_t bytes = static_cast<std::size_t>(c.width) * c.height * 3;
    ASSERT_EQ(oracle.size(), bytes);

    std::vector<std::uint8_t> rgb(bytes);
    EXPECT_NEAR(reader.ReadFrameNear(0, rgb.data(), c.width * 3, c.width, c.height), 0, 1e-9);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < bytes; ++i) sum += std::abs(int(rgb[i]) - int(oracle[i]));
    EXPECT_LT(double(sum) / double(bytes), 1.0) << "mean difference a byte";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ClipReaderPicture,
                         ::testing::Values(PictureCase{"clip.ogv", 160, 120},
                                           PictureCase{"offset.ogv", 200, 140}),
                         [](const auto& info) {
                             return std::string(info.param.file).substr(0, 3);
                         });

// Every frame of `clip` as packed RGB, one after another.
QByteArray OracleFrames(const QString& clip) {
    QTemporaryDir dir;
    const QString raw = dir.path() + "/frames.rgb";
    if (!RunFfmpeg({"-flags", "unaligned", "-i", clip, "-f", "rawvideo", "-pix_fmt", "rgb24", raw}))
        return {};
    QFile file(raw);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double MeanDifference(const std::vector<std::uint8_t>& picture, const QByteArray& frames,
                      int frame) {
    const std::size_t bytes = picture.size();
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        sum += std::abs(int(picture[i]) - int(std::uint8_t(frames[frame * bytes + i])));
    return double(sum) / double(bytes);
}

// Each thumbnail is the frame nearest to the wanted time, and the time it reports (the one its
// label shows) is that frame's: sought to the keyframe before, decoded on a short way ahead, sought
// past a keyframe ahead, back again, just either side of half-way between two frames, and past
// the end. The moving test
// pattern tells a frame from its neighbours.
TEST(ClipReaderFrames, EachThumbnailIsTheFrameNearestToItsTimeAndReportsThatTime) {
    constexpr int kFrames = 100, kWidth = 160, kHeight = 120;
    QTemporaryDir dir;
    const QString clip = dir.filePath("pattern.ogv");
    ASSERT_TRUE(
        RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-frames:v",
                   QString::number(kFrames), "-c:v", "libtheora", "-q:v", "8", "-g", "12", clip}));
    const QByteArray frames = OracleFrames(clip);
    const std::size_t bytes = std::size_t(kWidth) * kHeight * 3;
    ASSERT_EQ(std::size_t(frames.size()), bytes * kFrames);

    tessello::ClipReader reader(clip.toStdString());
    EXPECT_NEAR(reader.duration(), kFrames / 25.0, 1e-9);
    std::vector<std::uint8_t> rgb(bytes);
    // 0.6 passes a keyframe, so the reader knows how far apart they are; from there 1.31 lies
    // beyond the next one: sought, though under a second ahead.
    const double times[] = {0.0,   0.6,   1.31,  1.55,  1.5799, 1.6201, 2.31, 0.49,
                            0.465, 0.475, 3.999, 3.961, 3.97,   10.0,   2.0,  2.03};
    for (const double wanted : times) {
        SCOPED_TRACE(wanted);
        const int nearest = std::min(kFrames - 1, int(std::floor(wanted * 25 + 0.5)));
        const double at = reader.ReadFrameNear(wanted, rgb.data(), kWidth * 3, kWidth, kHeight);
        EXPECT_NEAR(at, nearest / 25.0, 1e-6);
        const double difference = MeanDifference(rgb, frames, nearest);
        EXPECT_LT(difference, 1.0) << "mean difference a byte";
        for (const int neighbour : {nearest - 1, nearest + 1})
            if (neighbour >= 0 && neighbour < kFrames) {
                EXPECT_LT(difference, MeanDifference(rgb, frames, neighbour)) << neighbour;
            }
    }
}

}  // namespace
}  // namespace orvanta::testing
