// The dialog with the real secto beside the test: it runs without blocking, reports progress,
// offers the new database, and Cancel stops it and keeps what was written. Videos come from
// several files at once, from folders and from drops.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <cstdlib>

#include "scenemaker/NewDatabaseDialog.h"
#include "scenemaker/SectoRecord.h"
#include "store/SceneDatabase.h"
#include "store/SceneTexts.h"
#include "ui/ScriptedDialogs.h"

// Paths in failure messages as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }
QT_END_NAMESPACE

namespace orvanta {
namespace {

constexpr int kDeadlineMs = 240000;

QString Fixture(const QString& name) {
    return QString::fromLocal8Bit(std::getenv("ORVANTA_FIXTURE_DIR")) + "/scenes/" + name;
}

size_t RowCount(const QString& path) {
    return test::SceneTexts(*SceneDatabase::Open(path), SortKey::Id).size();
}

QPushButton* Button(const QWidget& dialog, const QString& text) {
    for (QPushButton* b : dialog.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

void Click(const QWidget& dialog, const QString& text) {
    QPushButton* button = Button(dialog, text);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

QString StatusText(const QWidget& dialog) {
    QString all;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) all += label->text() + '|';
    return all;
}

// The signal set `name` (SigBlk, SigIgn) of a running process, from /proc/<pid>/status.
std::optional<quint64> SignalSet(pid_t pid, const QByteArray& name) {
    QFile file(QString("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith(name + ':')) continue;
        bool ok = false;
        const quint64 set = line.mid(name.size() + 1).trimmed().toULongLong(&ok, 16);
        if (ok) return set;
    }
    return std::nullopt;
}

// Writes an empty file, making its folders: the list takes names, it does not read the files.
void Touch(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// The list as the person sees it: each line's text and its tooltip.
QList<std::pair<QString, QString>> ListLines(const QWidget& dialog) {
    QList<std::pair<QString, QString>> lines;
    const auto* list = dialog.findChild<QListWidget*>();
    for (int i = 0; list && i < list->count(); ++i)
        lines.append({list->item(i)->text(), list->item(i)->toolTip()});
    return lines;
}

TEST(SectoRecords, ParsesFieldsAndEscapes) {
    const SectoRecord r =
        ParseSectoRecord("failed\tsource=2\tfile=/v/a\\tb\\\\c.mp4\treason=x=y\\nz");
    EXPECT_EQ(r.word, "failed");
    EXPECT_EQ(r.Field("source"), "2");
    EXPECT_EQ(r.Field("file"), "/v/a\tb\\c.mp4");
    EXPECT_EQ(r.Field("reason"), "x=y\nz");
    EXPECT_EQ(r.Number("missing"), -1);
    EXPECT_EQ(TimeLeftText(-1), "");
    EXPECT_EQ(TimeLeftText(0.2), "about 1 s left");
    EXPECT_EQ(TimeLeftText(150), "about 3 min left");
}

class NewDatabaseDialogTest : public ::testing::Test {
  protected:
    ScriptedDialogs dialogs_;
    QTemporaryDir dir_;
};

TEST_F(NewDatabaseDialogTest, MakesTheDatabaseAndOffersToOpenIt) {
    NewDatabaseDialog dialog(dialogs_);
    dialog.show();
    const QString database = dir_.filePath("new.db");
    dialog.AddVideo(Fixture("joined.mp4"));
    dialog.AddVideo(Fixture("plain.ogv"));
    dialog.SetDatabase(database);
    QSignalSpy finished(&dialog, &NewDatabaseDialog::MakingFinished);
    QSignalSpy open(&dialog, &NewDatabaseDialog::openDatabaseRequested);
    dialogs_.yesNoAnswers = {true};

    dialog.StartMaking();
    EXPECT_TRUE(dialog.IsRunning());  // returned at once; the work goes on in the process
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
    EXPECT_EQ(dialog.findChild<QProgressBar*>()->value(),
              dialog.findChild<QProgressBar*>()->maximum());
    ASSERT_EQ(dialogs_.questions.size(), 1);
    EXPECT_TRUE(dialogs_.questions[0].startsWith("12 scenes written, 0 already there"));
    EXPECT_EQ(dialogs_.questionPresets.value(0), Dialogs::DefaultAnswer::Yes);
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.at(0).at(0).toString(), database);
    EXPECT_EQ(RowCount(database), 12u);
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

// Cancel through the dialog's own button while the real secto writes scenes, in a process that
// blocks SIGTERM and SIGINT as the program does (see main): secto starts with nothing blocked,
// ends within the grace, the scenes it wrote stay and are counted, and the database is offered.
TEST_F(NewDatabaseDialogTest, CancelStopsAndKeepsTheWrittenScenes) {
    NewDatabaseDialog dialog(dialogs_);
    dialog.show();
    const QString database = dir_.filePath("cancelled.db");
    // Much more work than the first scene takes, so that Cancel lands in the middle.
    dialog.AddVideo(Fixture("joined.mp4"));
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
        ASSERT_TRUE(QFile::copy(Fixture("joined.mp4"), dir_.filePath(name)));
        dialog.AddVideo(dir_.filePath(name));
    }
    dialog.SetDatabase(database);
    auto* job = dialog.findChild<SectoJob*>();
    ASSERT_NE(job, nullptr);
    bool sceneWritten = false;
    QObject::connect(job, &SectoJob::RecordArrived, &dialog, [&](const SectoRecord& r) {
        if (r.word == "scene" && r.Field("status") == "added") sceneWritten = true;
    });
    QSignalSpy finished(&dialog, &NewDatabaseDialog::MakingFinished);
    QSignalSpy open(&dialog, &NewDatabaseDialog::openDatabaseRequested);
    dialogs_.yesNoAnswers = {false};

    dialog.StartMaking();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sceneWritten; }, kDeadlineMs));
    ASSERT_TRUE(finished.isEmpty()) << "the run ended before Cancel could be tried";
    const pid_t pid = job->ProcessId();
    ASSERT_GT(pid, 0);
    const std::optional<quint64> blocked = SignalSet(pid, "SigBlk");
    ASSERT_TRUE(blocked);
    EXPECT_EQ(*blocked, 0u) << "secto inherited blocked signals";

    QPushButton* cancel = Button(dialog, "Cancel");
    ASSERT_NE(cancel, nullptr);
    QElapsedTimer stopping;
    stopping.start();
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    // The dialog kills secto after a second; the rest is slack for a loaded machine. A Cancel
    // that does not stop it lasts the rest of the run, several times longer.
    EXPECT_LT(stopping.elapsed(), SectoJob::kStopGraceMs + 1500);
    EXPECT_EQ(finished.at(0).at(0).toInt(), SectoJob::kExitStopped);
    const size_t kept = RowCount(database);
    EXPECT_GE(kept, 1u);
    EXPECT_LT(kept, 44u);
    EXPECT_TRUE(StatusText(dialog).contains(QString("Stopped: %1 scenes written").arg(kept)))
        << StatusText(dialog).toStdString();
    ASSERT_EQ(dialogs_.questions.size(), 1);  // offered, with Yes proposed, and declined
    EXPECT_EQ(dialogs_.questionPresets.value(0), Dialogs::DefaultAnswer::Yes);
    EXPECT_TRUE(open.isEmpty());
    EXPECT_FALSE(dialog.IsRunning());
    EXPECT_TRUE(dialog.isVisible()) << "the dialog went away with its summary";
    EXPECT_EQ(Button(dialog, "Close"), cancel);
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('|').toStdString();
}

TEST_F(NewDatabaseDialogTest, AScenemakerThatCannotStartIsReported) {
    NewDatabaseDialog dialog(dialogs_);
    dialog.SetSectoProgram(dir_.filePath("no-such-secto"));
    dialog.AddVideo(Fixture("plain.ogv"));
    dialog.SetDatabase(dir_.filePath("x.db"));
    QSignalSpy finished(&dialog, &NewDatabaseDialog::MakingFinished);
    dialog.StartMaking();
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_EQ(finished.at(0).at(0).toInt(), -1);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_TRUE(dialogs_.messages[0].contains("no-such-secto"));
}

// "Add folder...": the videos in the folder and below it, by extension in any case, a folder's
// own files first, natural order; each line the file's name (with its folder's name where two
// share a name), the full path as its tooltip. A linked folder is not followed.
TEST_F(NewDatabaseDialogTest, AFolderAddsTheVideosInItAndBelowIt) {
    const QString root = dir_.filePath("videos");
    for (const char* name :
         {"ep10.mkv", "ep2.mkv", "Movie-Hello.mp4", "movie-hello.AVI", "notes.txt", "cover.jpg",
          ".hidden.mp4", "a/clip.webm", "b/clip.webm", "deep/er/x.MTS", "deep/er/readme", "c/mts"})
        Touch(root + '/' + name);
    ASSERT_TRUE(QFile::link(root, root + "/loop"));
    NewDatabaseDialog dialog(dialogs_);
    dialog.show();
    dialog.AddVideo(Fixture("plain.ogv"));
    dialogs_.folderAnswers = {root};

    Click(dialog, "Add folder...");
    const QStringList expected = {Fixture("plain.ogv"),      root + "/ep2.mkv",
                                  root + "/ep10.mkv",        root + "/movie-hello.AVI",
                                  root + "/Movie-Hello.mp4", root + "/a/clip.webm",
                                  root + "/b/clip.webm",     root + "/deep/er/x.MTS"};
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Videos().size() > 1; }, kDeadlineMs));
    EXPECT_EQ(dialog.Videos(), expected);
    EXPECT_EQ(dialogs_.folderProposals, QStringList{QFileInfo(Fixture("plain.ogv")).path()});
    const QStringList names = {
        "plain.ogv",       "ep2.mkv",          "ep10.mkv",         "movie-hello.AVI",
        "Movie-Hello.mp4", "clip.webm (in a)", "clip.webm (in b)", "x.MTS"};
    const auto lines = ListLines(dialog);
    ASSERT_EQ(lines.size(), names.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(expected[i].toStdString());
        EXPECT_EQ(lines[i].first, names[i]);
        EXPECT_EQ(lines[i].second, expected[i]);
    }
    // secto gets the full paths, after the database.
    dialog.SetDatabase(dir_.filePath("x.db"));
    EXPECT_EQ(
        dialog.SectoArguments().mid(dialog.SectoArguments().indexOf(dir_.filePath("x.db")) + 1),
        expected);
    EXPECT_TRUE(Button(dialog, "Make scenes")->isEnabled());

    // The same folder again adds nothing twice.
    dialogs_.folderAnswers = {root};
    Click(dialog, "Add folder...");
    ASSERT_TRUE(QTest::qWaitFor([&] { return StatusText(dialog).contains("in the list already"); },
                                kDeadlineMs));
    EXPECT_EQ(dialog.Videos(), expected);
}

// "Add videos..." takes several files at once, in the order chosen, each once; a drop takes
// files as they are and folders by their videos; a drag of nothing local is refused.
TEST_F(NewDatabaseDialogTest, SeveralFilesAtOnceAndDropsAreAdded) {
    NewDatabaseDialog dialog(dialogs_);
    dialog.show();
    const QString one = dir_.filePath("one.mp4"), two = dir_.filePath("two.MOV");
    Touch(one);
    Touch(two);
    dialogs_.openManyAnswers = {{two, one, two}, {}};
    Click(dialog, "Add videos...");
    EXPECT_EQ(dialog.Videos(), (QStringList{two, one}));
    Click(dialog, "Add videos...");  // cancelled
    EXPECT_EQ(dialog.Videos(), (QStringList{two, one}));
    EXPECT_EQ(dialogs_.openManyProposals, (QStringList{QString(), one}));

    const QString dropped = dir_.filePath("dropped");
    Touch(dropped + "/z.mp4");
    Touch(dropped + "/skip.txt");
    const QString named = dir_.filePath("named.dat");  // named by the person: taken as it is
    Touch(named);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dropped), QUrl::fromLocalFile(named),
                  QUrl("https://example.org/v.mp4")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.Videos().size() > 2; }, kDeadlineMs));
    EXPECT_EQ(dialog.Videos(), (QStringList{two, one, dropped + "/z.mp4", named}));
    EXPECT_EQ(ListLines(dialog).value(2).first, "z.mp4");

    QMimeData web;
    web.setUrls({QUrl("https://example.org/v.mp4")});
    QDragEnterEvent remote(QPoint(10, 10), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &remote);
    EXPECT_FALSE(remote.isAccepted());
}

// "Cuts from a file...": the list is chosen through the file dialog, the length rules step aside,
// a list takes one video, and secto makes the scenes at its cuts; a list with a bad line is
// refused whole with its line named, and no database is made. "By content" goes back.
TEST_F(NewDatabaseDialogTest, CutsFromAFileMakeTheScenesThere) {
    const QString list = dir_.filePath("cuts.txt");
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# where the clips change\n1.6\n5.6\n");
    }
    NewDatabaseDialog dialog(dialogs_);
    dialog.show();
    dialog.AddVideo(Fixture("joined.mp4"));
    dialog.AddVideo(Fixture("plain.ogv"));
    const QString database = dir_.filePath("cut.db");
    dialog.SetDatabase(database);
    dialogs_.openAnswers = {list};
    Click(dialog, "Cuts from a file...");
    EXPECT_EQ(dialogs_.openProposals, QStringList{QFileInfo(Fixture("joined.mp4")).path()});
    ASSERT_EQ(dialogs_.openHints.size(), 1);
    EXPECT_TRUE(dialogs_.openHints[0].filter.contains("*.csv"));
    EXPECT_EQ(dialog.CutList(), list);
    EXPECT_FALSE(Button(dialog, "Make scenes")->isEnabled());
    EXPECT_TRUE(StatusText(dialog).contains("A cut list is for one video"));
    EXPECT_FALSE(dialog.findChild<QCheckBox*>()->isEnabled());

    auto* videos = dialog.findChild<QListWidget*>();
    videos->item(1)->setSelected(true);
    Click(dialog, "Remove");
    EXPECT_TRUE(Button(dialog, "Make scenes")->isEnabled());
    EXPECT_FALSE(StatusText(dialog).contains("A cut list is for one video"));
    const QStringList arguments = dialog.SectoArguments();
    EXPECT_EQ(arguments.mid(0, 2), (QStringList{"--cuts", list}));
    EXPECT_FALSE(arguments.contains("--min-length"));

    QSignalSpy finished(&dialog, &NewDatabaseDialog::MakingFinished);
    dialogs_.yesNoAnswers = {false};
    Click(dialog, "Make scenes");
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_EQ(finished.at(0).at(0).toInt(), 0);
    const auto rows = test::SceneTexts(*SceneDatabase::Open(database), SortKey::Id);
    ASSERT_EQ(rows.size(), 3u);
    const double starts[] = {0, 1.6, 5.6}, durations[] = {1.6, 4, 8.8};
    for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_NEAR(rows[k][12].toDouble(), starts[k], 1e-6) << k;
        EXPECT_NEAR(rows[k][13].toDouble(), durations[k], 1e-6) << k;
    }
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join('|').toStdString();

    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("1.6\nlater\n5.6\n");
    }
    const QString refused = dir_.filePath("refused.db");
    dialog.SetDatabase(refused);
    Click(dialog, "Make scenes");
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_EQ(finished.at(1).at(0).toInt(), 1);
    ASSERT_EQ(dialogs_.messages.size(), 1);
    EXPECT_TRUE(dialogs_.messages[0].contains(list + ": line 2: \"later\" is not a time"))
        << dialogs_.messages[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(refused));

    Click(dialog, "By content");
    EXPECT_TRUE(dialog.CutList().isEmpty());
    EXPECT_TRUE(dialog.SectoArguments().contains("--min-length"));
    EXPECT_TRUE(dialog.findChild<QCheckBox*>()->isEnabled());
}

}  // namespace
}  // namespace orvanta

int main(int argc, char** argv) {
    // As the program does for its signalfd, before any thread starts: what the scene maker
    // inherits from this is what it would inherit from the program.
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    sigaddset(&terminate, SIGINT);
    pthread_sigmask(SIG_BLOCK, &terminate, nullptr);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
