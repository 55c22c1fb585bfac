// The whole program's windows as main builds them, on a copy of the sample database: the Edit
// menu's undo and redo of Save and Delete, and the question about unsaved edits on closing.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <string>

#include "AppFixture.h"
#include "app/Composition.h"
#include "app/MainWindow.h"
#include "app/OrvantaApplication.h"
#include "map/WebEngineSetup.h"
#include "scenes/SceneDescriptionWindow.h"
#include "scenes/ScenesListWindow.h"
#include "session/SceneSession.h"
#include "ui/ScriptedDialogs.h"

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

    app->scenesList->GoToShownRow(2);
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
    app->description->SetValue(EditorRow::Title, "saved title");
    app->description->SaveChanges();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Offered(), QStringList({"Undo Save of scene 1", "Redo (disabled)"}));
    app->mainWindow->undoAction->trigger();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Query(db, "select title from scenes where id = 1"), title);
    EXPECT_EQ(app->description->Value(EditorRow::Title), QString::fromUtf8(title));
    EXPECT_EQ(Offered(), QStringList({"Undo (disabled)", "Redo Save of scene 1"}));
    // A new save is a new branch: nothing is left to redo.
    app->description->SetValue(EditorRow::Title, "another title");
    app->description->SaveChanges();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Offered(), QStringList({"Undo Save of scene 1", "Redo (disabled)"}));
}

TEST_F(EditMenu, ClosingWithUnsavedEditsAsks) {
    ASSERT_TRUE(app->scenesList->OpenFile(db));
    ASSERT_TRUE(Settle());
    app->description->SetValue(EditorRow::Title, "typed before closing");
    dialogs.unsavedAnswers = {Answer::Cancel, Answer::Cancel};
    EXPECT_FALSE(app->mainWindow->close());
    EXPECT_TRUE(app->mainWindow->isVisible());
    app->mainWindow->exitAction->trigger();  // File > Exit asks as well
    EXPECT_EQ(app->description->Value(EditorRow::Title), "typed before closing");
    EXPECT_EQ(app->description->windowTitle(), "Scene description *");

    // Save: the window closes once the save has ended, without asking again.
    dialogs.unsavedAnswers = {Answer::Save};
    app->mainWindow->close();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app->mainWindow->isVisible(); }, 30000));
    EXPECT_EQ(Query(db, "select title from scenes where id = 1"), "typed before closing");
    EXPECT_EQ(dialogs.unsavedQuestions, QStringList(3, "Save changes to scene 1?"));
}

// Every way of leaving the program with an unsaved edit asks once and does what the answer says:
// Save writes, then the program ends; Discard writes nothing and ends; Cancel stays.
TEST_F(EditMenu, QuittingWithAnUnsavedEditAsksOnce) {
    struct Way {
        const char* name;
        std::function<void(MainWindow&)> leave;
        bool closeBox;  // the window's own close (File > Exit ends the program without it)
    };
    const Way ways[] = {
        {"the close box", [](MainWindow& m) { m.close(); }, true},
        {"File > Exit (Ctrl+Q)", [](MainWindow& m) { m.exitAction->trigger(); }, false},
    };
    const Answer answers[] = {Answer::Cancel, Answer::Discard, Answer::Save};
    int copies = 0;
    for (const Way& way : ways) {
        for (const Answer answer : answers) {
            SCOPED_TRACE(std::string(way.name) + " answered " +
                         std::to_string(static_cast<int>(answer)));
            const QString path = Copy(QString("quit%1.db").arg(copies++));
            app->mainWindow->show();
            ASSERT_TRUE(app->scenesList->OpenFile(path));
            ASSERT_TRUE(Settle());
            const QByteArray before = Query(path, "select title from scenes where id = 1");
            QSignalSpy closing(app->mainWindow.get(), &MainWindow::closing);
            dialogs.unsavedQuestions.clear();
            app->description->SetValue(EditorRow::Title, "typed, then quit");
            dialogs.unsavedAnswers = {answer};
            way.leave(*app->mainWindow);
            ASSERT_TRUE(Settle());
            QApplication::processEvents();
            EXPECT_EQ(dialogs.unsavedQuestions, QStringList{"Save changes to scene 1?"});
            EXPECT_EQ(Query(path, "select title from scenes where id = 1"),
                      answer == Answer::Save ? QByteArray("typed, then quit") : before);
            EXPECT_EQ(app->description->HasUnsavedEdits(), answer == Answer::Cancel);
            if (way.closeBox) {
                EXPECT_EQ(app->mainWindow->isVisible(), answer == Answer::Cancel);
                EXPECT_EQ(closing.count(), answer == Answer::Cancel ? 0 : 1);
            } else if (answer == Answer::Cancel) {
                EXPECT_TRUE(app->mainWindow->isVisible());
            }
            // Nothing is left to ask about: leaving again asks nothing.
            if (answer != Answer::Cancel) {
                app->mainWindow->exitAction->trigger();
                EXPECT_EQ(dialogs.unsavedQuestions.size(), 1);
            } else {
                dialogs.unsavedAnswers = {Answer::Discard};
                ASSERT_EQ(app->session->LeaveActiveScene({}), Leaving::Free);
            }
            EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
        }
    }
}

namespace {

// The one active scene as every window shows it: the session's, the list's current row, the
// description's, and (once its clip is out) the one the pages play. Written once, checked after
// every step.
void ExpectOneActiveScene(const Composition& app, const char* step) {
    SCOPED_TRACE(step);
    const SceneKey& wanted = app.session->Wanted();
    ASSERT_FALSE(wanted.id.isEmpty());
    const QModelIndex current = app.scenesList->sceneTable->currentIndex();
    ASSERT_TRUE(current.isValid());
    const int row = app.scenesList->Shown().ListRow(current.row());
    ASSERT_GE(row, 0);
    const SceneKey listed = app.session->List()->Key(static_cast<size_t>(row));
    EXPECT_EQ(listed.id, wanted.id);
    EXPECT_EQ(listed.rowid, wanted.rowid);
    EXPECT_EQ(app.scenesList->CurrentKey().id, wanted.id);
    EXPECT_EQ(app.description->ActiveId(), wanted.id);
    EXPECT_EQ(app.description->ActiveKey().rowid, wanted.rowid);
    EXPECT_EQ(app.description->Value(EditorRow::Id), wanted.id);
    EXPECT_EQ(app.description->Value(EditorRow::Title),
              app.session->List()->Text(SceneField::Title, static_cast<size_t>(row)));
    EXPECT_EQ(app.session->Edits().Key().id, wanted.id);
    ASSERT_NE(app.session->Active(), nullptr);
    EXPECT_EQ(app.session->Active()->key.id, wanted.id);
}

}  // namespace

TEST_F(EditMenu, TheWindowsNeverDisagreeOnTheActiveScene) {
    ASSERT_TRUE(app->scenesList->OpenFile(db));
    ASSERT_TRUE(Settle());
    ExpectOneActiveScene(*app, "opened");
    app->scenesList->GoToShownRow(2);
    ASSERT_TRUE(Settle());
    ExpectOneActiveScene(*app, "a row clicked");

    app->scenesList->SortByColumn(ListColumn::Title);  // a sort in the list itself
    ASSERT_TRUE(Settle());
    ExpectOneActiveScene(*app, "a header sort");
    app->scenesList->SortByColumn(ListColumn::Scene);  // a database order
    ASSERT_TRUE(Settle());
    ExpectOneActiveScene(*app, "a header sort by a database order");

    app->description->SetValue(EditorRow::Scene, "zzz moves to the end");
    app->description->SaveChanges();
    ASSERT_TRUE(Settle());
    ExpectOneActiveScene(*app, "saved (its row moved)");

    dialogs.yesNoAnswers = {true};
    app->description->DeleteScene();
    ASSERT_TRUE(Settle());
    ExpectOneActiveScene(*app, "deleted");

    app->mainWindow->undoAction->trigger();
    ASSERT_TRUE(Settle());
    ExpectOneActiveScene(*app, "the delete undone");
    app->mainWindow->undoAction->trigger();
    ASSERT_TRUE(Settle());
    ExpectOneActiveScene(*app, "the save undone");
    app->mainWindow->redoAction->trigger();
    ASSERT_TRUE(Settle());
    ExpectOneActiveScene(*app, "the save redone");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}
