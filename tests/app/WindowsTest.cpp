// The whole program's windows, built as main builds them, with real pages, real pipelines and
// the real companions, on a sample database: start-up state, activation and the page rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "AppFixture.h"
#include "LogCapture.h"
#include "app/Composition.h"
#include "app/MainWindow.h"
#include "app/OrvantaApplication.h"
#include "app/VisualStyle.h"
#include "frames/FramesPage.h"
#include "help/AboutDialog.h"
#include "map/SceneMapWindow.h"
#include "map/WebEngineSetup.h"
#include "playback/ScenePage.h"
#include "playback/SourcePage.h"
#include "scenemaker/NewDatabaseDialog.h"
#include "scenes/SceneDescriptionWindow.h"
#include "scenes/ScenesListWindow.h"
#include "session/SceneSession.h"
#include "tables/TablesPage.h"
#include "ui/ScriptedDialogs.h"
#include "ui/StatusPanels.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

OrvantaApplication* g_app = MakeProgramApplication("app_windows_tests");

class Windows : public ProgramFixture {
  protected:
    void ShowPage(int page) { app->mainWindow->pageTabs->setCurrentIndex(page); }
    bool StatusBarShown(int page) {
        return app->mainWindow->PageStatusBar(page)->isVisibleTo(app->mainWindow.get());
    }
};

}  // namespace

TEST_F(Windows, StartUpState) {
    const AppState& s = app->state;
    EXPECT_EQ(app->mainWindow->windowTitle(), "Orvanta");
    EXPECT_EQ(app->mainWindow->pageTabs->currentIndex(), 0);
    const char* captions[] = {"Scene video", "Scene images", "Scene images table", "Source video"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(app->mainWindow->pageTabs->tabText(i), captions[i]);
    EXPECT_TRUE(StatusBarShown(0));
    for (int page = 1; page < 4; ++page) EXPECT_FALSE(StatusBarShown(page)) << page;
    EXPECT_EQ(app->scenePage->speedBox->text(), "1");
    EXPECT_EQ(app->scenePage->volumeBox->text(), "100");
    EXPECT_EQ(app->sourcePage->volumeBox->text(), "100");
    EXPECT_FALSE(app->scenesList->isVisible());
    EXPECT_FALSE(app->description->isVisible());
    EXPECT_FALSE(app->sceneMap->isVisible());
    EXPECT_FALSE(app->aboutDialog->isVisible());
    EXPECT_FALSE(app->session->IsOpen() || app->scenePage->Loaded() || app->sourcePage->Loaded() ||
                 app->framesPage->Loaded() || app->tablesPage->Loaded());
    EXPECT_EQ(app->session->Active(), nullptr);
    EXPECT_TRUE(app->session->Wanted().id.isEmpty()) << "no scene is even asked for";

    // The per-instance names: the workspace under TEMP, the number without leading zeros.
    EXPECT_EQ(s.WorkDir, dir.filePath("tmp") + "/Orvanta-" + QString::number(::geteuid()) + "/");
    const QString n = QString::number(s.InstanceNumber);
    EXPECT_TRUE(QRegularExpression("^(0|[1-9][0-9]{0,2})$").match(n).hasMatch()) << n.toStdString();
    EXPECT_EQ(s.SceneVideoFile, s.WorkDir + n + ".ogv");
    EXPECT_EQ(s.MapPageFile, s.WorkDir + n + ".html");
    EXPECT_EQ(s.TableImageBase, s.WorkDir + n + "_.jpg");
    EXPECT_EQ(s.IpcBaseName, "ORVANTA_" + n);

    // Showing pages before a database only swaps the status bars.
    for (int page : {1, 2, 3, 0}) {
        ShowPage(page);
        EXPECT_TRUE(StatusBarShown(page));
    }
    EXPECT_FALSE(app->framesPage->Loaded() || app->tablesPage->Loaded() ||
                 app->sourcePage->Loaded() || app->scenePage->Loaded());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

TEST_F(Windows, OpenPlaysTheFirstSceneAndPagesLoadWhenShown) {
    AppState& s = app->state;
    dialogs.openAnswers = {db};
    app->mainWindow->openAction->trigger();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(app->mainWindow->windowTitle(), "Orvanta - " + db);
    EXPECT_TRUE(app->scenesList->isVisible());
    EXPECT_TRUE(app->scenePage->Loaded());
    EXPECT_FALSE(app->scenePage->Paused());
    ASSERT_NE(app->session->Active(), nullptr);
    EXPECT_EQ(app->session->Active()->clipFile, s.SceneVideoFile);
    EXPECT_GT(QFile(s.SceneVideoFile).size(), 0);
    EXPECT_TRUE(QFile::exists(s.MapPageFile)) << "activation rebuilds the map, hidden or not";
    EXPECT_EQ(app->description->Value(EditorRow::Id), "1");

    // Leaving the scene page pauses it; the frames page loads through the real frame server.
    ShowPage(1);
    EXPECT_TRUE(app->scenePage->Paused());
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->framesPage->Loaded(); }, 30000))
        << dialogs.messages.join('|').toStdString();
    EXPECT_TRUE(StatusBarShown(1));
    ShowPage(0);
    EXPECT_TRUE(app->scenePage->Paused()) << "a page shown again is not resumed";

    // The table page runs the table maker once for the active scene.
    ShowPage(2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app->tablesPage->Loaded(); }, 30000));
    ShowPage(3);
    EXPECT_TRUE(app->sourcePage->Loaded()) << dialogs.messages.join('|').toStdString();

    // Activating another scene while the source page is current stops everything and plays the
    // new scene's source video at once; the other pages load when shown.
    app->scenesList->GoToNextRow();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Shown().CurrentRow(), 2);
    EXPECT_EQ(ActiveId(), CurrentId());
    EXPECT_TRUE(app->sourcePage->Loaded());
    EXPECT_FALSE(app->scenePage->Loaded());
    EXPECT_FALSE(app->framesPage->Loaded());
    EXPECT_FALSE(app->tablesPage->Loaded());
    EXPECT_EQ(app->description->Value(EditorRow::Id), "2");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

// From a video of the user's own to a playing scene: File > New scene database from videos runs
// the real scene maker, and the database it made opens as File > Open would open it.
TEST_F(Windows, ADatabaseMadeFromVideosOpensAndItsFirstScenePlays) {
    app->mainWindow->newDatabaseAction->trigger();
    ASSERT_TRUE(app->newDatabase);
    NewDatabaseDialog& maker = *app->newDatabase;
    EXPECT_TRUE(maker.isVisible());
    const QString made = dir.filePath("made.db");
    maker.AddVideo(FixtureDir() + "/scenes/plain.ogv");
    maker.SetDatabase(made);
    dialogs.yesNoAnswers = {true};  // "open it now?"
    maker.StartMaking();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->session->DatabasePath() == made; }, 240000));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(app->mainWindow->windowTitle(), "Orvanta - " + made);
    EXPECT_TRUE(app->scenePage->Loaded()) << dialogs.messages.join('|').toStdString();
    ASSERT_NE(app->session->Active(), nullptr);
    EXPECT_GT(QFile(app->session->Active()->clipFile).size(), 0);
    EXPECT_EQ(app->description->Value(EditorRow::Scene), "shot");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

TEST_F(Windows, ACommandLineDatabaseOpensAsFileOpenWould) {
    ASSERT_TRUE(app->scenesList->OpenFile(db));
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(app->session->IsOpen());
    EXPECT_EQ(Shown().CurrentRow(), 1);
    EXPECT_EQ(ActiveId(), Shown().Cell(ListColumn::Id, 1));
    EXPECT_EQ(app->mainWindow->windowTitle(), "Orvanta - " + db);
}

// A termination signal ends the session: unsaved edits must not hold it up with a question.
TEST_F(Windows, ClosingForATerminationSignalAsksNothing) {
    ASSERT_TRUE(app->scenesList->OpenFile(db));
    ASSERT_TRUE(Settle());
    app->description->SetValue(EditorRow::Title, "typed, not saved");
    app->mainWindow->CloseWithoutAsking();
    EXPECT_TRUE(dialogs.unsavedQuestions.isEmpty())
        << dialogs.unsavedQuestions.join('|').toStdString();
    EXPECT_FALSE(app->mainWindow->isVisible());
}

TEST_F(Windows, AMapPageThatCannotBeWrittenIsReportedAndTheSceneStillPlays) {
    ASSERT_TRUE(app->scenesList->OpenFile(db));
    ASSERT_TRUE(Settle());
    QFile::remove(app->state.MapPageFile);
    QDir().mkpath(app->state.MapPageFile);  // a folder where the page file should go
    dialogs.messages.clear();
    const LogCapture log;
    QTest::mouseClick(app->scenesList->nextButton, Qt::LeftButton);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Shown().CurrentRow(), 2);
    EXPECT_EQ(ActiveId(), CurrentId());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(
        dialogs.messages[0].startsWith("Can't write map page file " + app->state.MapPageFile))
        << dialogs.messages[0].toStdString();
    // The rest of the activation went on: the new scene's clip plays on the real pipeline.
    EXPECT_TRUE(app->scenePage->Loaded());
    EXPECT_FALSE(app->scenePage->Paused());
    EXPECT_EQ(app->description->Value(EditorRow::Id), "2");
    EXPECT_TRUE(log.Has("orvanta.map", "Is a directory")) << log.Text();
    QDir().rmdir(app->state.MapPageFile);
}

TEST_F(Windows, AFailureThatReachesTheEventLoopIsShownWithARealText) {
    // A handler that throws something without a text of its own: the last resort still tells
    // the user something and logs where it came from.
    const LogCapture log;
    QTimer::singleShot(0, app->mainWindow.get(), [] { throw 42; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.messages.size() == 1; }, 30000));
    EXPECT_FALSE(dialogs.messages[0].trimmed().isEmpty());
    EXPECT_TRUE(log.Has("orvanta.app", "uncaught failure")) << log.Text();
}

TEST(VisualStyle, RubyGraphiteAppliesAndAMissingStyleIsReported) {
    const QString before = g_app->styleSheet();
    const QString missing = ApplyVisualStyle(*g_app, "NO_SUCH_STYLE");
    EXPECT_TRUE(missing.contains("NO_SUCH_STYLE")) << missing.toStdString();
    EXPECT_EQ(g_app->styleSheet(), before) << "the look stays as it was";
    EXPECT_TRUE(ApplyVisualStyle(*g_app, "RUBYGRAPHITE").isEmpty());
    EXPECT_TRUE(g_app->styleSheet().contains("#9b1b30")) << "the ruby accent";
    g_app->setStyleSheet(before);
}

TEST_F(Windows, TheMapChoosesScenesAndPlacesTheActiveOne) {
    ASSERT_TRUE(app->scenesList->OpenFile(db));
    ASSERT_TRUE(Settle());
    // A marker click activates its scene as a click in the list does: the description follows.
    emit app->sceneMap->sceneChosen(app->session->List()->Key(3));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Shown().CurrentRow(), 4);
    EXPECT_EQ(ActiveId(), Shown().Cell(ListColumn::Id, 4));
    EXPECT_EQ(app->description->ActiveId(), Shown().Cell(ListColumn::Id, 4));

    emit app->sceneMap->locationChosen(47.3769, -8.54170001);
    // Scene 4's location is a place name: it stays; only the coordinates are set.
    EXPECT_EQ(app->description->Value(EditorRow::Location), Shown().Cell(ListColumn::Location, 4));
    EXPECT_EQ(app->description->Value(EditorRow::Latitude), "47.3769");
    EXPECT_EQ(app->description->Value(EditorRow::Longitude), "-8.5417");
    EXPECT_TRUE(app->description->isVisible());
    // Nothing is written until the user saves.
    EXPECT_NE(Shown().Cell(ListColumn::Latitude, 4), "47.3769");
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // The place is an unsaved edit: closing asks about it.
    dialogs.unsavedAnswers = {Dialogs::SaveAnswer::Discard};
    EXPECT_TRUE(app->mainWindow->close());
    EXPECT_EQ(dialogs.unsavedQuestions,
              QStringList{"Save changes to scene " + Shown().Cell(ListColumn::Id, 4) + "?"});
}
