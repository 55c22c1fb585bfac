// The dialog with the real secto beside the test: it runs without blocking, reports progress,
// offers the new database, and Cancel keeps what was written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cstdlib>

#include "platform/ScriptedDialogs.h"
#include "scenemaker/NewDatabaseDialog.h"
#include "scenemaker/SectoRecord.h"
#include "store/SceneDatabase.h"
#include "store/SceneTexts.h"

namespace orvanta {
namespace {

constexpr int kDeadlineMs = 240000;

QString Fixture(const QString& name) {
    return QString::fromLocal8Bit(std::getenv("ORVANTA_FIXTURE_DIR")) + "/scenes/" + name;
}

size_t RowCount(const QString& path) {
    return test::SceneTexts(*SceneDatabase::Open(path), SortKey::Id).size();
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
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.at(0).at(0).toString(), database);
    EXPECT_EQ(RowCount(database), 12u);
    EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(NewDatabaseDialogTest, CancelStopsAndKeepsTheWrittenScenes) {
    NewDatabaseDialog dialog(dialogs_);
    const QString database = dir_.filePath("cancelled.db");
    // More work than the first scene takes, so that Cancel lands in the middle.
    for (const char* name : {"a.mp4", "b.mp4"})
        ASSERT_TRUE(QFile::copy(Fixture("joined.mp4"), dir_.filePath(name)));
    dialog.AddVideo(Fixture("joined.mp4"));
    dialog.AddVideo(dir_.filePath("a.mp4"));
    dialog.AddVideo(dir_.filePath("b.mp4"));
    dialog.SetDatabase(database);
    auto* job = dialog.findChild<SectoJob*>();
    ASSERT_NE(job, nullptr);
    QObject::connect(job, &SectoJob::RecordArrived, &dialog, [&](const SectoRecord& r) {
        if (r.word == "scene" && r.Field("status") == "added") dialog.CancelMaking();
    });
    QSignalSpy finished(&dialog, &NewDatabaseDialog::MakingFinished);
    QSignalSpy open(&dialog, &NewDatabaseDialog::openDatabaseRequested);
    dialogs_.yesNoAnswers = {false};

    dialog.StartMaking();
    ASSERT_TRUE(finished.wait(kDeadlineMs));
    EXPECT_EQ(finished.at(0).at(0).toInt(), 3);
    const size_t kept = RowCount(database);
    EXPECT_GE(kept, 1u);
    EXPECT_LT(kept, 33u);
    ASSERT_EQ(dialogs_.questions.size(), 1);  // offered, declined
    EXPECT_TRUE(open.isEmpty());
    EXPECT_FALSE(dialog.IsRunning());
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

}  // namespace
}  // namespace orvanta

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
