// secto for many machines without a scheduler: the shares of a list and the slices of a long
// video, run one after another and merged, give the database of one run; a merge run twice
// changes nothing; a share killed and run again merges alike; damaged, foreign and busy parts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>
#include <numeric>

#include "SectoProcess.h"
#include "SourceList.h"

namespace orvanta {
namespace {

using secto::Piece;
using test::Fixture;
using test::RawDb;
using test::RunSecto;
using test::SectoRun;

// Every row in id order, every column as SQLite quotes it (the clip's bytes in full).
QStringList Dump(const QString& path) {
    RawDb db(path);
    const QStringList names = db.Rows("select name from pragma_table_info('scenes') order by cid");
    if (names.isEmpty()) return {"no table scenes in " + path};
    QStringList quoted;
    for (const QString& name : names) quoted << "quote(\"" + name + "\")";
    return db.Rows("select " + quoted.join(" || '|' || ") + " from scenes order by id");
}

// A longer source than the fixtures: the joined clips, a 50-second shot that no slice holds
// whole, and a dissolve; with --max-length 20 the long shot is split evenly across slices.
QString MakeLongSource(const QString& folder) {
    const QString path = folder + "/long.mp4";
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v",
                            "error",
                            "-y",
                            "-i",
                            Fixture("joined.mp4"),
                            "-f",
                            "lavfi",
                            "-i",
                            "testsrc=s=160x120:r=25:d=50",
                            "-i",
                            Fixture("dissolve.mp4"),
                            "-filter_complex",
                            "[0:v]setsar=1,format=yuv420p[a];[1:v]setsar=1,format=yuv420p[b];"
                            "[2:v]setsar=1,format=yuv420p[c];[a][b][c]concat=n=3:v=1:a=0[v]",
                            "-map",
                            "[v]",
                            "-c:v",
                            "libx264",
                            "-preset",
                            "veryfast",
                            "-crf",
                            "23",
                            "-g",
                            "50",
                            path});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) return {};
    return path;
}

QString WriteList(const QString& path, const QStringList& lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write((lines.join('\n') + '\n').toUtf8());
    return path;
}

const QStringList kRules{"--max-length", "20", "--jobs", "1"};

class SectoShares : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        const QString longSource = MakeLongSource(dir_->path());
        list_ = WriteList(dir_->filePath("videos.txt"),
                          {"# the archive", Fixture("joined.mp4"), "", longSource,
                           Fixture("fade.mp4"), "  " + Fixture("VID_20191220_170832.mp4"),
                           Fixture("flash.mp4"), Fixture("rotated.mp4")});
        one_ = dir_->filePath("one.db");
        oneRun_ = new SectoRun(RunSecto(QStringList{"--max-length", "20", one_, "--from", list_}));
    }
    static void TearDownTestSuite() {
        delete oneRun_;
        delete dir_;
    }
    void SetUp() override {
        ASSERT_FALSE(list_.isEmpty());
        ASSERT_EQ(oneRun_->exitCode, 0) << oneRun_->err.toStdString();
        ASSERT_GT(Dump(one_).size(), 30);
    }
    // Share `task` of `tasks` into `part`, slices of 20 s.
    static SectoRun Share(int task, int tasks, const QString& part) {
        return RunSecto(kRules + QStringList{"--slice-length", "20", "--from", list_, "--task",
                                             QString("%1/%2").arg(task).arg(tasks), part});
    }
    static QTemporaryDir* dir_;
    static QString list_, one_;
    static SectoRun* oneRun_;
};
QTemporaryDir* SectoShares::dir_ = nullptr;
QString SectoShares::list_;
QString SectoShares::one_;
SectoRun* SectoShares::oneRun_ = nullptr;

TEST_F(SectoShares, SharesAndSlicesMergedAreOneRunAndAMergeAgainChangesNothing) {
    QStringList parts;
    int sliced = 0;
    for (int task = 0; task < 3; ++task) {
        SCOPED_TRACE(task);
        parts << dir_->filePath(QString("share-%1.db").arg(task));
        const SectoRun run = Share(task, 3, parts.back());
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        for (const auto& source : run.Of("source")) sliced += source.fields.contains("start");
    }
    // The long source was made in slices, by more than one task.
    EXPECT_GE(sliced, 3);
    const QString merged = dir_->filePath("merged.db");
    const SectoRun merge = RunSecto(QStringList{"--merge", merged} + parts);
    ASSERT_EQ(merge.exitCode, 0) << merge.err.toStdString();
    EXPECT_EQ(merge.Of("merged").size(), 3u);
    const QStringList expected = Dump(one_);
    EXPECT_EQ(Dump(merged), expected);
    EXPECT_EQ(merge.End("added").toInt(), expected.size());

    const SectoRun again = RunSecto(QStringList{"--merge", merged} + parts);
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(again.End("added"), "0");
    EXPECT_EQ(again.End("present").toInt(), expected.size());
    EXPECT_EQ(Dump(merged), expected);
}

// secto --durations writes a list with the lengths; tasks sharing it make the same shares
// without opening the other shares' videos.
TEST_F(SectoShares, AListWithLengthsGivesTheSameShares) {
    const SectoRun listed = RunSecto({"--durations", "--from", list_});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QStringList lines = listed.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith(Fixture("joined.mp4") + "\t14.4")) << lines[0].toStdString();
    const QString withLengths = WriteList(dir_->filePath("lengths.txt"), lines);
    QStringList parts;
    for (int task = 0; task < 2; ++task) {
        parts << dir_->filePath(QString("lengths-%1.db").arg(task));
        const SectoRun run =
            RunSecto(kRules + QStringList{"--slice-length", "20", "--from", withLengths, "--task",
                                          QString("%1/2").arg(task), parts.back()});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    const QString merged = dir_->filePath("lengths.db");
    ASSERT_EQ(RunSecto(QStringList{"--merge", merged} + parts).exitCode, 0);
    EXPECT_EQ(Dump(merged), Dump(one_));
}

TEST_F(SectoShares, AShareKilledAndRunAgainMergesAsOneRun) {
    QStringList parts;
    for (int task = 0; task < 2; ++task) parts << dir_->filePath(QString("kill-%1.db").arg(task));
    // Killed once it has written its first scene.
    QProcess process;
    test::StartSecto(process, kRules + QStringList{"--slice-length", "20", "--from", list_,
                                                   "--task", "0/2", parts[0]});
    bool added = false;
    while (!added && process.waitForReadyRead(test::kSectoDeadlineMs))
        while (process.canReadLine())
            added = added || process.readLine().startsWith("scene\tsource=");
    ASSERT_TRUE(added);
    process.kill();
    process.waitForFinished();
    const int kept = RawDb(parts[0]).Rows("select count(*) from scenes").value(0).toInt();
    EXPECT_GT(kept, 0);

    const SectoRun rerun = Share(0, 2, parts[0]);
    ASSERT_EQ(rerun.exitCode, 0) << rerun.err.toStdString();
    EXPECT_EQ(rerun.End("present").toInt(), kept);
    ASSERT_EQ(Share(1, 2, parts[1]).exitCode, 0);
    const QString merged = dir_->filePath("after-kill.db");
    const SectoRun merge = RunSecto(QStringList{"--merge", merged} + parts);
    ASSERT_EQ(merge.exitCode, 0) << merge.err.toStdString();
    EXPECT_EQ(Dump(merged), Dump(one_));
}

TEST_F(SectoShares, MoreTasksThanVideosLeaveEmptyPartsThatMerge) {
    QStringList parts;
    const QString list =
        WriteList(dir_->filePath("two.txt"), {Fixture("flash.mp4"), Fixture("rotated.mp4")});
    for (int task = 0; task < 4; ++task) {
        parts << dir_->filePath(QString("few-%1.db").arg(task));
        const SectoRun run =
            RunSecto({"--from", list, "--task", QString("%1/4").arg(task), parts.back()});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    const QString merged = dir_->filePath("few.db");
    const SectoRun merge = RunSecto(QStringList{"--merge", merged} + parts);
    ASSERT_EQ(merge.exitCode, 0) << merge.err.toStdString();
    const QString one = dir_->filePath("few-one.db");
    ASSERT_EQ(RunSecto({one, "--from", list}).exitCode, 0);
    EXPECT_EQ(Dump(merged), Dump(one));
}

// A damaged part, a foreign one and a missing one are each reported by name; the good parts
// are merged, and the status tells that something failed.
TEST_F(SectoShares, MergeReportsBadPartsAndMergesTheOthers) {
    const QString good = dir_->filePath("good.db");
    ASSERT_EQ(RunSecto({good, Fixture("flash.mp4")}).exitCode, 0);
    const QString damaged = dir_->filePath("damaged.db");
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("SQLite format 3") + QByteArray(4096, '\x5a'));
    }
    const QString foreign = dir_->filePath("foreign.db");
    ASSERT_EQ(RawDb(foreign).TryExec("create table invoices (number integer, total real)"), "");
    const QString missing = dir_->filePath("missing.db");
    const QString merged = dir_->filePath("some.db");
    const SectoRun merge = RunSecto({"--merge", merged, damaged, good, foreign, missing});
    EXPECT_EQ(merge.exitCode, 4) << merge.err.toStdString();
    const auto failed = merge.Of("failed");
    ASSERT_EQ(failed.size(), 3u) << merge.out.toStdString();
    EXPECT_EQ(failed[0].fields.value("file"), damaged);
    EXPECT_EQ(failed[1].fields.value("file"), foreign);
    EXPECT_TRUE(failed[1].fields.value("reason").contains("no table scenes"));
    EXPECT_EQ(failed[2].fields.value("file"), missing);
    EXPECT_EQ(Dump(merged), Dump(good));
    EXPECT_FALSE(QFile::exists(missing));

    const SectoRun none = RunSecto({"--merge", dir_->filePath("none.db"), foreign});
    EXPECT_EQ(none.exitCode, 1);
}

// A column that only the part has comes along; scenes the database holds already are skipped,
// and those merged get new ids after its own, in the order of their positions, their clips whole.
TEST_F(SectoShares, MergeAddsAPartsOwnColumnAndSkipsTheScenesThere) {
    const QString part = dir_->filePath("with-mood.db");
    const QString merged = dir_->filePath("half.db");
    ASSERT_TRUE(QFile::copy(one_, part));
    ASSERT_TRUE(QFile::copy(one_, merged));
    RawDb partDb(part);
    ASSERT_EQ(partDb.TryExec("alter table scenes add column mood text; update scenes set mood = "
                             "'calm ' || id"),
              "");
    RawDb mergedDb(merged);
    ASSERT_EQ(mergedDb.TryExec("delete from scenes where id % 2 = 0"), "");
    const int total = partDb.Rows("select count(*) from scenes").value(0).toInt();
    const int kept = mergedDb.Rows("select count(*) from scenes").value(0).toInt();
    const int last = mergedDb.Rows("select max(id) from scenes").value(0).toInt();
    ASSERT_GT(total - kept, 5);

    const SectoRun merge = RunSecto({"--merge", merged, part});
    ASSERT_EQ(merge.exitCode, 0) << merge.err.toStdString();
    EXPECT_EQ(merge.End("added").toInt(), total - kept);
    EXPECT_EQ(merge.End("present").toInt(), kept);
    // Kept rows keep their ids and have no mood; the merged ones come after them, by file as
    // the part made them and then by position, with the part's mood and clip.
    EXPECT_EQ(mergedDb.Rows("select count(*) from scenes where id % 2 = 1 and id <= " +
                            QString::number(last) + " and mood is null"),
              QStringList{QString::number(kept)});
    const QString mergedRows =
        "select m.id, p.id from scenes m join part.scenes p on p.file = m.file and p.position = "
        "m.position and p.video = m.video and p.mood is m.mood where m.id > " +
        QString::number(last) + " order by m.id";
    ASSERT_EQ(mergedDb.TryExec("attach '" + part + "' as part"), "");
    const QStringList pairs = mergedDb.Rows(mergedRows);
    ASSERT_EQ(pairs.size(), total - kept);
    QStringList partIds;
    for (int k = 0; k < pairs.size(); ++k) {
        EXPECT_EQ(pairs[k].section('|', 0, 0).toInt(), last + 1 + k) << pairs[k].toStdString();
        partIds << pairs[k].section('|', 1, 1);
    }
    // One run numbered its scenes along each file in order: the part's ids come back in order.
    QStringList sorted = partIds;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(partIds, sorted);
}

// The byte secto's run lock takes (SceneStore.cpp): held here as a running secto holds it.
class HeldRunLock {
  public:
    explicit HeldRunLock(const QString& path)
        : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC)) {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = 0x40000000 + 512;
        fl.l_len = 1;
        held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &fl) == 0;
    }
    ~HeldRunLock() { Release(); }
    bool Held() const { return held_; }
    void Release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
    bool held_ = false;
};

TEST_F(SectoShares, MergeWaitsForAPartBeingWrittenOrRefusesIt) {
    const QString part = dir_->filePath("busy.db");
    ASSERT_EQ(RunSecto({part, Fixture("rotated.mp4")}).exitCode, 0);
    HeldRunLock lock(part);
    ASSERT_TRUE(lock.Held());

    const QString refused = dir_->filePath("refused.db");
    const SectoRun noWait = RunSecto({"--merge", "--no-wait", refused, part});
    EXPECT_EQ(noWait.exitCode, 1);
    ASSERT_EQ(noWait.Of("failed").size(), 1u);
    EXPECT_TRUE(noWait.Of("failed")[0].fields.value("reason").contains("writing into it"));

    const QString waited = dir_->filePath("waited.db");
    QProcess process;
    test::StartSecto(process, {"--merge", waited, part});
    bool waiting = false;
    while (!waiting && process.waitForReadyRead(test::kSectoDeadlineMs))
        while (process.canReadLine()) waiting = waiting || process.readLine().startsWith("wait\t");
    ASSERT_TRUE(waiting);
    lock.Release();
    const SectoRun run = test::FinishSecto(process);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(Dump(waited), Dump(part));
}

TEST(SectoExitStatus, FailedRecordsGiveFourNothingDoneOne) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("gone.mp4");
    const SectoRun some = RunSecto({dir.filePath("a.db"), Fixture("rotated.mp4"), missing});
    EXPECT_EQ(some.exitCode, 4) << some.err.toStdString();
    EXPECT_EQ(some.End("failed"), "1");
    const SectoRun none = RunSecto({dir.filePath("b.db"), missing});
    EXPECT_EQ(none.exitCode, 1);
}

TEST(SectoShareCommandLine, Refusals) {
    QTemporaryDir dir;
    const QString list = WriteList(dir.filePath("l.txt"), {"# nothing"});
    const struct {
        const char* name;
        QStringList arguments;
        const char* stderrHas;
    } cases[] = {
        {"task past the last", {"--task", "3/3", "a.db", "v.mp4"}, "--task needs I/N"},
        {"task not a number", {"--task", "one/3", "a.db", "v.mp4"}, "--task needs I/N"},
        {"no tasks", {"--task", "0/0", "a.db", "v.mp4"}, "--task needs I/N"},
        {"slice of two videos", {"--start", "5", "a.db", "v.mp4", "w.mp4"}, "exactly one video"},
        {"end before start", {"--start", "9", "--end", "3", "a.db", "v.mp4"}, "--end must come"},
        {"negative start", {"--start", "-1", "a.db", "v.mp4"}, "from 0 on"},
        {"slice with task", {"--start", "5", "--task", "0/2", "a.db", "v.mp4"}, "not with --task"},
        {"merge without part", {"--merge", "a.db"}, "no part named"},
        {"merge with a list", {"--merge", "--from", "l.txt", "a.db", "p.db"}, "--merge takes"},
        {"missing list", {"--from", "/nonexistent/list", "a.db"}, "/nonexistent/list"},
        {"empty list", {"--from", list, "a.db"}, "no video listed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SectoRun run = RunSecto(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(c.stderrHas)) << run.err.toStdString();
    }
    const SectoRun help = RunSecto({"--help"});
    for (const char* option : {"--from LIST", "--task I/N", "--slice-length", "--start SECONDS",
                               "--merge", "--no-wait", "--durations", "4 when scenes were written"})
        EXPECT_TRUE(help.out.contains(option)) << option;
}

TEST(SourceList, ReadsOnePathALineSkippingBlankAndCommentLines) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("list.txt").toStdString();
    std::ofstream(path) << "# videos\n/a/one.mp4\r\n\n   \n  /b/two words.mov  \n\t# later\n"
                           "/c/#three.mp4\t12.5\n/d/tab\tin name.mp4\n/e/zero.mp4\t0\r\n";
    EXPECT_EQ(secto::ReadSourceList(path),
              (std::vector<secto::ListedSource>{{"/a/one.mp4", -1},
                                                {"/b/two words.mov", -1},
                                                {"/c/#three.mp4", 12.5},
                                                {"/d/tab\tin name.mp4", -1},
                                                {"/e/zero.mp4", 0}}));
    try {
        secto::ReadSourceList(path + ".gone");
        ADD_FAILURE() << "a missing list was read";
    } catch (const secto::SourceListError& e) {
        EXPECT_TRUE(std::string(e.what()).find("list.txt.gone") != std::string::npos);
    }
}

// The shares, in order, are the pieces in order, each piece once; no share holds much more than
// its part of the whole length; slices cover a long source end to end.
TEST(SourceList, SharesAreConsecutiveBalancedAndCoverEveryPiece) {
    const struct {
        const char* name;
        std::vector<double> durations;
        double sliceLength;
        int tasks;
    } cases[] = {
        {"equal videos", std::vector<double>(12, 60.0), 0, 4},
        {"one long among short ones", {30, 3600, 45, 20, 60, 50}, 600, 5},
        {"more tasks than videos", {10, 20}, 0, 5},
        {"unknown lengths", {0, 0, 0, 0, 0}, 0, 2},
        {"mixed", {7200, 5, 5, 5, 1800, 0, 900}, 300, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Piece> pieces = secto::PiecesOf(c.durations, c.sliceLength);
        std::vector<Piece> joined;
        double total = 0, longest = 0;
        for (const Piece& p : pieces) {
            const double length = (p.end > 0 ? p.end : c.durations[p.source]) - p.start;
            total += length;
            longest = std::max(longest, length);
            if (c.sliceLength > 0) {
                EXPECT_LE(length, 1.5 * c.sliceLength + 1e-9);
            }
        }
        for (int task = 0; task < c.tasks; ++task) {
            const auto share = secto::ShareOf(pieces, c.durations, task, c.tasks);
            double load = 0;
            for (const Piece& p : share)
                load += (p.end > 0 ? p.end : c.durations[p.source]) - p.start;
            if (total > 0) {
                EXPECT_LE(load, total / c.tasks + longest + 1e-6);
            }
            joined.insert(joined.end(), share.begin(), share.end());
        }
        ASSERT_EQ(joined.size(), pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(joined[i].source, pieces[i].source);
            EXPECT_EQ(joined[i].start, pieces[i].start);
            // A source's slices meet: each starts where the one before it ends.
            if (i > 0 && pieces[i].source == pieces[i - 1].source) {
                EXPECT_EQ(pieces[i].start, pieces[i - 1].end);
            }
        }
        for (size_t s = 0; s < c.durations.size(); ++s)
            EXPECT_TRUE(std::any_of(pieces.begin(), pieces.end(),
                                    [&](const Piece& p) { return p.source == s && p.start == 0; }))
                << "source " << s;
    }
}

}  // namespace
}  // namespace orvanta
