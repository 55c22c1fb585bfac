// The clips the real secto writes, read back by every reader of the clips: the ffmpeg command,
// pellux's decoder, the real tessello and GStreamer; and every frame of each, counted as a Theora
// decoder shows them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ClipDecoder.h"
#include "SectoProcess.h"
#include "media/OggPackets.h"

namespace orvanta {
namespace {

constexpr int kDeadlineMs = test::kSectoDeadlineMs;

using test::Fixture;
using test::RunSecto;
using test::SectoRun;

struct StoredClip {
    double position = 0, duration = 0;
    std::vector<std::uint8_t> bytes;
};

std::vector<StoredClip> ReadClips(const QString& database) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(database).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
    sqlite3_stmt* s = nullptr;
    std::vector<StoredClip> clips;
    if (sqlite3_prepare_v2(db.get(), "select position, duration, video from scenes order by id", -1,
                           &s, nullptr) != SQLITE_OK)
        return clips;
    while (sqlite3_step(s) == SQLITE_ROW) {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 2));
        clips.push_back({sqlite3_column_double(s, 0), sqlite3_column_double(s, 1),
                         std::vector<std::uint8_t>(data, data + sqlite3_column_bytes(s, 2))});
    }
    sqlite3_finalize(s);
    return clips;
}

QString WriteClip(const QTemporaryDir& dir, const QString& name, const StoredClip& clip) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(reinterpret_cast<const char*>(clip.bytes.data()),
               static_cast<qint64>(clip.bytes.size()));
    return path;
}

struct ToolRun {
    int exitCode = -1;
    QByteArray out, err;
};

ToolRun RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForFinished(kDeadlineMs)) return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// The brightness of a video's first picture, one byte a pixel, as the ffmpeg command decodes it.
QByteArray FirstPictureGrey(const QString& video) {
    return RunTool("ffmpeg", {"-v", "error", "-i", video, "-frames:v", "1", "-f", "rawvideo",
                              "-pix_fmt", "gray", "-"})
        .out;
}

struct SizeCase {
    const char* source;
    int sourceWidth, sourceHeight;
    int width, height;  // of the clip
};

// Sources too small for the players are enlarged by a whole factor, each pixel a block of its own
// brightness; an odd size is kept to the pixel. Each clip opens in all four readers.
TEST(SectoClips, TinyAndOddPicturesOpenEverywhereAndKeepEveryPixel) {
    const SizeCase cases[] = {
        {"tiny1.mkv", 1, 1, 32, 32},
        {"tiny2.mkv", 2, 2, 32, 32},
        {"odd.mkv", 321, 241, 321, 241},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.source);
        QTemporaryDir dir;
        const QString database = dir.filePath("small.db");
        const SectoRun run = RunSecto({database, Fixture(c.source)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const std::vector<StoredClip> clips = ReadClips(database);
        ASSERT_EQ(clips.size(), 1u);
        const QString clip = WriteClip(dir, "clip.ogv", clips[0]);

        // FFmpeg: the picture's size, and each source pixel where it belongs.
        const ToolRun probe =
            RunTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                "stream=width,height", "-of", "csv=p=0", clip});
        EXPECT_EQ(probe.out.trimmed(),
                  QByteArray::number(c.width) + "," + QByteArray::number(c.height));
        const QByteArray source = FirstPictureGrey(Fixture(c.source));
        const QByteArray picture = FirstPictureGrey(clip);
        ASSERT_EQ(source.size(), c.sourceWidth * c.sourceHeight);
        ASSERT_EQ(picture.size(), c.width * c.height);
        const int scale = c.width / c.sourceWidth;
        double error = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                error += std::abs(
                    static_cast<unsigned char>(picture[y * c.width + x]) -
                    static_cast<unsigned char>(source[(y / scale) * c.sourceWidth + x / scale]));
        EXPECT_LT(error / picture.size(), 4.0) << "mean brightness error";

        // pellux's decoder: every frame, the last one included.
        pellux::ClipDecoder decoder;
        ASSERT_NO_THROW(decoder.Open(clip.toStdString()));
        EXPECT_EQ(decoder.Width(), c.width);
        EXPECT_EQ(decoder.Height(), c.height);
        std::vector<std::uint8_t> frame(decoder.FrameBytes());
        ASSERT_GT(decoder.FrameCount(), 0);
        EXPECT_NO_THROW(decoder.ReadFrame(decoder.FrameCount() - 1, frame.data(), frame.size()));

        // tessello: a table page of the clip.
        const QString base = dir.filePath("table_.jpg");
        const ToolRun table = RunTool(test::Env("ORVANTA_BIN_DIR") + "/tessello",
                                      {"cols=2", "rows=1", "pages=1", "width=200", "border=1",
                                       "border_color=000000", clip, base});
        EXPECT_EQ(table.exitCode, 0) << table.err.toStdString();
        EXPECT_FALSE(QDir(dir.path()).entryList({"table_*.jpg"}).isEmpty());

        // GStreamer: the program's player plays the clip to its end.
        const ToolRun gst = RunTool("gst-launch-1.0",
                                    {"-q", "playbin", "uri=" + QUrl::fromLocalFile(clip).toString(),
                                     "video-sink=fakesink", "audio-sink=fakesink"});
        EXPECT_EQ(gst.exitCode, 0) << gst.err.toStdString();
    }
}

// Every frame of a scene is in its clip, the last one included when it repeats the one before
// (almost or exactly): the frames a Theora decoder shows (empty packets as repeats) are the
// frames the row's duration covers.
TEST(SectoClips, EveryFrameOfTheSceneTheLastOneIncluded) {
    for (const char* source : {"still-end.mkv", "joined.mp4"}) {
        SCOPED_TRACE(source);
        QTemporaryDir dir;
        const QString database = dir.filePath("frames.db");
        const SectoRun run = RunSecto({database, Fixture(source)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const std::vector<StoredClip> clips = ReadClips(database);
        ASSERT_FALSE(clips.empty());
        for (size_t k = 0; k < clips.size(); ++k) {
            SCOPED_TRACE(k);
            const int covered = static_cast<int>(std::lround(clips[k].duration * 25));
            EXPECT_EQ(test::CountTheoraFrames(clips[k].bytes).frames, covered);
        }
    }
}

}  // namespace
}  // namespace orvanta
