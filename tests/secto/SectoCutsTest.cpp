// secto --cuts on the real secto and real videos: the list that --detect-only --format csv
// writes gives back the detecting run's scenes, rows and clips; the lists of other tools give
// scenes at their frames; a bad list writes nothing and names its lines.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cmath>
#include <vector>

#include "SceneDatabaseFixture.h"
#include "SectoProcess.h"

namespace orvanta {
namespace {

constexpr double kFrame = 1.0 / 25;

using test::Fixture;
using test::RawDb;
using test::RunSecto;
using test::SectoRun;

// Every row with its clip, in id order, as comparable lines.
QStringList Dump(const QString& database) {
    return RawDb(database).Rows(
        "select id, scene, priority, date, time, title, location, latitude, longitude, persons, "
        "description, file, position, duration, hex(video) from scenes order by id");
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The header and the rows of a CSV as RFC 4180 reads it (titles hold commas, so are quoted).
std::vector<QStringList> CsvRows(const QString& text) {
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row << field;
            field.clear();
        } else if (c == '\n') {
            row << field;
            field.clear();
            rows.push_back(row);
            row.clear();
        } else if (c != '\r') {
            field += c;
        }
    }
    return rows;
}

// Each video once by detection into a database, and listed as CSV; the CSV given back with
// --cuts to a second database: the same rows (ids, titles, dates, times, places, positions,
// durations) and the same clips, byte for byte. The phone's video has jittery frame times and
// gaps; the Theora one has a single scene.
TEST(SectoCuts, TheDetectedListGivesBackTheSameScenes) {
    for (const char* name : {"joined.mp4", "VID_20191220_170832.mp4", "plain.ogv"}) {
        SCOPED_TRACE(name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString video = Fixture(name);
        const SectoRun listed = RunSecto({"--detect-only", "--format", "csv", video});
        ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
        const std::vector<QStringList> table = CsvRows(listed.out);
        ASSERT_GE(table.size(), 2u) << listed.out.toStdString();
        EXPECT_EQ(table[0].join(','),
                  "id,title,file,position_seconds,duration_seconds,start_timecode,end_timecode,"
                  "start_frame,end_frame,date,time,latitude,longitude,location,persons,priority,"
                  "description");
        const QString list = dir.filePath("cuts.csv");
        Write(list, listed.out.toUtf8());

        const QString detected = dir.filePath("detected.db"), cut = dir.filePath("cut.db");
        const SectoRun detecting = RunSecto({detected, video});
        ASSERT_EQ(detecting.exitCode, 0) << detecting.err.toStdString();
        const SectoRun cutting = RunSecto({"--cuts", list, cut, video});
        ASSERT_EQ(cutting.exitCode, 0) << cutting.err.toStdString();

        const QStringList rows = Dump(detected);
        ASSERT_EQ(rows.size(), static_cast<qsizetype>(table.size() - 1));
        EXPECT_EQ(Dump(cut), rows);
        // The table lists what the rows hold.
        const QStringList positions = RawDb(detected).Rows(
            "select title, file, position, duration, date, time, "
            "location from scenes order by id");
        for (size_t k = 1; k < table.size(); ++k) {
            SCOPED_TRACE(k);
            const QStringList row = positions[static_cast<qsizetype>(k - 1)].split('|');
            const QStringList& csv = table[k];
            ASSERT_EQ(csv.size(), 17) << csv.join(',').toStdString();
            EXPECT_EQ(csv[0], "");
            EXPECT_EQ(csv[1], row[0]);
            EXPECT_EQ(csv[2], row[1]);
            // The table keeps the frames' own times, the database milliseconds.
            EXPECT_NEAR(csv[3].toDouble(), row[2].toDouble(), 0.0005);
            EXPECT_NEAR(csv[4].toDouble(), row[3].toDouble(), 0.0005);
            EXPECT_EQ(csv[9], row[4]);
            EXPECT_EQ(csv[10], row[5]);
        }
    }
}

struct ListCase {
    const char* name;
    QByteArray list;
    QStringList options;
    std::vector<int> starts;  // frames of joined.mp4 where the scenes start
    int last;                 // the frame where the last scene ends
};

// Lists as other tools write them, on joined.mp4 (25 fps, 360 frames): times at the frame
// nearest to them, whatever their form; with --start and --end only the scenes that start there,
// and their ends still at the next listed cut.
TEST(SectoCuts, ListsOfTimesFramesAndTimecodesCutAtTheirFrames) {
    const ListCase cases[] = {
        {"seconds rounded to the hundredth, unsorted, a comment",
         "# cuts\n5.6\n1.61\n\n3.01\n",
         {},
         {0, 40, 75, 140},
         360},
        {"a detector's table with frames and timecodes",
         "Timecode List:,00:00:01.600,00:00:05.600\n"
         "Scene Number,Start Frame,Start Timecode,Start Time (seconds)\n"
         "1,0,00:00:00.000,0.000\n2,40,00:00:01.600,1.600\n3,140,00:00:05.600,5.600\n",
         {},
         {0, 40, 140},
         360},
        {"frame numbers alone", "frame\n75\n200\n", {}, {0, 75, 200}, 360},
        {"editors' timecodes with frames", "00:00:03:00\n00:00:08:10\n", {}, {0, 75, 210}, 360},
        {"one part of the video",
         "2\n4\n6\n8\n10\n",
         {"--start", "3", "--end", "8"},
         {100, 150},
         200},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString list = dir.filePath("cuts.txt");
        Write(list, c.list);
        const SectoRun run = RunSecto(QStringList{"--detect-only", "--cuts", list} + c.options +
                                      QStringList{Fixture("joined.mp4")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const auto scenes = run.Of("scene");
        ASSERT_EQ(scenes.size(), c.starts.size()) << run.out.toStdString();
        for (size_t k = 0; k < scenes.size(); ++k) {
            SCOPED_TRACE(k);
            const int end = k + 1 < c.starts.size() ? c.starts[k + 1] : c.last;
            EXPECT_NEAR(scenes[k].fields["position"].toDouble(), c.starts[k] * kFrame, 1e-6);
            EXPECT_NEAR(scenes[k].fields["duration"].toDouble(), (end - c.starts[k]) * kFrame,
                        1e-6);
        }
    }
}

// Times past the video's end are reported as one failed record naming the list, and the scenes
// that fit are written with their tags.
TEST(SectoCuts, TimesPastTheEndAreReportedAndTheRestWritten) {
    QTemporaryDir dir;
    const QString list = dir.filePath("cuts.txt"), database = dir.filePath("s.db");
    Write(list, "7.2\n30\n95.5\n");
    const SectoRun run = RunSecto({"--cuts", list, database, Fixture("joined.mp4")});
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    const auto failed = run.Of("failed");
    ASSERT_EQ(failed.size(), 1u) << run.out.toStdString();
    EXPECT_EQ(failed[0].fields["cuts"], list);
    EXPECT_TRUE(failed[0].fields["reason"].contains("2 cut times lie past the end"))
        << failed[0].fields["reason"].toStdString();
    EXPECT_TRUE(failed[0].fields["reason"].contains("30 s, 95.5 s"));
    const QStringList rows = RawDb(database).Rows(
        "select title, date, latitude, position, duration from scenes order by id");
    ASSERT_EQ(rows.size(), 2) << rows.join('\n').toStdString();
    EXPECT_EQ(rows[0], "joined.mp4, scene 1|2024-05-01|48.1372|0.0|7.2");
    EXPECT_EQ(rows[1], "joined.mp4, scene 2|2024-05-01|48.1372|7.2|7.2");
}

// A cut list shared among tasks in slices and merged gives the database of one run over the
// whole video: rows, titles and clips.
TEST(SectoCuts, SlicesOfAListMergeToTheWholeRun) {
    QTemporaryDir dir;
    const QString list = dir.filePath("cuts.txt"), video = Fixture("joined.mp4");
    Write(list, "1.6\n3\n4.2\n5.4\n7.8\n9.4\n10.6\n13\n");
    const QString whole = dir.filePath("whole.db"), merged = dir.filePath("merged.db");
    const SectoRun one = RunSecto({"--cuts", list, whole, video});
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    QStringList parts;
    for (int task = 0; task < 3; ++task) {
        parts << dir.filePath(QString("part-%1.db").arg(task));
        const SectoRun part = RunSecto({"--cuts", list, "--slice-length", "5", "--task",
                                        QString("%1/3").arg(task), parts.back(), video});
        ASSERT_EQ(part.exitCode, 0) << part.err.toStdString();
        EXPECT_FALSE(part.Of("scene").empty()) << task;
    }
    const SectoRun merge = RunSecto(QStringList{"--merge", merged} + parts);
    ASSERT_EQ(merge.exitCode, 0) << merge.err.toStdString();
    const QStringList rows = Dump(whole);
    EXPECT_EQ(rows.size(), 9);
    EXPECT_EQ(Dump(merged), rows);
}

struct RefusalCase {
    const char* name;
    QByteArray list;  // written as cuts.txt unless empty
    QStringList arguments;
    int exitCode;
    QStringList stderrHas;
};

// A list that cannot be read whole, and command lines that cannot be run: nothing is made, not
// even the database file, and the message names the file and every bad line.
TEST(SectoCuts, BadListsAndCommandLinesWriteNothing) {
    QTemporaryDir dir;
    const QString list = dir.filePath("cuts.txt"), database = dir.filePath("never.db");
    const QString video = Fixture("joined.mp4");
    const RefusalCase cases[] = {
        {"bad lines",
         "1.5\nsoon\n3\n-4\n",
         {"--cuts", list, database, video},
         1,
         {list + ": line 2: \"soon\" is not a time", "line 4: \"-4\" is not a time",
          "nothing was written"}},
        {"a missing list",
         {},
         {"--cuts", dir.filePath("missing.csv"), database, video},
         1,
         {dir.filePath("missing.csv") + ": cannot open"}},
        {"an unreadable video", "1\n", {"--cuts", list, database, Fixture("damaged.mp4")}, 1, {}},
        {"two videos",
         "1\n",
         {"--cuts", list, database, video, Fixture("plain.ogv")},
         2,
         {"--cuts needs exactly one video"}},
        {"with a length rule",
         "1\n",
         {"--cuts", list, "--max-length", "5", database, video},
         2,
         {"not with --max-length"}},
        {"csv without --detect-only",
         {},
         {"--format", "csv", database, video},
         2,
         {"only with --detect-only"}},
        {"another format",
         {},
         {"--detect-only", "--format", "xml", video},
         2,
         {"--format needs csv"}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(list);
        if (!c.list.isEmpty()) Write(list, c.list);
        const SectoRun run = RunSecto(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        for (const QString& part : c.stderrHas)
            EXPECT_TRUE(run.err.contains(part))
                << part.toStdString() << " not in " << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(database));
        EXPECT_TRUE(run.Of("scene").empty());
    }
}

}  // namespace
}  // namespace orvanta
