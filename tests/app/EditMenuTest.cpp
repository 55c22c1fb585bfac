// The whole program's windows as main builds them, on a copy of the sample database: the Edit
// menu's undo and redo of Save and Delete, and the question about unsaved edits on closing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "AppFixture.h"
#include "app/Composition.h"
#include "app/MainWindow.h"
#include "app/OrvantaApplication.h"
#include "map/WebEngineSetup.h"
#include "platform/ScriptedDialogs.h"
#include "scenes/SceneDescriptionWindow.h"
#include "scenes/ScenesListWindow.h"
#include "session/SceneSession.h"

using namespace orvanta;
using namespace orvanta::test;
using Answer = Dialogs::SaveAnswer;

namespace {

OrvantaApplication* g_app = MakeProgramApplication("app_editmenu_tests");

// Scene 3 with its rowid, every column's storage class and bytes, its clip included.
QByteArray SceneThree(const QString& db) {
    return Query(db,
                 "select rowid || quote(id) || quote(scene) || quote(priority) || quote(date) "
                 "|| quote(time) || quote(title) || quote(location) || quote(latitude) || "
                 "quote(longitude) || quote(persons) || quote(description) || quote(file) || "
                 "quote(position) || quote(duration) || quote(video) from scenes where id = 3");
}

class EditMenu : public ProgramFixture {
  protected:
    void TearDown() override {
        if (app && app->description->HasUnsavedEdits()) dialogs.unsavedAnswers = {Answer::Discard};
        ProgramFixture::TearDown();
    }
    QString Copy(const QString& name) { return CopySampleDatabase(dir, name); }
    // What the Edit menu offers: each item's text, and whether it is enabled.
    QStringList Offered() const {
        QStringList items;
        for (QAction* a : {app->mainWindow->undoAction, app->mainWindow->redoAction})
            items << a->text() + (a->isEnabled() ? "" : " (disabled)");
        return items;
    }
};

}  // namespace

TEST_F(EditMenu, UndoAndRedoOfADeleteThroughTheMenu) {
    QStringList menus;
    for (QAction* menu : app->mainWindow->menuBar()->actions()) menus << menu->text().remove('&');
    EXPECT_EQ(menus, QStringList({"File", "Edit", "View", "Window", "Help"}));
    EXPECT_EQ(Offered(), QStringList({"Undo (disabled)", "Redo (disabled)"}));
    ASSERT_TRUE(app->scenesList->OpenFile(db));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Offered(), QStringList({"Undo (disabled)", "Redo (disabled)"}));

    app->scenesList->SetRow(3);
    ASSERT_TRUE(Settle());
    const QByteArray before = SceneThree(db);
    ASSERT_GT(Query(db, "select length(video) from scenes where id = 3").toInt(), 0);
    dialogs.yesNoAnswers = {true};
    app->description->DeleteScene();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(SceneThree(db).isEmpty());
    EXPECT_EQ(Offered(), QStringList({"Undo Delete of scene 3", "Redo (disabled)"}));

    // Ctrl+Z in the scenes list window.
    app->scenesList->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->scenesList.get(), 30000));
    QTest::keyClick(app->scenesList->sceneTable, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(app->session->StepRunning()) << "Ctrl+Z started the undo";
    EXPECT_EQ(Offered(), QStringList({"Undo (disabled)", "Redo (disabled)"}))
        << "nothing is offered while the step runs";
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(SceneThree(db) == before) << "the row, its rowid and its clip byte for byte";
    EXPECT_EQ(app->description->ActiveId(), "3");
    EXPECT_EQ(CurrentId(), "3");
    EXPECT_EQ(ActiveId(), CurrentId());
    ASSERT_NE(app->session->Active(), nullptr);
    EXPECT_EQ(QFile(app->session->Active()->clipFile).size(),
              Query(db, "select length(video) from scenes where id = 3").toInt())
        << "the restored scene is activated with its clip";
    EXPECT_EQ(Offered(), QStringList({"Undo (disabled)", "Redo Delete of scene 3"}));

    app->mainWindow->redoAction->trigger();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(SceneThree(db).isEmpty());
    EXPECT_EQ(CurrentId(), "4");
    EXPECT_EQ(Offered(), QStringList({"Undo Delete of scene 3", "Redo (disabled)"}));
    app->mainWindow->undoAction->trigger();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(SceneThree(db) == before);

    // Another database begins a history of its own.
    ASSERT_TRUE(app->scenesList->OpenFile(Copy("other.db")));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Offered(), QStringList({"Undo (disabled)", "Redo (disabled)"}));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

TEST_F(EditMenu, UndoOfASaveFollowsTheMenu) {
    ASSERT_TRUE(app->scenesList->OpenFile(db));
    ASSERT_TRUE(Settle());
    const QByteArray title = Query(db, "select title from scenes where id = 1");
    app->description->SetValue(SceneColumn::Title, "saved title");
    app->description->SaveChanges();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Offered(), QStringList({"Undo Save of scene 1", "Redo (disabled)"}));
    app->mainWindow->undoAction->trigger();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Query(db, "select title from scenes where id = 1"), title);
    EXPECT_EQ(app->description->Value(SceneColumn::Title), QString::fromUtf8(title));
    EXPECT_EQ(Offered(), QStringList({"Undo (disabled)", "Redo Save of scene 1"}));
    // A new save is a new branch: nothing is left to redo.
    app->description->SetValue(SceneColumn::Title, "another title");
    app->description->SaveChanges();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Offered(), QStringList({"Undo Save of scene 1", "Redo (disabled)"}));
}

TEST_F(EditMenu, ClosingWithUnsavedEditsAsks) {
    ASSERT_TRUE(app->scenesList->OpenFile(db));
    ASSERT_TRUE(Settle());
    app->description->SetValue(SceneColumn::Title, "typed before closing");
    dialogs.unsavedAnswers = {Answer::Cancel, Answer::Cancel};
    EXPECT_FALSE(app->mainWindow->close());
    EXPECT_TRUE(app->mainWindow->isVisible());
    app->mainWindow->exitAction->trigger();  // File > Exit asks as well
    EXPECT_EQ(app->description->Value(SceneColumn::Title), "typed before closing");
    EXPECT_EQ(app->description->windowTitle(), "Scene description *");

    dialogs.unsavedAnswers = {Answer::Save};
    EXPECT_TRUE(app->mainWindow->close());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Query(db, "select title from scenes where id = 1"), "typed before closing");
    EXPECT_EQ(dialogs.unsavedQuestions, QStringList(3, "Save changes to scene 1?"));
}
