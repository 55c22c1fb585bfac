// The real secto on real videos: cut points, rows, clips (checked with ffprobe), progress
// records, resuming after a kill, damaged input and a bad command line.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "SectoProcess.h"
#include "store/SceneDatabase.h"
#include "store/SceneTexts.h"

namespace orvanta {
namespace {

constexpr double kFrame = 1.0 / 25;
constexpr int kDeadlineMs = test::kSectoDeadlineMs;

using test::Fixture;
using test::Record;
using test::RunSecto;
using test::SectoPath;
using test::SectoRun;

// The frames where the joined fixture's clips start, as its maker wrote them.
std::vector<int> KnownCuts(int* totalFrames) {
    QFile file(Fixture("joined.cuts"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<int> cuts;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.value(0) == "frames") *totalFrames = words.value(1).toInt();
        if (words.value(0) == "cuts")
            for (int i = 1; i < words.size(); ++i) cuts.push_back(words[i].toInt());
    }
    return cuts;
}

std::vector<SceneFields> ReadRows(const QString& path) {
    return test::SceneTexts(*SceneDatabase::Open(path), SortKey::Id);
}

QMap<QString, QByteArray> ReadClips(const QString& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
    sqlite3_stmt* s = nullptr;
    QMap<QString, QByteArray> clips;
    if (sqlite3_prepare_v2(db.get(), "select id, video from scenes", -1, &s, nullptr) != SQLITE_OK)
        return clips;
    while (sqlite3_step(s) == SQLITE_ROW)
        clips.insert(QString::number(sqlite3_column_int64(s, 0)),
                     QByteArray(static_cast<const char*>(sqlite3_column_blob(s, 1)),
                                sqlite3_column_bytes(s, 1)));
    sqlite3_finalize(s);
    return clips;
}

int PageSize(const QString& path) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
    sqlite3_stmt* s = nullptr;
    int size = -1;
    if (sqlite3_prepare_v2(db.get(), "pragma page_size", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        size = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    return size;
}

QByteArray RunTool(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, QStringList{"-v", "error"} + arguments);
    if (!process.waitForFinished(kDeadlineMs) || process.exitCode() != 0) return {};
    return process.readAllStandardOutput();
}

QString Ffprobe(const QStringList& arguments) {
    QProcess probe;
    probe.start("ffprobe", QStringList{"-v", "error"} + arguments);
    if (!probe.waitForFinished(kDeadlineMs) || probe.exitCode() != 0)
        return "failed: " + probe.readAllStandardError();
    return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
}

// Every row of a database in id order, with its clip, as one comparable list.
QStringList Dump(const QString& path) {
    QStringList lines;
    const auto clips = ReadClips(path);
    for (const SceneFields& row : ReadRows(path)) {
        QStringList fields(row.begin(), row.end());
        lines << fields.join('|') + "|" + QString::number(qHash(clips.value(row[0])));
    }
    return lines;
}

class SectoTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        database_ = dir_->filePath("made.db");
        // damaged.mp4 cannot be read: a failed record, so the run ends with status 4.
        run_ = new SectoRun(RunSecto(
            {database_, Fixture("joined.mp4"), Fixture("damaged.mp4"), Fixture("plain.ogv")}));
    }
    static void TearDownTestSuite() {
        delete run_;
        delete dir_;
    }
    static QTemporaryDir* dir_;
    static QString database_;
    static SectoRun* run_;
};
QTemporaryDir* SectoTest::dir_ = nullptr;
QString SectoTest::database_;
SectoRun* SectoTest::run_ = nullptr;

struct CommandCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* stdoutHas;
    const char* stderrHas;
};

TEST(SectoCommandLine, HelpVersionAndRefusals) {
    const CommandCase cases[] = {
        {"help", {"--help"}, 0, "usage: secto", ""},
        {"short help", {"-h"}, 0, "--fixed-length SECONDS", ""},
        {"version", {"--version"}, 0, "secto 1.0", ""},
        {"help names the transitions", {"--help"}, 0, "--transitions KIND", ""},
        {"help names the foreign files' option", {"--help"}, 0, "--add-table", ""},
        {"help names the waiting record", {"--help"}, 0, "wait     database=PATH", ""},
        {"a switch takes no value", {"--add-table=yes", "a.db", "v.mp4"}, 2, "", "takes no value"},
        {"unknown transitions",
         {"--transitions", "soft", "a.db", "v.mp4"},
         2,
         "",
         "--transitions needs all or abrupt"},
        {"unknown option", {"--fast", "a.db", "v.mp4"}, 2, "", "unknown option --fast"},
        {"no video", {"a.db"}, 2, "", "no video named"},
        {"nothing", {}, 2, "", "usage: secto"},
        {"bad number",
         {"--min-length", "soon", "a.db", "v.mp4"},
         2,
         "",
         "--min-length needs a positive"},
        {"missing value", {"a.db", "v.mp4", "--max-height"}, 2, "", "--max-height needs a value"},
        {"height out of range", {"--max-height=8", "a.db", "v.mp4"}, 2, "", "from 16 to 4320"},
        {"max below min",
         {"--min-length", "5", "--max-length", "2", "a.db", "v.mp4"},
         2,
         "",
         "--max-length"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SectoRun run = RunSecto(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(c.stdoutHas)) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(c.stderrHas)) << run.err.toStdString();
        if (c.exitCode == 2) {
            EXPECT_TRUE(run.err.contains("usage: secto"));
        }
    }
}

// secto's output on a terminal (a pseudo-terminal that `script` gives it), as a person sees it.
SectoRun RunOnTerminal(const QStringList& arguments) {
    QString command = "exec";
    for (const QString& a : QStringList{SectoPath()} + arguments)
        command += " '" + QString(a).replace("'", "'\\''") + "'";
    QProcess process;
    process.start("script", {"-qefc", command, "/dev/null"});
    return test::FinishSecto(process);
}

TEST(SectoCommandLine, NothingGivenShowsTheUsageLinesOnly) {
    const SectoRun run = RunSecto({});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith("usage: secto")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("secto --help")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("--fixed-length")) << run.err.toStdString();
    EXPECT_LT(run.err.count('\n'), 8) << run.err.toStdString();
}

// A person at a terminal sees one line rewritten in place (how far, the video, the time left) and
// a summary; with --records the terminal gets the records, as a pipe always does.
TEST(SectoCommandLine, TerminalShowsOneLineUnlessRecordsAreAsked) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SectoRun shown = RunOnTerminal({dir.filePath("a.db"), Fixture("joined.mp4")});
    ASSERT_EQ(shown.exitCode, 0) << shown.out.toStdString();
    EXPECT_FALSE(shown.out.contains("start\tsources=")) << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains("\r")) << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains("video 1/1 joined.mp4")) << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains(" left")) << shown.out.toStdString();
    EXPECT_TRUE(shown.out.contains(QRegularExpression(" [0-9]+ %"))) << shown.out.toStdString();
    EXPECT_TRUE(
        shown.out.contains(QRegularExpression("done in [0-9][^:]*: [1-9][0-9]* scenes added")))
        << shown.out.toStdString();

    const SectoRun records =
        RunOnTerminal({"--records", dir.filePath("b.db"), Fixture("flash.mp4")});
    ASSERT_EQ(records.exitCode, 0) << records.out.toStdString();
    EXPECT_TRUE(records.out.contains("start\tsources=1")) << records.out.toStdString();
    EXPECT_TRUE(records.out.contains("\nend\tadded=")) << records.out.toStdString();
    EXPECT_FALSE(records.out.contains("done in")) << records.out.toStdString();
    // The merge speaks to people as well.
    const SectoRun merged = RunOnTerminal({"--merge", dir.filePath("c.db"), dir.filePath("a.db")});
    ASSERT_EQ(merged.exitCode, 0) << merged.out.toStdString();
    EXPECT_TRUE(merged.out.contains("part 1/1 a.db")) << merged.out.toStdString();
    EXPECT_FALSE(merged.out.contains("merged\tpart=")) << merged.out.toStdString();
}

// Every join of the fixture is found within a frame, and nothing else: the scenes are the clips.
TEST(SectoDetection, FindsEveryCutAndNoneInsideAClip) {
    int total = 0;
    const std::vector<int> cuts = KnownCuts(&total);
    ASSERT_GE(cuts.size(), 8u);
    const SectoRun run = RunSecto({"--detect-only", Fixture("joined.mp4")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto scenes = run.Of("scene");
    ASSERT_EQ(scenes.size(), cuts.size() + 1);
    std::vector<int> starts{0};
    starts.insert(starts.end(), cuts.begin(), cuts.end());
    for (size_t k = 0; k < scenes.size(); ++k) {
        SCOPED_TRACE(k);
        const double position = scenes[k].fields["position"].toDouble();
        const double duration = scenes[k].fields["duration"].toDouble();
        const int end = k + 1 < starts.size() ? starts[k + 1] : total;
        EXPECT_NEAR(position, starts[k] * kFrame, kFrame);
        EXPECT_NEAR(duration, (end - starts[k]) * kFrame, kFrame);
        EXPECT_EQ(scenes[k].fields["status"], "found");
    }
}

struct RuleCase {
    const char* name;
    QStringList options;
    const char* source;
    std::vector<std::pair<double, double>> scenes;  // position, duration
};

TEST(SectoDetection, LengthRulesShapeTheScenes) {
    const RuleCase cases[] = {
        {"a long shot split evenly",
         {"--max-length", "1"},
         "plain.ogv",
         {{0, 0.8}, {0.8, 0.8}, {1.6, 0.8}}},
        {"fixed length", {"--fixed-length", "1"}, "plain.ogv", {{0, 1}, {1, 1}, {2, 0.4}}},
        {"fixed length over cuts",
         {"--fixed-length", "5"},
         "joined.mp4",
         {{0, 5}, {5, 5}, {10, 4.4}}},
        {"one shot", {}, "plain.ogv", {{0, 2.4}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SectoRun run =
            RunSecto(QStringList{"--detect-only"} + c.options + QStringList{Fixture(c.source)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const auto scenes = run.Of("scene");
        ASSERT_EQ(scenes.size(), c.scenes.size());
        for (size_t k = 0; k < scenes.size(); ++k) {
            EXPECT_NEAR(scenes[k].fields["position"].toDouble(), c.scenes[k].first, kFrame / 2)
                << k;
            EXPECT_NEAR(scenes[k].fields["duration"].toDouble(), c.scenes[k].second, kFrame / 2)
                << k;
        }
    }
}

// A longer shortest scene drops joins, never invents one: every cut left is a real join, and
// every scene keeps the minimum.
TEST(SectoDetection, MinimumLengthKeepsOnlyRealCutsFarEnoughApart) {
    int total = 0;
    const std::vector<int> cuts = KnownCuts(&total);
    const SectoRun run = RunSecto({"--detect-only", "--min-length", "2.5", Fixture("joined.mp4")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto scenes = run.Of("scene");
    ASSERT_GE(scenes.size(), 3u);
    ASSERT_LT(scenes.size(), cuts.size() + 1);
    for (size_t k = 0; k < scenes.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_GE(scenes[k].fields["duration"].toDouble(), 2.5 - kFrame / 2);
        if (k == 0) continue;
        const int frame =
            static_cast<int>(std::lround(scenes[k].fields["position"].toDouble() / kFrame));
        EXPECT_NE(std::find(cuts.begin(), cuts.end(), frame), cuts.end());
    }
}

TEST_F(SectoTest, WritesTheRowsTheProgramReads) {
    ASSERT_EQ(run_->exitCode, 4) << run_->err.toStdString();
    EXPECT_EQ(PageSize(database_), 65536);
    int total = 0;
    std::vector<int> starts{0};
    for (int c : KnownCuts(&total)) starts.push_back(c);
    starts.push_back(total);

    const std::vector<SceneFields> rows = ReadRows(database_);
    ASSERT_EQ(rows.size(), starts.size() - 1 + 1);  // the joined clips, then plain.ogv's one shot
    const QString joined = QFileInfo(Fixture("joined.mp4")).absoluteFilePath();
    for (size_t k = 0; k + 1 < starts.size(); ++k) {
        SCOPED_TRACE(k);
        const SceneFields& row = rows[k];
        const double position = starts[k] * kFrame;
        EXPECT_EQ(row[0], QString::number(k + 1));
        EXPECT_EQ(row[1], "shot");
        EXPECT_EQ(row[2], "3");
        // Recorded 2024-05-01 10:20:30 UTC in Munich, 12:20:30 there (summer time); a scene's
        // time is that plus its position.
        const int second = 30 + static_cast<int>(std::floor(position + 1e-6));
        EXPECT_EQ(row[3], "2024-05-01");
        EXPECT_EQ(row[4],
                  QString("12:%1:%2").arg(20 + second / 60).arg(second % 60, 2, 10, QChar('0')));
        EXPECT_EQ(row[5], QString("joined.mp4, scene %1").arg(k + 1));
        EXPECT_FALSE(row[6].isEmpty());
        EXPECT_NEAR(row[7].toDouble(), 48.1372, 1e-9);
        EXPECT_NEAR(row[8].toDouble(), 11.5755, 1e-9);
        EXPECT_EQ(row[9], "");
        EXPECT_EQ(row[10], "");
        EXPECT_EQ(row[11], joined);
        EXPECT_NEAR(row[12].toDouble(), position, kFrame);
        EXPECT_NEAR(row[13].toDouble(), (starts[k + 1] - starts[k]) * kFrame, kFrame);
    }
    // A source without tags: no date, no time, no place.
    const SceneFields& plain = rows.back();
    EXPECT_EQ(plain[5], "plain.ogv, scene 1");
    for (int column : {3, 4, 6, 7, 8}) EXPECT_EQ(plain[column], "") << column;
    EXPECT_EQ(plain[11], QFileInfo(Fixture("plain.ogv")).absoluteFilePath());
    EXPECT_NEAR(plain[13].toDouble(), 2.4, kFrame);
}

// Each clip is a whole Ogg file that ffprobe decodes: Theora (Vorbis where the source has
// sound), at most the source's height, a keyframe at least every 12 frames, the scene's length.
TEST_F(SectoTest, EveryClipDecodesWithTheScenesLength) {
    ASSERT_EQ(run_->exitCode, 4) << run_->err.toStdString();
    auto db = SceneDatabase::Open(database_);
    for (const SceneFields& row : test::SceneTexts(*db, SortKey::Id)) {
        SCOPED_TRACE(row[5].toStdString());
        const QString clip = dir_->filePath("clip" + row[0] + ".ogv");
        ASSERT_TRUE(db->ExtractClip(SceneKey{std::nullopt, row[0]}, clip));
        EXPECT_EQ(
            Ffprobe({"-show_entries", "stream=codec_name,width,height", "-of", "csv=p=0", clip}),
            "theora,160,120\nvorbis");
        const QStringList frames = Ffprobe({"-select_streams", "v:0", "-show_entries",
                                            "frame=pts_time,key_frame", "-of", "csv=p=0", clip})
                                       .split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(frames.isEmpty());
        // Still pictures are stored as repeats, which the decoder does not hand out; their times
        // still show where the keyframes are and where the clip ends.
        double lastKey = 0, last = 0;
        for (const QString& frame : frames) {
            const QStringList parts = frame.split(',');
            last = parts.value(1).toDouble();
            if (parts.value(0) == "1") {
                EXPECT_LE(last - lastKey, 12 * kFrame + 1e-6);
                lastKey = last;
            }
        }
        EXPECT_NEAR(last + kFrame, row[13].toDouble(), kFrame);
        EXPECT_NEAR(
            Ffprobe({"-show_entries", "format=duration", "-of", "csv=p=0", clip}).toDouble(),
            row[13].toDouble(), kFrame);
    }
}

// The records a window parses: the damaged video named as failed, the others go on; every scene
// reported with an estimate; the end counts what happened.
TEST_F(SectoTest, ReportsProgressAndTheDamagedSource) {
    ASSERT_EQ(run_->exitCode, 4) << run_->err.toStdString();
    ASSERT_FALSE(run_->records.empty());
    EXPECT_EQ(run_->records.front().word, "start");
    EXPECT_EQ(run_->records.front().fields["sources"], "3");
    const auto failed = run_->Of("failed");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].fields["source"], "2");
    EXPECT_EQ(failed[0].fields["file"], QFileInfo(Fixture("damaged.mp4")).absoluteFilePath());
    EXPECT_FALSE(failed[0].fields["reason"].isEmpty());
    EXPECT_TRUE(run_->err.contains("damaged.mp4"));

    const auto scenes = run_->Of("scene");
    ASSERT_EQ(scenes.size(), 12u);
    double progress = 0;
    for (const auto& scene : scenes) {
        EXPECT_EQ(scene.fields["status"], "added");
        EXPECT_FALSE(scene.fields["id"].isEmpty());
        EXPECT_GE(scene.fields["eta"].toDouble(), -1.0);
        EXPECT_GE(scene.fields["progress"].toDouble(), progress);
        progress = scene.fields["progress"].toDouble();
    }
    EXPECT_DOUBLE_EQ(progress, 1.0);
    const Record end = run_->records.back();
    EXPECT_EQ(end.word, "end");
    EXPECT_EQ(end.fields["added"], "12");
    EXPECT_EQ(end.fields["failed"], "1");
}

// Killed after its first scene, then run again: the same rows and clips as one whole run; a
// third run finds everything there and adds nothing.
TEST_F(SectoTest, KilledThenResumedGivesTheSameDatabase) {
    ASSERT_EQ(run_->exitCode, 4) << run_->err.toStdString();
    const QString resumed = dir_->filePath("resumed.db");
    const QStringList arguments{resumed, Fixture("joined.mp4"), Fixture("damaged.mp4"),
                                Fixture("plain.ogv")};
    {
        QProcess process;
        process.start(SectoPath(), QStringList{"--jobs", "1"} + arguments);
        QByteArray seen;
        while (!seen.contains("status=added") && process.state() != QProcess::NotRunning &&
               process.waitForReadyRead(kDeadlineMs))
            seen += process.readAllStandardOutput();
        ASSERT_TRUE(seen.contains("status=added"));
        process.kill();
        ASSERT_TRUE(process.waitForFinished(kDeadlineMs));
        ASSERT_EQ(process.exitStatus(), QProcess::CrashExit)
            << "finished before it could be killed";
    }
    const size_t kept = ReadRows(resumed).size();
    EXPECT_GE(kept, 1u);
    EXPECT_LT(kept, 12u);

    const SectoRun again = RunSecto(arguments);
    ASSERT_EQ(again.exitCode, 4) << again.err.toStdString();
    EXPECT_EQ(again.Of("end").back().fields["present"], QString::number(kept));
    EXPECT_EQ(Dump(resumed), Dump(database_));

    const SectoRun third = RunSecto(arguments);
    ASSERT_EQ(third.exitCode, 4) << third.err.toStdString();
    EXPECT_EQ(third.Of("end").back().fields["added"], "0");
    EXPECT_EQ(third.Of("end").back().fields["present"], "12");
    EXPECT_EQ(Dump(resumed), Dump(database_));
}

// Scenes are added to an existing scene database after its rows, whose ids and clips stay.
TEST_F(SectoTest, AddsToAnExistingDatabase) {
    ASSERT_EQ(run_->exitCode, 4) << run_->err.toStdString();
    const QString target = dir_->filePath("existing.db");
    ASSERT_TRUE(QFile::copy(database_, target));
    {
        auto db = SceneDatabase::Open(target);
        db->DeleteScene(SceneKey{std::nullopt, "1"});
    }
    const QStringList before = Dump(target);
    const SectoRun run = RunSecto({target, Fixture("joined.mp4")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto rows = ReadRows(target);
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(Dump(target).mid(0, before.size()), before);
    EXPECT_EQ(rows.back()[0], "13");
    // The program reads the REAL position 0 as "0.0".
    EXPECT_EQ(rows.back()[12], "0.0");
}

// Numbers go in as numbers: position, duration and the coordinates as REAL, the priority as an
// INTEGER; the location names the town the source was recorded in (its GPS tag is in the middle
// of Munich). A source without a place leaves them NULL.
TEST_F(SectoTest, StoresNumbersAsNumbers) {
    ASSERT_EQ(run_->exitCode, 4) << run_->err.toStdString();
    test::RawDb db(database_);
    const QStringList classes = db.Rows(
        "select typeof(id), typeof(priority), typeof(position), typeof(duration), "
        "typeof(latitude), typeof(longitude), typeof(location), typeof(scene) "
        "from scenes order by id");
    ASSERT_EQ(classes.size(), 12);
    for (int k = 0; k < 11; ++k)
        EXPECT_EQ(classes[k], "integer|integer|real|real|real|real|text|text") << k;
    EXPECT_EQ(classes[11], "integer|integer|real|real|null|null|text|text");
    EXPECT_EQ(db.Rows("select priority, position, duration, location from scenes where id = 2")
                  .join(';')
                  .toStdString(),
              "3|1.6|1.4|Munich, DE");
}

// A run started again where the first scenes are all there (at least twice --jobs of them, then
// some in between) finishes the others, with the rows of a whole run.
TEST(SectoResume, FinishesWhenScenesBeforeTheMissingOnesArePresent) {
    struct Case {
        const char* name;
        int jobs;
        const char* deleted;  // the rows taken out before the second run
        int present;
    } cases[] = {
        {"one job, the first two there", 1, "id > 2", 2},
        {"two jobs, the first four there", 2, "id > 4", 4},
        {"one job, holes between", 1, "id in (3, 6)", 4},
        {"three jobs, only the last missing", 3, "id = 6", 5},
    };
    QTemporaryDir dir;
    const QStringList rules{"--fixed-length", "0.4"};
    const QString whole = dir.filePath("whole.db");
    const SectoRun first = RunSecto(rules + QStringList{whole, Fixture("plain.ogv")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QStringList wholeRows = test::RawDb(whole).Rows(
        "select id, file, position, duration, length(video) from scenes order by id");
    ASSERT_EQ(wholeRows.size(), 6);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString database =
            dir.filePath(QString("resumed%1.db").arg(c.name).replace(' ', '-'));
        ASSERT_TRUE(QFile::copy(whole, database));
        EXPECT_EQ(test::RawDb(database).TryExec(QString("delete from scenes where ") + c.deleted),
                  "");
        const SectoRun again = RunSecto(
            rules + QStringList{"--jobs", QString::number(c.jobs), database, Fixture("plain.ogv")},
            {}, 120000);
        ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
        EXPECT_EQ(again.End("present"), QString::number(c.present));
        EXPECT_EQ(again.End("added"), QString::number(6 - c.present));
        const QStringList rows = test::RawDb(database).Rows(
            "select id, file, position, duration, length(video) from scenes order by position");
        // Added scenes take new ids after the others; the rest of each row is the whole run's.
        const auto withoutId = [](QStringList list) {
            for (QString& row : list) row = row.section('|', 1);
            return list;
        };
        EXPECT_EQ(withoutId(rows).join('\n').toStdString(),
                  withoutId(wholeRows).join('\n').toStdString());
    }
}

// The phone fixture's truth: every frame's time, and the frames where a shot starts.
struct PhoneTruth {
    std::vector<double> times;
    std::vector<int> cuts;
};

PhoneTruth ReadPhoneTruth() {
    PhoneTruth truth;
    QFile file(Fixture("VID_20191220_170832.frames"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.value(0) == "frame") truth.times.push_back(words.value(2).toDouble());
        if (words.value(0) == "cut") truth.cuts.push_back(words.value(1).toInt());
    }
    return truth;
}

// The frame numbers a clip shows on each 1/25 s of its length, as a player shows it (a frame
// stays until the next one's time), read from the bar code along the top of each picture.
std::vector<int> ShownFrameNumbers(const QString& clip) {
    const QByteArray pixels = RunTool("ffmpeg", {"-i", clip, "-fps_mode", "passthrough", "-f",
                                                 "rawvideo", "-pix_fmt", "gray", "-"});
    const QStringList times =
        QString::fromUtf8(RunTool("ffprobe", {"-select_streams", "v:0", "-show_entries",
                                              "frame=pts_time", "-of", "csv=p=0", clip}))
            .split('\n', Qt::SkipEmptyParts);
    const double length =
        Ffprobe({"-show_entries", "format=duration", "-of", "csv=p=0", clip}).toDouble();
    constexpr int kWidth = 160, kPicture = 160 * 120;
    if (pixels.size() != times.size() * kPicture) return {};
    std::vector<int> numbers;
    for (int f = 0; f < times.size(); ++f) {
        int number = 0;
        for (int bit = 0; bit < 10; ++bit)
            if (static_cast<unsigned char>(pixels[f * kPicture + 8 * kWidth + 16 * bit + 8]) > 128)
                number |= 1 << bit;
        numbers.push_back(number);
    }
    std::vector<int> shown;
    for (int slot = 0; slot < std::lround(length / kFrame); ++slot) {
        int at = 0;
        while (at + 1 < times.size() && times[at + 1].toDouble() <= slot * kFrame + 1e-3) ++at;
        shown.push_back(numbers[at]);
    }
    return shown;
}

// A phone's variable-rate video with gaps in its timestamps: each scene starts at a shot, and its
// clip shows every frame of the source in its time, a gap filled with the frame shown then, at
// the nominal 25 fps, as long as the row says, its sound as long. Its times are Brasilia's.
TEST(SectoClips, VariableRateClipsKeepEveryFrame) {
    const PhoneTruth truth = ReadPhoneTruth();
    ASSERT_EQ(truth.times.size(), 135u);
    QTemporaryDir dir;
    const QString database = dir.filePath("phone.db");
    const SectoRun run = RunSecto({database, Fixture("VID_20191220_170832.mp4")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    auto db = SceneDatabase::Open(database);
    const std::vector<SceneFields> rows = test::SceneTexts(*db, SortKey::Id);
    ASSERT_EQ(rows.size(), truth.cuts.size() + 1);
    for (size_t k = 0; k < rows.size(); ++k) {
        SCOPED_TRACE(k);
        const double position = rows[k][12].toDouble(), duration = rows[k][13].toDouble();
        const int first = k == 0 ? 0 : truth.cuts[k - 1];
        EXPECT_NEAR(position, truth.times[static_cast<size_t>(first)], kFrame / 2);
        // Recorded 2019-12-20 20:08:34 UTC at -15.8355, -48.0153: Brasilia, three hours behind.
        const int second = 34 + static_cast<int>(std::floor(position + 1e-6));
        EXPECT_EQ(rows[k][3], "2019-12-20");
        EXPECT_EQ(rows[k][4], QString("17:08:%1").arg(second, 2, 10, QChar('0')));

        const QString clip = dir.filePath("clip" + rows[k][0] + ".ogv");
        ASSERT_TRUE(db->ExtractClip(SceneKey{std::nullopt, rows[k][0]}, clip));
        EXPECT_EQ(Ffprobe({"-select_streams", "v:0", "-show_entries", "stream=r_frame_rate", "-of",
                           "csv=p=0", clip}),
                  "25/1");
        std::vector<int> expected;
        for (int slot = 0; slot < std::lround(duration / kFrame); ++slot) {
            int shown = first;
            while (static_cast<size_t>(shown + 1) < truth.times.size() &&
                   truth.times[static_cast<size_t>(shown + 1)] <= position + (slot + 0.5) * kFrame)
                ++shown;
            expected.push_back(shown);
        }
        EXPECT_EQ(ShownFrameNumbers(clip), expected);
        const double sound = Ffprobe({"-select_streams", "a:0", "-show_entries", "stream=duration",
                                      "-of", "csv=p=0", clip})
                                 .toDouble();
        EXPECT_NEAR(sound, duration, kFrame);
    }
}

// A phone held upright stores its picture turned and says so in a display matrix: the clip is
// upright, 120x160, the white mark at its top left.
TEST(SectoClips, TurnedVideoIsShownUpright) {
    QTemporaryDir dir;
    const QString database = dir.filePath("turned.db");
    const SectoRun run = RunSecto({database, Fixture("rotated.mp4")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    auto db = SceneDatabase::Open(database);
    const std::vector<SceneFields> rows = test::SceneTexts(*db, SortKey::Id);
    ASSERT_EQ(rows.size(), 1u);
    const QString clip = dir.filePath("clip.ogv");
    ASSERT_TRUE(db->ExtractClip(SceneKey{std::nullopt, rows[0][0]}, clip));
    EXPECT_EQ(Ffprobe({"-show_entries", "stream=width,height", "-of", "csv=p=0", clip}), "120,160");
    const QByteArray picture = RunTool(
        "ffmpeg", {"-i", clip, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    ASSERT_EQ(picture.size(), 120 * 160);
    const auto meanOf = [&](int x0, int y0) {  // a 16x16 block
        int sum = 0;
        for (int y = y0; y < y0 + 16; ++y)
            for (int x = x0; x < x0 + 16; ++x)
                sum += static_cast<unsigned char>(picture[y * 120 + x]);
        return sum / 256;
    };
    EXPECT_GT(meanOf(4, 4), 200) << "top left";
    EXPECT_LT(meanOf(100, 4), 100) << "top right";
    EXPECT_LT(meanOf(4, 140), 100) << "bottom left";
    EXPECT_LT(meanOf(100, 140), 100) << "bottom right";
}

struct LocalTimeCase {
    const char* name;
    const char* source;
    QStringList environment;
    const char* date;
    const char* time;
    const char* stderrHas;
};

// The date and time are the recording's local time: a tag's own offset first (over a UTC time and
// a place in Tokyo), then the zone of the GPS position (over the machine's zone), then the
// machine's zone, also when the places cannot be read.
TEST(SectoTimes, LocalTimeFromTagPlaceOrMachine) {
    const LocalTimeCase cases[] = {
        {"tag with its offset", "offset.mov", {"TZ=Asia/Tokyo"}, "2019-12-20", "17:08:32", ""},
        {"gps position",
         "VID_20191220_170832.mp4",
         {"TZ=Asia/Tokyo"},
         "2019-12-20",
         "17:08:34",
         ""},
        {"machine zone", "utc.mp4", {"TZ=Asia/Tokyo"}, "2019-12-21", "05:08:34", ""},
        {"machine zone, another", "utc.mp4", {"TZ=America/New_York"}, "2019-12-20", "15:08:34", ""},
        {"no places to look the position up",
         "VID_20191220_170832.mp4",
         {"TZ=Asia/Tokyo", "ORVANTA_ZONE_PLACES=/nonexistent/places.txt"},
         "2019-12-21",
         "05:08:34",
         "/nonexistent/places.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString database = dir.filePath("times.db");
        const SectoRun run =
            RunSecto({"--fixed-length", "60", database, Fixture(c.source)}, c.environment);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.stderrHas)) << run.err.toStdString();
        const std::vector<SceneFields> rows = ReadRows(database);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0][3], c.date);
        EXPECT_EQ(rows[0][4], c.time);
    }
}

struct TruthEvent {
    QString kind;  // cut, dissolve, fade, flash, pan
    int start = 0, length = 0;
};

std::vector<TruthEvent> ReadEvents(const QString& name) {
    std::vector<TruthEvent> events;
    QFile file(Fixture(name + ".truth"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() >= 2)
            events.push_back(
                {QString::fromUtf8(words[0]), words[1].toInt(), words.value(2).toInt()});
    }
    return events;
}

std::vector<double> CutTimes(const SectoRun& run) {
    std::vector<double> cuts;
    for (const Record& scene : run.Of("scene"))
        if (scene.fields["scene"] != "1") cuts.push_back(scene.fields["position"].toDouble());
    return cuts;
}

// Edited footage: an abrupt cut is found within a frame, a dissolve or a fade as one cut at its
// middle within a quarter of its length; nothing else, so no cut inside a flash, a pan, a zoom, a
// change of light or an old film's jumping picture (its pictures repeated at 25 fps).
TEST(SectoDetection, TransitionsFlashesAndPans) {
    for (const char* file :
         {"dissolve.mp4", "fade.mp4", "flash.mp4", "pan.mp4", "drift.mp4", "film.ogv"}) {
        SCOPED_TRACE(file);
        const std::vector<TruthEvent> events = ReadEvents(QFileInfo(file).completeBaseName());
        ASSERT_FALSE(events.empty());
        const SectoRun run = RunSecto({"--detect-only", Fixture(file)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        std::vector<double> cuts = CutTimes(run);
        size_t expected = 0;
        for (const TruthEvent& e : events) {
            SCOPED_TRACE((e.kind + " at frame " + QString::number(e.start)).toStdString());
            const bool transition = e.kind == "dissolve" || e.kind == "fade";
            if (e.kind == "cut" || transition) {
                ++expected;
                const double at =
                    transition ? (e.start + e.length / 2.0) * kFrame : e.start * kFrame;
                const double within = transition ? e.length * kFrame / 4 : kFrame;
                EXPECT_TRUE(
                    std::any_of(cuts.begin(), cuts.end(),
                                [&](double t) { return std::fabs(t - at) <= within + 1e-6; }))
                    << "no cut near " << at << " s";
            } else {
                const double from = e.start * kFrame, to = (e.start + e.length + 1) * kFrame;
                EXPECT_FALSE(std::any_of(cuts.begin(), cuts.end(), [&](double t) {
                    return t >= from && t <= to;
                })) << "a cut inside";
            }
        }
        EXPECT_EQ(cuts.size(), expected);
    }
    // Abrupt cuts only: the long dissolve's middle is no cut then.
    const SectoRun abrupt =
        RunSecto({"--detect-only", "--transitions", "abrupt", Fixture("dissolve.mp4")});
    ASSERT_EQ(abrupt.exitCode, 0) << abrupt.err.toStdString();
    for (const TruthEvent& e : ReadEvents("dissolve")) {
        if (e.length < 25) continue;
        const double middle = (e.start + e.length / 2.0) * kFrame;
        for (double t : CutTimes(abrupt)) EXPECT_GT(std::fabs(t - middle), e.length * kFrame / 4);
    }
}

TEST(SectoFailures, NothingDoneIsAnError) {
    QTemporaryDir dir;
    const QString notADatabase = dir.filePath("notes.db");
    {
        QFile file(notADatabase);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    const QString otherTable = dir.filePath("other.db");
    test::RawDb(otherTable).Exec(test::ScenesTable().Only({"id", "title"}));
    struct Case {
        const char* name;
        QStringList arguments;
        const char* stderrHas;
    } cases[] = {
        {"only damaged videos",
         {dir.filePath("new.db"), Fixture("damaged.mp4"), dir.filePath("missing.mp4")},
         "missing.mp4"},
        {"not a database", {notADatabase, Fixture("plain.ogv")}, "notes.db"},
        {"a table scenes of another kind", {otherTable, Fixture("plain.ogv")}, "has no column"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SectoRun run = RunSecto(c.arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(c.stderrHas)) << run.err.toStdString();
    }
}

// A source cut short (its index says 14.4 s, its data ends near 5 s): the scenes it holds are kept,
// and the source is reported as failed, with how far it could be read and how many it kept.
TEST(SectoFailures, CutShortSourceKeepsItsScenesAndSaysSo) {
    QTemporaryDir dir;
    const QString database = dir.filePath("cut.db");
    const SectoRun run = RunSecto({database, Fixture("truncated.mp4"), Fixture("plain.ogv")});
    ASSERT_EQ(run.exitCode, 4) << run.err.toStdString();
    const std::vector<SceneFields> rows = ReadRows(database);
    ASSERT_GE(rows.size(), 3u);
    const QString file = QFileInfo(Fixture("truncated.mp4")).absoluteFilePath();
    int kept = 0;
    double reached = 0;
    for (const SceneFields& row : rows) {
        if (row[11] != file) continue;
        ++kept;
        reached = std::max(reached, row[12].toDouble() + row[13].toDouble());
    }
    EXPECT_GE(kept, 2);
    EXPECT_LT(reached, 10.0);
    const auto failed = run.Of("failed");
    ASSERT_EQ(failed.size(), 1u) << run.out.toStdString();
    EXPECT_EQ(failed[0].fields["source"], "1");
    EXPECT_EQ(failed[0].fields["file"], file);
    EXPECT_EQ(failed[0].fields["kept"], QString::number(kept));
    EXPECT_TRUE(failed[0].fields["reason"].contains("14.4"))
        << failed[0].fields["reason"].toStdString();
    EXPECT_EQ(run.End("failed"), "1");
    EXPECT_EQ(run.End("added"), QString::number(rows.size()));
    EXPECT_TRUE(run.err.contains("truncated.mp4")) << run.err.toStdString();

    // Only looking, and cutting at fixed lengths, it is reported the same way.
    for (const QStringList& options :
         {QStringList{"--detect-only"}, QStringList{"--detect-only", "--fixed-length", "2"}}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        const SectoRun look = RunSecto(options + QStringList{Fixture("truncated.mp4")});
        EXPECT_EQ(look.exitCode, 4) << look.err.toStdString();
        ASSERT_EQ(look.Of("failed").size(), 1u) << look.out.toStdString();
        EXPECT_EQ(look.End("failed"), "1");
    }
}

}  // namespace
}  // namespace orvanta
