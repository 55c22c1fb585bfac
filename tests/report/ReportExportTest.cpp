#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <csignal>

#include "ReportTestSupport.h"
#include "platform/AtomicFile.h"
#include "report/ReportBuilder.h"
#include "report/ReportExport.h"
#include "report/WebCopies.h"
#include "store/SceneTexts.h"
#include "ui/QtDialogs.h"
#include "ui/ScriptedDialogs.h"

namespace orvanta {
namespace {

using test::ClipRow;
using test::FilesIn;
using test::ReadWhole;

const QString kCantReadVideo = QStringLiteral("Can't read video data from file");
// Generous: the export runs on a worker, and a loaded machine is slow.
constexpr int kExportDeadlineMs = 120000;

// The progress dialogs are real windows here: the application runs on the offscreen platform.
QApplication& App() {
    static int argc = 1;
    static char name[] = "report_export_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Waits for the export that `exporter` may be running to end; false when it did not in time.
bool WaitForTheEnd(ReportExport& exporter, QSignalSpy& finished) {
    return !finished.isEmpty() || !exporter.Running() || finished.wait(kExportDeadlineMs);
}

class ReportExportTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { App(); }
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The plain clips are what most cases here look at: the box starts as a user left it
        // unticked. The new user's default has its own case.
        QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta"))
            .setValue("ReportWebCopies", "false");
    }

    // Opens the database at `path` and fills the grid from it as the scenes list would.
    void OpenDatabase(const QString& path) {
        database = SceneDatabase::Open(path);
        databasePath = path;
        test::FillGrid(grid, *database);
    }

    // One export answering the save dialog with `answer`, waited for to its end.
    void Export(const std::optional<QString>& answer) {
        dialogs.saveAnswers.push_back(answer);
        QSignalSpy finished(&exporter, &ReportExport::exportFinished);
        exporter.Export(databasePath, grid);
        ASSERT_TRUE(WaitForTheEnd(exporter, finished)) << "the export did not end";
    }

    QString Path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RecordingOpener opener;
    test::TestScenes grid;
    std::unique_ptr<SceneDatabase> database;  // the list's own connection
    QString databasePath;                     // the open database's file; empty: none is open
    ReportExport exporter{dialogs, opener, nullptr};
};

// A small database whose grid is set by hand, so that every line of the report is known.
TEST_F(ReportExportTest, WritesTheReportLineByLineAndEveryPlainClipByteForByte) {
    const QByteArray clip12("\x00\x01 clip twelve \xFF", 16);
    const QByteArray clipOdd = QByteArray(70000, 'x') + "end";
    test::MakeSceneDatabase(
        Path("small.db"),
        {{"12", clip12}, {"..\\x", QByteArray("escaped")}, {"7", std::nullopt}, {"a b", clipOdd}});
    database = SceneDatabase::Open(Path("small.db"));
    SceneList::Texts a, b, c;
    a[SceneField::Id] = "12";
    a[SceneField::Title] = "A<B & C";
    a[SceneField::Location] = "Berlin";
    a[SceneField::Latitude] = "52.5";
    a[SceneField::Longitude] = "13.4";
    b[SceneField::Id] = "..\\x";
    b[SceneField::Location] = "Berlin";
    b[SceneField::Latitude] = "52.5";
    c[SceneField::Id] = "7";
    c[SceneField::Location] = "Berlin";
    c[SceneField::Latitude] = "0";
    c[SceneField::Longitude] = "0";
    c[SceneField::Persons] = "Ann & Bob";
    c[SceneField::Date] = "2024-01-02";
    c[SceneField::Time] = "10:00";
    grid.SetDataRows({a, b, c});
    databasePath = Path("small.db");

    Export(Path("scenes"));

    const QString report = Path("scenes.html");
    EXPECT_EQ(dialogs.saveProposals, QStringList{""});
    ASSERT_EQ(dialogs.saveHints.size(), 1);
    EXPECT_EQ(dialogs.saveHints[0].startFolder, QDir(dir.path()).absolutePath())
        << "the first report is proposed beside the database";
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("; ").toStdString();
    EXPECT_EQ(opener.opened, QStringList{report});

    const QByteArray bytes = ReadWhole(report);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    ASSERT_TRUE(bytes.endsWith("</html>\r\n"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3).chopped(2)).split("\r\n");
    const auto video = [](const QString& address) {
        return "<tr><td colspan=2 align=center><video width=1000 controls><source src='" + address +
               "' type='video/ogg; codecs=\"theora, vorbis\"'/></video><hr></td></tr>";
    };
    const QStringList expected = {
        "<!DOCTYPE html>",
        "<html>",
        "<head>",
        "<meta charset='utf-8'>",
        "<title>Orvanta Report</title>",
        "<body>",
        "<h1 align=center>Orvanta Report</h1>",
        "<div align=center><table border=0 width=1000>",
        "<tr><td colspan=2><h3>A&lt;B &amp; C</h3></td></tr>",
        "<tr><td><b>Scene</b></td><td></td></tr>",
        "<tr><td><b>Date, time</b></td><td> </td></tr>",
        "<tr><td><b>Location</b></td><td>Berlin LatLon(52.5,13.4)</td></tr>",
        "<tr><td><b>Persons</b></td><td></td></tr>",
        "<tr><td colspan=2><b>Description</b><br></td></tr>",
        video("scenes.html.files/12.ogv"),
        "<tr><td colspan=2><h3></h3></td></tr>",
        "<tr><td><b>Scene</b></td><td></td></tr>",
        "<tr><td><b>Date, time</b></td><td> </td></tr>",
        "<tr><td><b>Location</b></td><td>Berlin</td></tr>",
        "<tr><td><b>Persons</b></td><td></td></tr>",
        "<tr><td colspan=2><b>Description</b><br></td></tr>",
        video("scenes.html.files/..%5Cx.ogv"),
        "<tr><td colspan=2><h3></h3></td></tr>",
        "<tr><td><b>Scene</b></td><td></td></tr>",
        "<tr><td><b>Date, time</b></td><td>2024-01-02 10:00</td></tr>",
        "<tr><td><b>Location</b></td><td>Berlin LatLon(0,0)</td></tr>",
        "<tr><td><b>Persons</b></td><td>Ann &amp; Bob</td></tr>",
        "<tr><td colspan=2><b>Description</b><br></td></tr>",
        video("scenes.html.files/7.ogv"),
        "</table></div>",
        "</body>",
        "</html>",
    };
    ASSERT_EQ(lines.size(), 7 * 3 + 11);
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;

    // Clips follow the table, not the grid: "a b" has no grid row but its clip is written; "..\x"
    // is not.
    const QString folder = Path("scenes.html.files");
    EXPECT_EQ(FilesIn(folder), (QStringList{"12.ogv", "7.ogv", "a b.ogv"}));
    EXPECT_EQ(ReadWhole(folder + "/12.ogv"), clip12);
    EXPECT_EQ(ReadWhole(folder + "/7.ogv"), QByteArray());
    EXPECT_EQ(ReadWhole(folder + "/a b.ogv"), clipOdd);
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{"scenes.html", "small.db"}));
    EXPECT_FALSE(dialogs.progressSteps.isEmpty());
}

TEST_F(ReportExportTest, ExtensionRuleNamesTheReportAndItsClipFolderAndIsProposedNextTime) {
    test::MakeSceneDatabase(Path("one.db"), {{"1", QByteArray("clip")}});
    OpenDatabase(Path("one.db"));
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"scenes", "scenes.html"},
        {"scenes.html", "scenes.html"},
        {"SCENES.HTML", "SCENES.HTML"},
        {"scenes.htm", "scenes.htm.html"},
    };
    for (const auto& c : cases) {
        QDir(dir.path()).mkdir(c.chosen + QStringLiteral("-case"));
        const QString folder = Path(c.chosen + QStringLiteral("-case"));
        const QString proposedBefore = exporter.LastFileName();
        Export(folder + "/" + c.chosen);
        const QString report = folder + "/" + c.written;
        EXPECT_EQ(dialogs.saveProposals.last(), proposedBefore);
        EXPECT_EQ(exporter.LastFileName(), report);
        EXPECT_EQ(FilesIn(folder), QStringList{c.written}) << c.chosen;
        EXPECT_EQ(ReadWhole(report + ".files/1.ogv"), QByteArray("clip")) << c.chosen;
        EXPECT_EQ(opener.opened.last(), report);
    }
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The shared sample: real Ogg clips and one NULL video, exported under a name that a URL must
// encode; every address the report holds must lead a browser to the clip written for it.
TEST_F(ReportExportTest, SampleDatabaseClipsAreByteEqualAndAddressesResolveDespiteAnAwkwardName) {
    const QString sample = qEnvironmentVariable("ORVANTA_FIXTURE_DIR") + "/sample.db";
    ASSERT_TRUE(QFileInfo::exists(sample)) << "run the fixtures first: " << sample.toStdString();
    OpenDatabase(sample);
    const int scenes = grid.Rows();
    ASSERT_EQ(scenes, 8);

    QDir(dir.path()).mkdir("out put");
    const QString report = Path("out put/my #1 'report' 50% ?\u00e9.html");
    Export(report);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("; ").toStdString();
    EXPECT_EQ(opener.opened, QStringList{report});

    const QString folder = report + ".files";
    const auto clips = test::ReadClips(sample);
    ASSERT_EQ(clips.size(), 8u);
    int empty = 0;
    for (const auto& [id, bytes] : clips) {
        EXPECT_EQ(ReadWhole(folder + "/" + id + ".ogv"), bytes) << id.toStdString();
        empty += bytes.isEmpty();
    }
    EXPECT_EQ(empty, 1);  // the sample's NULL video

    const QByteArray text = ReadWhole(report);
    const QStringList addresses = test::SourceAddresses(text);
    ASSERT_EQ(addresses.size(), scenes);
    const QUrl base = QUrl::fromLocalFile(report);
    for (int row = 1; row <= scenes; ++row) {
        const QString address = addresses[row - 1];
        const QUrl resolved = base.resolved(QUrl(address, QUrl::StrictMode));
        EXPECT_TRUE(resolved.isLocalFile()) << address.toStdString();
        EXPECT_EQ(resolved.toLocalFile(), folder + "/" + grid.Cell(SceneField::Id, row) + ".ogv")
            << address.toStdString();
        EXPECT_TRUE(QFileInfo::exists(resolved.toLocalFile())) << address.toStdString();
    }
    // 7 N + 11 lines. The sample's descriptions hold CR LF themselves; every line of the report
    // starts with a tag, while a value's own line break is followed by its text, so those pieces
    // join the line before them.
    ASSERT_TRUE(text.startsWith("\xEF\xBB\xBF"));
    ASSERT_TRUE(text.endsWith("</html>\r\n"));
    QStringList lines;
    for (const QString& piece : QString::fromUtf8(text.mid(3).chopped(2)).split("\r\n")) {
        if (piece.startsWith('<') || lines.isEmpty())
            lines << piece;
        else
            lines.last() += "\r\n" + piece;
    }
    ASSERT_EQ(lines.size(), 7 * scenes + 11);
    const char* starts[] = {
        "<tr><td colspan=2><h3>",
        "<tr><td><b>Scene</b></td><td>",
        "<tr><td><b>Date, time</b></td><td>",
        "<tr><td><b>Location</b></td><td>",
        "<tr><td><b>Persons</b></td><td>",
        "<tr><td colspan=2><b>Description</b><br>",
        "<tr><td colspan=2 align=center><video width=1000 controls><source src='"};
    for (int i = 8; i < 8 + 7 * scenes; ++i)
        EXPECT_TRUE(lines[i].startsWith(starts[(i - 8) % 7])) << lines[i].toStdString();
    EXPECT_EQ(lines.mid(7 * scenes + 8), (QStringList{"</table></div>", "</body>", "</html>"}));
    EXPECT_TRUE(text.contains("<h3>A&lt;B &amp; C</h3>"));
}

// A new user's report has the web copies that today's browsers play; unticking the box is
// remembered for the next report.
TEST_F(ReportExportTest, ANewUsersReportHasWebCopiesAndAnUntickedBoxIsRemembered) {
    QSettings(QStringLiteral("Orvanta"), QStringLiteral("Orvanta")).remove("ReportWebCopies");
    const QByteArray clip = ReadWhole(qEnvironmentVariable("ORVANTA_FIXTURE_DIR") + "/clip.ogv");
    ASSERT_FALSE(clip.isEmpty());
    test::MakeSceneDatabase(Path("one.db"), {{"5", clip}});
    OpenDatabase(Path("one.db"));
    const QString report = Path("first.html");
    Export(report);
    EXPECT_EQ(dialogs.webCopiesProposals, QList<bool>{true});
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(report + ".files/5.webm"); }, kExportDeadlineMs))
        << FilesIn(report + ".files").join(' ').toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("; ").toStdString();

    dialogs.webCopiesAnswers = {false};
    Export(Path("second.html"));
    Export(Path("third.html"));
    EXPECT_EQ(dialogs.webCopiesProposals, (QList<bool>{true, true, false}));
    EXPECT_EQ(FilesIn(Path("third.html.files")).filter(".webm"), QStringList());
}

TEST_F(ReportExportTest, ExportingTwiceReplacesReportAndClipsAndLeavesClipsOfVanishedIds) {
    const QString db = Path("twice.db");
    test::MakeSceneDatabase(db, {{"1", QByteArray("one")},
                                 {"2", QByteArray("two, first time")},
                                 {"3", QByteArray("three")}});
    OpenDatabase(db);
    Export(Path("r"));
    const QString report = Path("r.html");
    const QByteArray first = ReadWhole(report);

    test::RunStatement(db, "delete from scenes where id = ?1", "3");
    test::RunStatement(db, "update scenes set video = ?2 where id = ?1", "2", QByteArray("two"));
    OpenDatabase(db);
    Export(report);

    EXPECT_EQ(dialogs.saveProposals, (QStringList{"", report}));
    const QByteArray second = ReadWhole(report);
    EXPECT_NE(second, first);
    EXPECT_EQ(test::SourceAddresses(second),
              (QStringList{"r.html.files/1.ogv", "r.html.files/2.ogv"}));
    EXPECT_EQ(ReadWhole(report + ".files/2.ogv"), QByteArray("two"));
    EXPECT_EQ(ReadWhole(report + ".files/3.ogv"), QByteArray("three"));
    EXPECT_EQ(FilesIn(dir.path()),
              (QStringList{"r.html", "twice.db"}));  // no temporary left behind
    EXPECT_EQ(opener.opened, (QStringList{report, report}));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ReportExportTest, ClipFolderThatCannotBeWrittenIsReportedAndTheReportStillOpens) {
    test::MakeSceneDatabase(Path("c.db"), {{"1", QByteArray("one")}, {"2", QByteArray("two")}});
    OpenDatabase(Path("c.db"));
    const QString report = Path("scenes.html");
    {
        QFile occupant(report + ".files");  // a plain file where the folder should be
        ASSERT_TRUE(occupant.open(QIODevice::WriteOnly));
        occupant.write("keep me");
    }
    Export(report);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("2 clips were not written"));
    EXPECT_TRUE(dialogs.messages[0].contains("Not a directory"))
        << dialogs.messages[0].toStdString();
    EXPECT_EQ(opener.opened, QStringList{report});
    EXPECT_EQ(test::SourceAddresses(ReadWhole(report)).size(), 2);
    EXPECT_EQ(ReadWhole(report + ".files"), QByteArray("keep me"));
}

// A table that lists but holds no clips at all is told to the user too, rather than opening a
// report whose videos silently lead nowhere.
TEST_F(ReportExportTest, TableWithoutVideoColumnIsReportedAndTheReportStillOpens) {
    test::MakeSceneDatabase(Path("v.db"), {{"1", QByteArray("one")}});
    test::RunStatement(Path("v.db"), "alter table scenes drop column video");
    OpenDatabase(Path("v.db"));
    Export(Path("scenes.html"));
    EXPECT_EQ(dialogs.messages, QStringList{kCantReadVideo});
    EXPECT_EQ(opener.opened, QStringList{Path("scenes.html")});
    EXPECT_EQ(FilesIn(Path("scenes.html.files")), QStringList());
}

TEST_F(ReportExportTest, CancelStopsAfterTheCurrentClipAndTheReportStillOpens) {
    std::vector<ClipRow> rows;
    for (int i = 1; i <= 5; ++i)
        rows.push_back({QString::number(i), QByteArray(1000, char('a' + i))});
    test::MakeSceneDatabase(Path("five.db"), rows);
    OpenDatabase(Path("five.db"));
    dialogs.cancelProgressAfter = 2;
    Export(Path("scenes.html"));
    EXPECT_EQ(FilesIn(Path("scenes.html.files")), (QStringList{"1.ogv", "2.ogv"}));
    EXPECT_EQ(dialogs.progressSteps, (QList<int>{1, 2}));
    EXPECT_EQ(test::SourceAddresses(ReadWhole(Path("scenes.html"))).size(), 5);
    EXPECT_EQ(opener.opened, QStringList{Path("scenes.html")});
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ReportExportTest, NothingHappensWithoutDatabaseOrWhenTheDialogIsCancelled) {
    test::MakeSceneDatabase(Path("n.db"), {{"1", QByteArray("one")}});
    OpenDatabase(Path("n.db"));
    QSignalSpy started(&exporter, &ReportExport::exportStarted);
    exporter.Export(QString(), grid);
    EXPECT_TRUE(dialogs.saveProposals.isEmpty());

    Export(std::nullopt);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(exporter.Running());
    EXPECT_EQ(dialogs.saveProposals.size(), 1);
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"n.db"});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ReportExportTest, ReportThatCannotBeWrittenEndsTheExportWithItsError) {
    test::MakeSceneDatabase(Path("w.db"), {{"1", QByteArray("one")}});
    OpenDatabase(Path("w.db"));
    const QString report = Path("missing/scenes.html");
    Export(report);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(report)) << dialogs.messages[0].toStdString();
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Path("missing")));
    EXPECT_TRUE(dialogs.progressSteps.isEmpty());

    // An existing report is not damaged by a failed write over it: a folder in the report's place.
    QDir(dir.path()).mkdir("taken.html");
    Export(Path("taken.html"));
    EXPECT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(QFileInfo(Path("taken.html")).isDir());
    EXPECT_FALSE(QFileInfo::exists(Path("taken.html.files")));
    EXPECT_TRUE(opener.opened.isEmpty());
}

// A full file system while the report is written over an older one: the older report stays as
// it was, the user hears why, and nothing is opened.
TEST_F(ReportExportTest, AReportThatCannotBeWrittenWholeKeepsTheOlderOneAndOpensNothing) {
    std::vector<ClipRow> rows;
    for (int i = 1; i <= 40; ++i) rows.push_back({QString::number(i), QByteArray("clip")});
    test::MakeSceneDatabase(Path("full.db"), rows);
    OpenDatabase(Path("full.db"));
    const QString report = Path("scenes.html");
    const QByteArray older = "<html>the older report</html>";
    {
        QFile file(report);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(older);
    }
    // The limit lets a file grow to 2 000 bytes only, as a nearly full disk would.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 2000;
    setrlimit(RLIMIT_FSIZE, &small);
    Export(report);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Cannot create file " + report + ": "))
        << dialogs.messages[0].toStdString();
    EXPECT_EQ(ReadWhole(report), older);
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{"full.db", "scenes.html"}));
}

// Ids that cannot be clip file names as they are: one too long for any file system is skipped
// with a note, and two rows of one id get a clip file each, each line pointing at its own.
TEST_F(ReportExportTest, ALongIdIsSkippedWithANoteAndRepeatedIdsGetAClipFileEach) {
    const QString longId(300, QChar(u'x'));
    test::MakeSceneDatabase(Path("d.db"), {{"dup", QByteArray("first")},
                                           {longId, QByteArray("long")},
                                           {"dup", QByteArray("second")},
                                           {"after", QByteArray("after")}});
    database = SceneDatabase::Open(Path("d.db"));
    databasePath = Path("d.db");
    std::vector<SceneList::Texts> rows;
    std::vector<std::optional<std::int64_t>> rowids;
    for (const SceneFields& fields : test::SceneTexts(*database, SortKey::Id, &rowids)) {
        SceneList::Texts row;
        for (size_t i = 0; i < fields.size(); ++i) row[i] = fields[i];
        rows.push_back(row);
    }
    std::reverse(rows.begin(), rows.end());  // the list's order is not the database's
    std::reverse(rowids.begin(), rowids.end());
    // The clip each row must point at, by its rowid (the rows went in in this order).
    const QString clipOfRowid[] = {"", "first", "", "second", "after"};
    QStringList expected;
    for (const auto& rowid : rowids) expected << clipOfRowid[*rowid];
    grid.SetDataRows(std::move(rows), std::move(rowids));

    const QString report = Path("scenes.html");
    Export(report);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains(longId)) << dialogs.messages[0].toStdString();
    EXPECT_EQ(opener.opened, QStringList{report});
    QStringList clips;
    for (const QString& address : test::SourceAddresses(ReadWhole(report))) {
        const QString clip =
            QFileInfo(report).dir().filePath(QUrl::fromPercentEncoding(address.toUtf8()));
        clips << (QFileInfo::exists(clip) ? QString::fromUtf8(ReadWhole(clip)) : QString());
    }
    EXPECT_EQ(clips, expected);
    EXPECT_EQ(FilesIn(report + ".files").size(), 3);
}

// The person answers from the script, but the progress is the real dialog with its Cancel button.
class RealProgressDialogs : public ScriptedDialogs {
  public:
    std::unique_ptr<Progress> StartProgress(const QString& label, int total,
                                            QWidget* owner) override {
        ScriptedDialogs::StartProgress(label, total, owner);  // kept for its record only
        return real_.StartProgress(label, total, owner);
    }

  private:
    QtDialogs real_;
};

QByteArray Filled(qsizetype size, char seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    char* data = bytes.data();
    for (qsizetype i = 0; i < size; ++i) data[i] = static_cast<char>(seed + i * 31);
    return bytes;
}

// The writing is off the GUI thread: a 10 ms timer keeps ticking and the window takes a click
// while a large clip is copied, and the progress stands over its window without blocking it.
TEST_F(ReportExportTest, TheWindowKeepsAnsweringWhileALargeClipIsWritten) {
    const QByteArray large = Filled(qsizetype(64) << 20, 'L');
    test::MakeSceneDatabase(Path("large.db"), {{"big", large}, {"small", QByteArray("small")}});
    OpenDatabase(Path("large.db"));

    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Answer"), &window);
    window.show();
    RealProgressDialogs person;
    RecordingOpener opened;
    ReportExport exporter(person, opened, &window);
    person.saveAnswers.push_back(Path("large.html"));

    int ticksWhileRunning = 0;
    bool answeredWhileRunning = false, progressOverWindow = false, somethingModal = false;
    QObject::connect(button, &QPushButton::clicked,
                     [&] { answeredWhileRunning = exporter.Running(); });
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!exporter.Running()) return;
        if (++ticksWhileRunning == 1) QTest::mouseClick(button, Qt::LeftButton);
        if (auto* progress = window.findChild<QProgressDialog*>()) {
            progressOverWindow = true;
            somethingModal |= progress->isModal();
        }
        somethingModal |= QApplication::activeModalWidget() != nullptr;
    });
    ticker.start();
    QSignalSpy started(&exporter, &ReportExport::exportStarted);
    QSignalSpy finished(&exporter, &ReportExport::exportFinished);
    exporter.Export(databasePath, grid);
    EXPECT_EQ(started.size(), 1);
    EXPECT_TRUE(exporter.Running()) << "Export returned only after the work";
    ASSERT_TRUE(WaitForTheEnd(exporter, finished));
    ticker.stop();

    EXPECT_GE(ticksWhileRunning, 3);
    EXPECT_TRUE(answeredWhileRunning);
    EXPECT_TRUE(progressOverWindow);
    EXPECT_FALSE(somethingModal);
    EXPECT_EQ(person.progressOwners, QList<QWidget*>{&window});
    EXPECT_EQ(window.findChild<QProgressDialog*>(), nullptr) << "the progress outlived the export";
    EXPECT_TRUE(person.messages.isEmpty()) << person.messages.join("; ").toStdString();
    EXPECT_EQ(opened.opened, QStringList{Path("large.html")});
    EXPECT_TRUE(ReadWhole(Path("large.html.files/big.ogv")) == large);
    EXPECT_EQ(finished.size(), 1);
}

// Over an earlier export: Cancel in the real dialog ends the export at the next clip; the clips
// not reached keep the earlier bytes, none is left half-written, and the report still opens.
TEST_F(ReportExportTest, CancelInTheProgressDialogStopsAtTheNextClipAndKeepsTheOlderOnes) {
    constexpr int kClips = 80;
    constexpr qsizetype kClipBytes = 512 << 10;
    std::vector<ClipRow> rows;
    for (int i = 1; i <= kClips; ++i) rows.push_back({QString::number(i), Filled(kClipBytes, 'o')});
    test::MakeSceneDatabase(Path("many.db"), rows);
    OpenDatabase(Path("many.db"));
    QWidget window;
    window.show();
    RealProgressDialogs person;
    RecordingOpener opened;
    ReportExport exporter(person, opened, &window);
    const QString report = Path("many.html");
    person.saveAnswers = {report, report};
    {
        QSignalSpy finished(&exporter, &ReportExport::exportFinished);
        exporter.Export(databasePath, grid);
        ASSERT_TRUE(WaitForTheEnd(exporter, finished));
    }
    const QByteArray older = Filled(kClipBytes, 'o'), newer = Filled(kClipBytes, 'n');
    test::RunStatement(databasePath, "update scenes set video = ?2 where id <> ?1", "", newer);

    bool clicked = false;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        auto* progress = window.findChild<QProgressDialog*>();
        // Once the dialog shows a clip written, the person presses Cancel.
        if (clicked || !progress || progress->value() < 1) return;
        auto* cancel = progress->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        cancel->click();
        clicked = true;
    });
    ticker.start();
    QSignalSpy finished(&exporter, &ReportExport::exportFinished);
    exporter.Export(databasePath, grid);
    ASSERT_TRUE(WaitForTheEnd(exporter, finished));
    ticker.stop();

    ASSERT_TRUE(clicked);
    int renewed = 0, kept = 0;
    for (int i = 1; i <= kClips; ++i) {
        const QByteArray clip = ReadWhole(report + ".files/" + QString::number(i) + ".ogv");
        renewed += clip == newer;
        kept += clip == older;
    }
    EXPECT_EQ(renewed + kept, kClips) << "a clip was left half-written";
    EXPECT_GE(renewed, 1);
    EXPECT_GE(kept, 1) << "the export went on after Cancel";
    EXPECT_EQ(FilesIn(report + ".files").size(), kClips);
    EXPECT_EQ(opened.opened, (QStringList{report, report}));
    EXPECT_TRUE(person.messages.isEmpty()) << person.messages.join("; ").toStdString();
    EXPECT_EQ(window.findChild<QProgressDialog*>(), nullptr);
}

// Cancel at a step of the clips ends the whole export there: no web copies are started, the
// clips after the step keep what an earlier export wrote, and the report opens as it always did.
TEST_F(ReportExportTest, CancelAtAStepEndsTheExportBeforeTheWebCopiesAndKeepsOlderClips) {
    std::vector<ClipRow> rows;
    for (int i = 1; i <= 5; ++i) rows.push_back({QString::number(i), QByteArray("older")});
    test::MakeSceneDatabase(Path("five.db"), rows);
    OpenDatabase(Path("five.db"));
    const QString report = Path("scenes.html");
    Export(report);
    ASSERT_EQ(dialogs.progressSteps, (QList<int>{1, 2, 3, 4, 5}));

    test::RunStatement(databasePath, "update scenes set video = ?2 where id <> ?1", "",
                       QByteArray("newer"));
    dialogs.progressSteps.clear();
    dialogs.cancelProgressAfter = 2;
    dialogs.webCopiesAnswers = {true};
    Export(report);

    EXPECT_EQ(dialogs.progressSteps, (QList<int>{1, 2}));
    QStringList clips;
    for (int i = 1; i <= 5; ++i)
        clips << QString::fromUtf8(ReadWhole(report + ".files/" + QString::number(i) + ".ogv"));
    EXPECT_EQ(clips, (QStringList{"newer", "newer", "older", "older", "older"}));
    EXPECT_EQ(dialogs.progressLabels,
              (QStringList{"Writing the scene clips", "Writing the scene clips"}));
    EXPECT_EQ(FilesIn(report + ".files").filter(".webm"), QStringList());
    EXPECT_EQ(opener.opened, (QStringList{report, report}));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join("; ").toStdString();
}

QByteArray FixtureClip() {
    return ReadWhole(QString::fromLocal8Bit(qgetenv("ORVANTA_FIXTURE_DIR")) + "/clip.ogv");
}

// The temporary files of the atomic writer beside the report and in its folder.
QStringList PartFiles(const QString& report) {
    const QFileInfo info(report);
    QStringList parts = info.absoluteDir().entryList({info.fileName() + ".part*"}, QDir::Files);
    for (const QString& name : QDir(report + ".files").entryList({"*.part*"}, QDir::Files))
        parts << "files/" + name;
    return parts;
}

// Scripted answers, but the person presses Cancel at the first step of the web copies.
class CancelTheWebCopies : public ScriptedDialogs {
  public:
    std::unique_ptr<Progress> StartProgress(const QString& label, int total,
                                            QWidget* owner) override {
        auto scripted = ScriptedDialogs::StartProgress(label, total, owner);
        if (label != "Making web-playable copies") return scripted;
        struct Cancelling : Progress {
            bool Step(int, int) override { return false; }
        };
        return std::make_unique<Cancelling>();
    }
};

// Cancel during the web copies: the older report stays as it was, not one linking copies that
// were never made, and no temporary file is left; the report that is there opens.
TEST_F(ReportExportTest, CancelDuringTheWebCopiesKeepsTheOlderReport) {
    const QByteArray clip = FixtureClip();
    ASSERT_GT(clip.size(), 10000);
    test::MakeSceneDatabase(Path("real.db"), {{"1", clip}, {"2", clip}, {"3", clip}});
    OpenDatabase(Path("real.db"));
    const QString report = Path("scenes.html");
    Export(report);
    const QByteArray older = ReadWhole(report);
    ASSERT_FALSE(older.isEmpty());
    ASSERT_FALSE(older.contains(".webm"));

    CancelTheWebCopies person;
    RecordingOpener opened;
    ReportExport exporter(person, opened, nullptr);
    person.saveAnswers = {report};
    person.webCopiesAnswers = {true};
    QSignalSpy finished(&exporter, &ReportExport::exportFinished);
    exporter.Export(databasePath, grid);
    ASSERT_TRUE(WaitForTheEnd(exporter, finished));

    EXPECT_EQ(person.progressLabels,
              (QStringList{"Writing the scene clips", "Making web-playable copies"}));
    EXPECT_EQ(ReadWhole(report), older) << "the report was replaced by one linking missing copies";
    // Copies finished before the Cancel are whole files that nothing links yet.
    EXPECT_EQ(FilesIn(report + ".files").filter(".ogv"), (QStringList{"1.ogv", "2.ogv", "3.ogv"}));
    EXPECT_EQ(PartFiles(report), QStringList());
    EXPECT_EQ(opened.opened, QStringList{report});
    EXPECT_TRUE(person.messages.isEmpty()) << person.messages.join("; ").toStdString();

    // Not cancelled, the export writes the report with its copies once they are all made.
    ScriptedDialogs plain;
    ReportExport whole(plain, opened, nullptr);
    plain.saveAnswers = {report};
    plain.webCopiesAnswers = {true};
    QSignalSpy ended(&whole, &ReportExport::exportFinished);
    whole.Export(databasePath, grid);
    ASSERT_TRUE(WaitForTheEnd(whole, ended));
    EXPECT_TRUE(ReadWhole(report).contains("1.webm"));
    EXPECT_EQ(FilesIn(report + ".files"), (QStringList{"1.jpg", "1.ogv", "1.webm", "2.jpg", "2.ogv",
                                                       "2.webm", "3.jpg", "3.ogv", "3.webm"}));
}

// An export killed outright (kill -9) during its web copies leaves its temporary files: the
// report it was writing and the copy at hand. The next export removes them and writes whole
// files. The killed one is a child process running the export's own writers.
TEST_F(ReportExportTest, TheNextExportRemovesWhatAKilledOneLeftBehind) {
    const QByteArray clip = FixtureClip();
    ASSERT_GT(clip.size(), 10000);
    test::MakeSceneDatabase(Path("real.db"), {{"1", clip}, {"2", clip}});
    OpenDatabase(Path("real.db"));
    const QString report = Path("scenes.html");
    Export(report);
    ASSERT_EQ(PartFiles(report), QStringList());

    // The kill lands between copies now and then; it is tried again until a copy was cut.
    bool cut = false;
    for (int attempt = 0; attempt < 20 && !cut; ++attempt) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AtomicFile unfinished(QFile::encodeName(report).toStdString(),
                                  AtomicFile::Durability::Durable);
            unfinished.Write("<html>half");
            const QString folder = report + ".files/";
            const std::vector<WebCopyJob> jobs{
                {folder + "1.ogv", folder + "1.webm", folder + "1.jpg"},
                {folder + "2.ogv", folder + "2.webm", folder + "2.jpg"}};
            for (;;) MakeWebCopies(jobs, [](int) { return true; });
        }
        const auto copyCut = [&] {
            return !QDir(report + ".files").entryList({"*.webm.part*"}, QDir::Files).isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(copyCut(), 60000);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        cut = copyCut();
    }
    ASSERT_TRUE(cut) << "no kill landed during a copy";
    ASSERT_FALSE(QFileInfo(report).dir().entryList({"scenes.html.part*"}, QDir::Files).isEmpty());

    ScriptedDialogs plain;
    RecordingOpener opened;
    ReportExport next(plain, opened, nullptr);
    plain.saveAnswers = {report};
    plain.webCopiesAnswers = {true};
    QSignalSpy ended(&next, &ReportExport::exportFinished);
    next.Export(databasePath, grid);
    ASSERT_TRUE(WaitForTheEnd(next, ended));
    EXPECT_EQ(PartFiles(report), QStringList());
    EXPECT_TRUE(ReadWhole(report).contains("2.webm"));
    EXPECT_EQ(FilesIn(report + ".files"),
              (QStringList{"1.jpg", "1.ogv", "1.webm", "2.jpg", "2.ogv", "2.webm"}));
    EXPECT_EQ(opened.opened, QStringList{report});
    EXPECT_TRUE(plain.messages.isEmpty()) << plain.messages.join("; ").toStdString();
}

// While an export runs another is not even asked for; the export works from the list and the
// file as they were when it started, whatever happens to the list and its connection meanwhile.
TEST_F(ReportExportTest, AnExportRunsOnItsOwnWhileTheListChangesAndRefusesASecondOne) {
    constexpr int kClips = 40;
    std::vector<ClipRow> rows;
    for (int i = 1; i <= kClips; ++i)
        rows.push_back({QString::number(i), Filled(qsizetype(1) << 20, char(i))});
    test::MakeSceneDatabase(Path("forty.db"), rows);
    OpenDatabase(Path("forty.db"));
    const QString report = Path("forty.html");
    dialogs.saveAnswers.push_back(report);
    QSignalSpy started(&exporter, &ReportExport::exportStarted);
    QSignalSpy finished(&exporter, &ReportExport::exportFinished);
    exporter.Export(databasePath, grid);
    ASSERT_TRUE(exporter.Running());

    // No answer is queued: a second save dialog would throw.
    EXPECT_NO_THROW(exporter.Export(databasePath, grid));
    SceneList::Texts other;
    other[SceneField::Id] = "other";
    grid.SetDataRows({other});
    database.reset();
    ASSERT_TRUE(WaitForTheEnd(exporter, finished));

    EXPECT_EQ(dialogs.saveProposals.size(), 1);
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(exporter.Running());
    EXPECT_EQ(test::SourceAddresses(ReadWhole(report)).size(), kClips);
    EXPECT_EQ(FilesIn(report + ".files").size(), kClips);
    EXPECT_EQ(ReadWhole(report + ".files/40.ogv"), Filled(qsizetype(1) << 20, char(40)));
    EXPECT_EQ(opener.opened, QStringList{report});
}

// The program may end during an export: the worker stops at its next clip, nothing is opened or
// shown afterwards.
TEST_F(ReportExportTest, AnExportEndedByItsOwnersEndStopsAndOpensNothing) {
    constexpr int kClips = 100;
    std::vector<ClipRow> rows;
    for (int i = 1; i <= kClips; ++i)
        rows.push_back({QString::number(i), Filled(qsizetype(1) << 20, char(i))});
    test::MakeSceneDatabase(Path("hundred.db"), rows);
    OpenDatabase(Path("hundred.db"));
    auto doomed = std::make_unique<ReportExport>(dialogs, opener, nullptr);
    dialogs.saveAnswers.push_back(Path("r.html"));
    doomed->Export(databasePath, grid);
    ASSERT_TRUE(doomed->Running());
    doomed.reset();
    QCoreApplication::processEvents();  // anything the worker posted last would run here

    EXPECT_LT(FilesIn(Path("r.html.files")).size(), kClips);
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

}  // namespace
}  // namespace orvanta
