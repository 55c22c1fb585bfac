// Every export read back by the programs people use: Python's csv module and the sqlite3
// module for the CSV, a CMX 3600 reader for the EDL, melt (the engine of Kdenlive and Shotcut)
// for the MLT project, ffprobe and Chromium for the video files. The scenes are the shared
// fixtures' real database, its clips and its source video, and a database of hostile texts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <cmath>
#include <fstream>
#include <map>

#include "ClientSupport.h"
#include "interchange/CsvExport.h"
#include "interchange/DatabaseScenes.h"
#include "interchange/EdlExport.h"
#include "interchange/FileNames.h"
#include "interchange/MltExport.h"
#include "interchange/Timecode.h"
#include "interchange/VideoExport.h"

using namespace orvanta::interchange;
using namespace orvanta::interchange::testing;

namespace {

constexpr double kRate = 25;  // the fixtures' clips and source video

QString Q(const std::string& text) { return QString::fromStdString(text); }

std::vector<SceneRecord> SampleScenes() {
    std::vector<SceneRecord> scenes = ReadSceneRecords((FixtureDir() + "/sample.db").toStdString());
    FillFrameRates(scenes);
    return scenes;
}

// The first stream of a kind ("video", "audio") in ffprobe's answer.
QJsonObject StreamOf(const QJsonObject& probe, const QString& type) {
    for (const QJsonValue& stream : probe["streams"].toArray())
        if (stream.toObject()["codec_type"].toString() == type) return stream.toObject();
    return {};
}

QJsonObject Probe(const QString& video) {
    const ProgramRun run = RunProgram(
        "ffprobe", {"-v", "error", "-show_format", "-show_streams", "-of", "json", video});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    return QJsonDocument::fromJson(run.output.toUtf8()).object();
}

TEST(ExportClientsTest, CsvAndEdlOfHostileTextsReadBackAsTheDatabaseHoldsThem) {
    ScratchFolder folder;
    const QString db = folder.Path() + "/hostile.db";
    const ProgramRun made =
        RunProgram("python3", {ChecksScript(), "make-hostile", db,
                               FixtureDir() + "/sample.source.ogv", FixtureDir() + "/clip.ogv"});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    std::vector<SceneRecord> scenes = ReadSceneRecords(db.toStdString());
    FillFrameRates(scenes);
    ASSERT_EQ(scenes.size(), 19u);
    // Where the source is missing its rate is unknown; the clips all run at the fixture's rate.
    for (SceneRecord& scene : scenes) scene.clipRate = kRate;

    WriteScenesCsv(folder.File("scenes.csv"), scenes);
    const ProgramRun csv = RunProgram(
        "python3", {ChecksScript(), "check-csv", db, Q(folder.File("scenes.csv")), "25"});
    EXPECT_EQ(csv.exitCode, 0) << csv.output.toStdString();

    const std::vector<std::string> skipped = WriteScenesEdl(folder.File("scenes.edl"), scenes);
    EXPECT_TRUE(skipped.empty());
    const ProgramRun edl = RunProgram(
        "python3", {ChecksScript(), "check-edl", db, Q(folder.File("scenes.edl")), "25"});
    EXPECT_EQ(edl.exitCode, 0) << edl.output.toStdString();
}

struct Entry {
    QString producer;
    long long in = 0, out = 0;
    QString caption;
};

struct Project {
    std::map<QString, QString> resourceOf;  // producer id -> file
    std::vector<Entry> entries;
};

Project ReadProject(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    Project project;
    QString producer, property;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"producer") {
            producer = xml.attributes().value("id").toString();
        } else if (xml.isStartElement() && xml.name() == u"entry") {
            project.entries.push_back({xml.attributes().value("producer").toString(),
                                       xml.attributes().value("in").toLongLong(),
                                       xml.attributes().value("out").toLongLong(),
                                       {}});
            producer.clear();
        } else if (xml.isStartElement() && xml.name() == u"property") {
            const QString name = xml.attributes().value("name").toString();
            const QString value = xml.readElementText();
            if (!producer.isEmpty() && name == "resource") project.resourceOf[producer] = value;
            if (!project.entries.empty() && name == "shotcut:caption")
                project.entries.back().caption = value;
        } else if (xml.isEndElement() && xml.name() == u"producer") {
            producer.clear();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return project;
}

TEST(ExportClientsTest, MeltRendersTheProjectFrameForFrame) {
    ScratchFolder folder;
    std::vector<SceneRecord> scenes = SampleScenes();
    ASSERT_EQ(scenes.size(), 8u);
    // Scene 2's source is elsewhere: its own clip stands in. Scene 7 has neither source nor clip.
    scenes[1].file = "/nonexistent/elsewhere.ogv";
    scenes[6].file = "/nonexistent/elsewhere.ogv";
    scenes[0].title = "Title with <xml> & \"quotes\", commas\nand a line break";
    const std::string path = folder.File("scenes.mlt");
    const MltResult result = WriteMltProject(path, scenes);
    ASSERT_EQ(result.skipped.size(), 1u);
    EXPECT_TRUE(result.skipped[0].starts_with("7: ")) << result.skipped[0];
    ASSERT_EQ(result.clipsWritten.size(), 1u);
    EXPECT_EQ(result.entries, 7);

    const Project project = ReadProject(Q(path));
    ASSERT_EQ(project.entries.size(), 7u);
    EXPECT_EQ(project.resourceOf.size(), 2u);  // one source video, one clip
    std::vector<const SceneRecord*> placed;
    for (const SceneRecord& scene : scenes)
        if (scene.id != "7") placed.push_back(&scene);
    long long total = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(project.entries[i].caption, Q(placed[i]->title)) << i;
        total += project.entries[i].out - project.entries[i].in + 1;
    }

    const QString render = folder.Path() + "/render.mkv";
    const ProgramRun melt = RunProgram("melt",
                                       {Q(path), "-consumer", "avformat:" + render, "vcodec=ffv1",
                                        "acodec=pcm_s16le", "real_time=0"},
                                       600);
    ASSERT_EQ(melt.exitCode, 0) << melt.output.toStdString();
    const long long rendered = CountFrames(render);
    long long expected = 0;
    for (const SceneRecord* scene : placed)
        expected +=
            FrameAt(scene->position + scene->duration, kRate) - FrameAt(scene->position, kRate);
    EXPECT_EQ(total, expected);
    EXPECT_LE(std::llabs(rendered - expected), static_cast<long long>(placed.size()))
        << rendered << " frames rendered, " << expected << " in the scenes";

    // Each scene's first frame in the render against the same frame decoded from its video.
    long long start = 0;
    for (size_t i = 0; i < placed.size(); ++i) {
        SCOPED_TRACE("scene " + placed[i]->id);
        const QString video = project.resourceOf.at(project.entries[i].producer);
        const QString a = folder.Path() + QString("/render-%1.png").arg(i);
        const QString b = folder.Path() + QString("/source-%1.png").arg(i);
        ASSERT_TRUE(TakeFrame(render, start, a));
        ASSERT_TRUE(TakeFrame(video, project.entries[i].in, b));
        const double psnr = Psnr(a, b);
        EXPECT_GT(psnr, 35) << "PSNR " << psnr << " dB at frame " << start << " of the render";
        start += project.entries[i].out - project.entries[i].in + 1;
    }
}

TEST(ExportClientsTest, VideoFilesKeepEveryFrameCarryTheirMetadataAndPlay) {
    ScratchFolder folder;
    std::vector<SceneRecord> all = SampleScenes();
    std::vector<SceneRecord> scenes = {all[0], all[3], all[6]};  // the last has no clip
    scenes[0].title = "=Rosa's \"big\" day: a/b?";
    scenes[0].location = "Berlin, Alexanderplatz";
    scenes[0].latitude = 52.520008, scenes[0].longitude = 13.404954;
    scenes[0].date = "2024-03-15", scenes[0].time = "10:13:00";

    VideoExportOptions options;
    options.preset = "veryfast";
    int calls = 0;
    const VideoExportReport mp4 = ExportSceneVideos(scenes, folder.Path().toStdString(), options,
                                                    [&](const VideoExportProgress&) {
                                                        ++calls;
                                                        return true;
                                                    });
    EXPECT_FALSE(mp4.cancelled);
    ASSERT_EQ(mp4.written.size(), 2u);
    ASSERT_EQ(mp4.skipped.size(), 1u);
    EXPECT_EQ(mp4.skipped[0], "7: no clip");
    EXPECT_GT(calls, 20);
    EXPECT_EQ(QFileInfo(Q(mp4.written[0])).fileName(),
              QString::fromUtf8("1 =Rosa's _big_ day_ a_b_.mp4"));

    for (size_t i = 0; i < mp4.written.size(); ++i) {
        SCOPED_TRACE(mp4.written[i]);
        const QString clip = folder.Path() + "/clip.ogv";
        {
            const std::string bytes = scenes[i].clip();
            std::ofstream(clip.toStdString(), std::ios::binary) << bytes;
        }
        const long long frames = CountFrames(clip);
        ASSERT_GT(frames, 10);
        EXPECT_EQ(CountFrames(Q(mp4.written[i])), frames);
        const QJsonObject probe = Probe(Q(mp4.written[i]));
        const QJsonObject tags = probe["format"].toObject()["tags"].toObject();
        EXPECT_EQ(tags["title"].toString(), Q(scenes[i].title));
        EXPECT_EQ(probe["streams"].toArray().size(), 2);
        EXPECT_EQ(StreamOf(probe, "video")["codec_name"].toString(), "h264");
        EXPECT_EQ(StreamOf(probe, "audio")["codec_name"].toString(), "aac");
    }
    const QJsonObject tags = Probe(Q(mp4.written[0]))["format"].toObject()["tags"].toObject();
    EXPECT_EQ(tags["date"].toString(), "2024-03-15T10:13:00");
    EXPECT_EQ(tags["location"].toString(), "+52.5200+013.4050/");
    EXPECT_EQ(tags["comment"].toString(), "Berlin, Alexanderplatz");

    // The web form, cut from the source video's range.
    options.format = VideoFormat::WebmVp9;
    options.from = SceneVideoSource::Source;
    options.quality = 40;
    const VideoExportReport webm =
        ExportSceneVideos({scenes[0]}, folder.Path().toStdString(), options);
    ASSERT_EQ(webm.written.size(), 1u) << (webm.skipped.empty() ? "" : webm.skipped[0]);
    const SceneRecord& first = scenes[0];
    EXPECT_EQ(CountFrames(Q(webm.written[0])),
              FrameAt(first.position + first.duration, kRate) - FrameAt(first.position, kRate));
    const QJsonObject webmProbe = Probe(Q(webm.written[0]));
    const QJsonObject webmTags = webmProbe["format"].toObject()["tags"].toObject();
    EXPECT_EQ(webmTags["title"].toString(), Q(first.title));
    EXPECT_EQ(webmTags["LOCATION"].toString(), "Berlin, Alexanderplatz");
    EXPECT_EQ(webmTags["DATE"].toString(), "2024-03-15T10:13:00");
    EXPECT_EQ(StreamOf(webmProbe, "video")["codec_name"].toString(), "vp9");
    EXPECT_EQ(StreamOf(webmProbe, "audio")["codec_name"].toString(), "opus");

    // The older web form, from the clip.
    options.format = VideoFormat::WebmVp8;
    options.from = SceneVideoSource::Clip;
    options.quality = 10;
    const VideoExportReport vp8 =
        ExportSceneVideos({scenes[1]}, (folder.Path() + "/vp8").toStdString(), options);
    ASSERT_EQ(vp8.written.size(), 1u) << (vp8.skipped.empty() ? "" : vp8.skipped[0]);
    EXPECT_EQ(CountFrames(Q(vp8.written[0])), CountFrames(Q(mp4.written[1])));
    const QJsonObject vp8Probe = Probe(Q(vp8.written[0]));
    EXPECT_EQ(StreamOf(vp8Probe, "video")["codec_name"].toString(), "vp8");
    EXPECT_EQ(StreamOf(vp8Probe, "audio")["codec_name"].toString(), "vorbis");

    for (const std::string& video : {mp4.written[0], webm.written[0], vp8.written[0]}) {
        const ProgramRun play = RunProgram("python3", {ChecksScript(), "play", Q(video), "3"}, 240);
        EXPECT_EQ(play.exitCode, 0) << play.output.toStdString();
    }
}

TEST(ExportClientsTest, CancelLeavesOnlyTheFilesThatWereComplete) {
    ScratchFolder folder;
    const std::vector<SceneRecord> scenes = SampleScenes();
    VideoExportOptions options;
    options.preset = "ultrafast";
    const VideoExportReport report = ExportSceneVideos(
        {scenes[0], scenes[1], scenes[2]}, folder.Path().toStdString(), options,
        [](const VideoExportProgress& p) { return p.scene < 1 || p.sceneDone < 0.3; });
    EXPECT_TRUE(report.cancelled);
    ASSERT_EQ(report.written.size(), 1u);
    const QStringList left =
        QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList{QFileInfo(Q(report.written[0])).fileName()});
}

TEST(ExportClientsTest, APictureStoredTurnedComesOutUpright) {
    ScratchFolder folder;
    // A phone's way: the picture stored 160x96 and a display matrix that turns it a quarter.
    const QString plain = folder.Path() + "/plain.mp4", source = folder.Path() + "/turned.mp4";
    const ProgramRun made =
        RunProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=160x96:rate=25",
                              "-frames:v", "30", "-c:v", "libx264", "-pix_fmt", "yuv420p", plain});
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    // The muxer turns the tag into the display matrix when the stream is copied.
    const ProgramRun turned = RunProgram("ffmpeg", {"-v", "error", "-i", plain, "-c", "copy",
                                                    "-metadata:s:v:0", "rotate=90", source});
    ASSERT_EQ(turned.exitCode, 0) << turned.output.toStdString();
    ASSERT_TRUE(StreamOf(Probe(source), "video").contains("side_data_list"));
    SceneRecord scene;
    scene.id = "1";
    scene.title = "turned";
    scene.file = source.toStdString();
    scene.position = 0.2;
    scene.duration = 0.6;
    VideoExportOptions options;
    options.from = SceneVideoSource::Source;
    options.preset = "veryfast";
    options.quality = 10;
    const VideoExportReport report =
        ExportSceneVideos({scene}, (folder.Path() + "/out").toStdString(), options);
    ASSERT_EQ(report.written.size(), 1u) << (report.skipped.empty() ? "" : report.skipped[0]);
    const QString out = Q(report.written[0]);
    const QJsonObject stream = StreamOf(Probe(out), "video");
    EXPECT_EQ(stream["width"].toInt(), 96);
    EXPECT_EQ(stream["height"].toInt(), 160);
    EXPECT_FALSE(stream.contains("side_data_list"));  // upright as stored: nothing to turn
    EXPECT_EQ(CountFrames(out), 15);
    // The ffmpeg command shows the source turned upright: its frame 5 is the export's first.
    const QString a = folder.Path() + "/a.png", b = folder.Path() + "/b.png";
    ASSERT_TRUE(TakeFrame(out, 0, a));
    ASSERT_TRUE(TakeFrame(source, 5, b));
    EXPECT_GT(Psnr(a, b), 30);
}

}  // namespace
