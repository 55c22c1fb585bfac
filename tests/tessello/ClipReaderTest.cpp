// The table maker's frame reader, run in-process against the picture the ffmpeg command decodes.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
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

}  // namespace
}  // namespace orvanta::testing
