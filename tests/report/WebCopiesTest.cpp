// Web-playable copies of real Ogg clips, checked with the ffprobe command as an independent
// reader: a WebM file of VP8 and Vorbis as long as the clip, and a small JPEG poster.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "report/WebCopies.h"

using namespace orvanta;

namespace {

QString Fixture(const QString& name) {
    return QString::fromLocal8Bit(qgetenv("ORVANTA_FIXTURE_DIR")) + "/" + name;
}

QJsonObject Probe(const QString& path) {
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-show_format", "-show_streams", "-of", "json", path});
    EXPECT_TRUE(probe.waitForFinished(60000));
    return QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
}

// Temporary files a copy is written under before it is renamed into place.
QStringList PartFiles(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList({"*.part*"}, QDir::Files | QDir::Hidden);
}

}  // namespace

TEST(WebCopies, EachClipGetsAWebmCopyOfTheSameLengthAndAPoster) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<WebCopyJob> jobs;
    for (const char* name : {"clip.ogv", "odd.ogv"}) {
        const QString base = dir.filePath(QFileInfo(name).completeBaseName());
        jobs.push_back({Fixture(name), base + ".webm", base + ".jpg"});
    }
    QList<int> steps;
    const WebCopiesOutcome outcome = MakeWebCopies(jobs, [&](int done) {
        steps << done;
        return true;
    });
    EXPECT_EQ(outcome.made, 2);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.failures, QStringList());
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.last(), 2);

    for (const WebCopyJob& job : jobs) {
        SCOPED_TRACE(job.clip.toStdString());
        const QJsonObject source = Probe(job.clip), copy = Probe(job.webm);
        EXPECT_TRUE(copy["format"].toObject()["format_name"].toString().contains("webm"));
        QStringList codecs;
        int width = 0, height = 0;
        for (const auto& stream : copy["streams"].toArray()) {
            codecs << stream.toObject()["codec_name"].toString();
            width = std::max(width, stream.toObject()["width"].toInt());
            height = std::max(height, stream.toObject()["height"].toInt());
        }
        codecs.sort();
        // odd.ogv has no sound: its copy has none either.
        bool sound = false;
        for (const auto& stream : source["streams"].toArray())
            sound = sound || stream.toObject()["codec_type"] == "audio";
        EXPECT_EQ(codecs, sound ? QStringList({"vorbis", "vp8"}) : QStringList({"vp8"}));
        const double sourceSeconds = source["format"].toObject()["duration"].toString().toDouble();
        const double copySeconds = copy["format"].toObject()["duration"].toString().toDouble();
        EXPECT_GT(sourceSeconds, 0.5);
        EXPECT_NEAR(copySeconds, sourceSeconds, 0.2);
        for (const auto& stream : source["streams"].toArray()) {
            if (stream.toObject()["codec_type"] == "video") {
                EXPECT_EQ(width, stream.toObject()["width"].toInt());
                EXPECT_EQ(height, stream.toObject()["height"].toInt());
            }
        }

        QImage poster;
        ASSERT_TRUE(poster.load(job.poster, "JPEG"));
        EXPECT_EQ(poster.width(), std::min(width, kPosterWidth) & ~1);
        EXPECT_NEAR(poster.height(), height * poster.width() / width, 2);
    }
    EXPECT_EQ(PartFiles(dir), QStringList());
}

TEST(WebCopies, ABadClipIsNamedWithFfmpegsWordsAndLeavesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bad = dir.filePath("bad.ogv");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const WebCopyJob job{bad, dir.filePath("bad.webm"), dir.filePath("bad.jpg")};
    std::atomic<bool> cancel = false;
    try {
        MakeWebCopy(job, cancel);
        FAIL() << "no error";
    } catch (const WebCopyError& e) {
        EXPECT_TRUE(QString(e.what()).startsWith(bad + ": opening the clip: ")) << e.what();
    }
    EXPECT_FALSE(QFileInfo::exists(job.webm));
    EXPECT_EQ(PartFiles(dir), QStringList());
    EXPECT_FALSE(QFileInfo::exists(job.poster));
}

TEST(WebCopies, CancelStopsTheWorkAndLeavesNoCopies) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<WebCopyJob> jobs;
    for (int i = 0; i < 6; ++i)
        jobs.push_back({Fixture("clip.ogv"), dir.filePath(QString("%1.webm").arg(i)),
                        dir.filePath(QString("%1.jpg").arg(i))});
    const WebCopiesOutcome outcome = MakeWebCopies(jobs, [](int) { return false; });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(outcome.failures, QStringList());
    // Copies finished before the answer came are whole; the rest left no part behind.
    int whole = 0;
    for (const WebCopyJob& job : jobs)
        whole += QFileInfo::exists(job.webm) && QFileInfo::exists(job.poster);
    EXPECT_EQ(PartFiles(dir), QStringList());
    EXPECT_EQ(whole, outcome.made);
    EXPECT_LT(outcome.made, 6);
}
