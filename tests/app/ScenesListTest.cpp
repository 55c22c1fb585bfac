// The scenes list and scene description windows on a real sample database: listing, sorting,
// navigation, activation, Save and Delete, and the failures that must lose nothing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "platform/ScriptedDialogs.h"
#include "state/AppState.h"
#include "store/SceneDescriptionWindow.h"
#include "store/ScenesListWindow.h"

using namespace orvanta;

namespace {

int g_argc = 1;
char g_arg0[] = "app_sceneslist_tests";
char* g_argv[] = {g_arg0, nullptr};
QApplication* g_app = new QApplication(g_argc, g_argv);

QString FixtureDb() {
    return QString::fromLocal8Bit(qgetenv("ORVANTA_FIXTURE_DIR")) + "/sample.db";
}

// Runs one SQL text on a database file (test setup and independent read-back).
void Exec(const QString& db, const std::string& sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.toUtf8().constData(), &h), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &err);
    const std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(h);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

QByteArray QueryBytes(const QString& db, const std::string& sql) {
    sqlite3* h = nullptr;
    sqlite3_open(db.toUtf8().constData(), &h);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr);
    QByteArray out;
    if (sqlite3_step(st) == SQLITE_ROW) {
        out = QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                         sqlite3_column_bytes(st, 0));
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

class ScenesList : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = dir.filePath("scenes.db");
        ASSERT_TRUE(QFile::copy(FixtureDb(), db));
        state.SceneVideoFile = dir.filePath("7.ogv");
        list = std::make_unique<ScenesListWindow>(state, dialogs, grid);
        editor = std::make_unique<SceneDescriptionWindow>(state, dialogs, *list);
        SceneListHooks hooks;
        hooks.Stop = [this] { calls.push_back("Stop"); };
        hooks.FillDescription = [this] {
            calls.push_back("Fill");
            editor->FillFromCurrentRow();
        };
        hooks.ClearDescription = [this] {
            calls.push_back("Clear");
            editor->Clear();
        };
        hooks.RebuildMap = [this] {
            calls.push_back("Map");
            clipAtMap = QFile::exists(state.SceneVideoFile);
        };
        hooks.Play = [this] { calls.push_back("Play:" + Cell(SceneColumn::Id).toStdString()); };
        hooks.DatabaseOpened = [this](const QString& path) { opened << path; };
        list->SetHooks(std::move(hooks));
    }

    QString Cell(int column, int row = -1) const {
        return grid.Cell(column, row < 0 ? grid.CurrentRow() : row);
    }
    std::vector<std::string> Activations() const {
        std::vector<std::string> plays;
        for (const auto& c : calls) {
            if (c.rfind("Play:", 0) == 0) plays.push_back(c.substr(5));
        }
        return plays;
    }
    QStringList Column(int column) const {
        QStringList values;
        for (int r = 1; r < grid.RowCount(); ++r) values << grid.Cell(column, r);
        return values;
    }

    QTemporaryDir dir;
    QString db;
    AppState state;
    ScriptedDialogs dialogs;
    SceneGrid grid;
    std::unique_ptr<ScenesListWindow> list;
    std::unique_ptr<SceneDescriptionWindow> editor;
    std::vector<std::string> calls;
    QStringList opened;
    bool clipAtMap = false;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(ScenesList, OpenListsEveryRowAndActivatesRowOneInOrder) {
    ASSERT_TRUE(list->OpenFile(db));
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(state.DatabaseOpen);
    EXPECT_EQ(state.DatabasePath, db);
    EXPECT_EQ(opened, QStringList{db});
    ASSERT_EQ(grid.RowCount(), 9);
    EXPECT_EQ(Column(SceneColumn::N), QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
    // Coordinates as numbers, as texts, and as texts with a decimal comma all read with a point.
    EXPECT_EQ(grid.Cell(SceneColumn::Latitude, 1), "52.520008");
    EXPECT_EQ(grid.Cell(SceneColumn::Latitude, 3), "-33.8688");
    EXPECT_EQ(grid.Cell(SceneColumn::Longitude, 3), "151.2093");
    EXPECT_EQ(grid.Cell(SceneColumn::Latitude, 6), "");
    EXPECT_EQ(calls, (Calls{"Stop", "Fill", "Map", "Play:1"}));
    EXPECT_TRUE(clipAtMap) << "the clip is written before the map is rebuilt";
    EXPECT_EQ(QFile(state.SceneVideoFile).size(),
              QueryBytes(db, "select video from scenes where id=1").size());
    EXPECT_EQ(editor->Value(1), "1");
    EXPECT_EQ(editor->Value(6), grid.Cell(SceneColumn::Title, 1));
    EXPECT_EQ(editor->descriptionEdit->toPlainText(),
              QString(grid.Cell(SceneColumn::Description, 1)).replace("\r\n", "\n"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ScenesList, NavigationActivatesOnlyWhenTheRowMoves) {
    list->GoToNextRow();  // before any database: nothing
    list->sortByScene->trigger();
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(list->sortByScene->isChecked());
    list->sortById->trigger();

    ASSERT_TRUE(list->OpenFile(db));
    calls.clear();
    list->GoToFirstRow();     // First on row 1
    list->GoToPreviousRow();  // Previous on row 1
    EXPECT_TRUE(Activations().empty());
    list->GoToNextRow();
    EXPECT_EQ(Activations(), Calls{"2"});
    list->GoToLastRow();
    list->GoToNextRow();  // Next on the last row
    EXPECT_EQ(Activations(), (Calls{"2", "8"}));
    list->GoToPreviousRow();
    EXPECT_EQ(Activations(), (Calls{"2", "8", "7"}));
    // The scene without a clip gives an empty clip file.
    EXPECT_EQ(Cell(SceneColumn::Id), "7");
    EXPECT_EQ(QFile(state.SceneVideoFile).size(), 0);
    // A click on another cell of the active row shows its text and activates nothing.
    const QModelIndex title =
        list->sceneTable->model()->index(grid.CurrentRow() - 1, SceneColumn::Title);
    list->sceneTable->setCurrentIndex(title);
    EXPECT_EQ(Activations().size(), 3u);
    EXPECT_EQ(list->statusBar->findChild<QLabel*>()->text(), Cell(SceneColumn::Title));
}

TEST_F(ScenesList, EverySortItemRereadsInItsOrderAndActivatesRowOneOnce) {
    struct Case {
        QAction* ScenesListWindow::*item;
        std::vector<int> columns;
    };
    const Case cases[] = {
        {&ScenesListWindow::sortByScene, {SceneColumn::Scene}},
        {&ScenesListWindow::sortByPriority, {SceneColumn::Priority}},
        {&ScenesListWindow::sortByDateTime, {SceneColumn::Date, SceneColumn::Time}},
        {&ScenesListWindow::sortByTime, {SceneColumn::Time}},
        {&ScenesListWindow::sortByLocation, {SceneColumn::Location}},
        {&ScenesListWindow::sortByPersons, {SceneColumn::Persons}},
        {&ScenesListWindow::sortByFilePosition, {SceneColumn::File, SceneColumn::Position}},
        {&ScenesListWindow::sortByDuration, {SceneColumn::Duration}},
        {&ScenesListWindow::sortById, {}},
    };
    ASSERT_TRUE(list->OpenFile(db));
    for (const Case& c : cases) {
        list->GoToLastRow();
        calls.clear();
        (list.get()->*c.item)->trigger();
        EXPECT_EQ(list->sortItems->checkedAction(), list.get()->*c.item);
        EXPECT_EQ(Activations().size(), 1u) << (list.get()->*c.item)->text().toStdString();
        EXPECT_EQ(grid.CurrentRow(), 1);
        EXPECT_EQ(Column(SceneColumn::N).first(), "1");
        for (int r = 2; r < grid.RowCount(); ++r) {
            QStringList a, b;
            for (int col : c.columns) a << grid.Cell(col, r - 1), b << grid.Cell(col, r);
            if (c.columns.empty()) {
                EXPECT_LT(grid.Cell(SceneColumn::Id, r - 1).toInt(),
                          grid.Cell(SceneColumn::Id, r).toInt());
            } else {
                EXPECT_LE(a.join('\x1f').toUtf8(), b.join('\x1f').toUtf8())
                    << (list.get()->*c.item)->text().toStdString() << " row " << r;
            }
        }
    }
}

TEST_F(ScenesList, SaveStoresTextsUnchangedAndFollowsTheSavedScene) {
    list->sortByScene->trigger();
    ASSERT_TRUE(list->OpenFile(db));
    list->GoToNextRow();
    const QString id = editor->ActiveId();
    const QString description = "It's a \"quoted\" line\nC:\\path\\with\\backslashes\nthird line";
    editor->descriptionEdit->setPlainText(description);
    editor->SetValue(2, "zzz last in order");  // the Scene field is the sort key
    editor->SetValue(1, "9999");               // the Id row is for display only
    editor->show();
    calls.clear();
    editor->SaveChanges();

    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(grid.CurrentRow(), grid.RowCount() - 1) << "the row follows the saved scene";
    EXPECT_EQ(Cell(SceneColumn::Id), id);
    EXPECT_TRUE(Activations().empty()) << "what plays goes on playing";
    EXPECT_EQ(editor->ActiveId(), id);
    EXPECT_EQ(QString::fromUtf8(
                  QueryBytes(db, "select description from scenes where id=" + id.toStdString())),
              QString(description).replace("\n", "\r\n"));
    EXPECT_EQ(QueryBytes(db, "select count(*) from scenes where id=9999"), QByteArray("0"));

    // Activated again, the editor shows exactly what was typed.
    list->GoToFirstRow();
    list->GoToLastRow();
    EXPECT_EQ(editor->descriptionEdit->toPlainText(), description);
    EXPECT_EQ(editor->Value(2), "zzz last in order");
}

TEST_F(ScenesList, DeleteActivatesTheSceneThatTakesItsPlace) {
    ASSERT_TRUE(list->OpenFile(db));
    list->SetRow(3);
    calls.clear();
    dialogs.yesNoAnswers = {false};
    editor->show();
    editor->DeleteScene();
    EXPECT_EQ(dialogs.questions, QStringList{"Delete record?"});
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(grid.RowCount(), 9);

    dialogs.yesNoAnswers = {true};
    editor->DeleteScene();
    EXPECT_EQ(grid.RowCount(), 8);
    EXPECT_EQ(grid.CurrentRow(), 3);
    EXPECT_EQ(Activations(), Calls{"4"}) << "the scene that followed, activated once";

    list->GoToLastRow();
    calls.clear();
    dialogs.yesNoAnswers = {true};
    editor->DeleteScene();
    EXPECT_EQ(grid.RowCount(), 7);
    EXPECT_EQ(grid.CurrentRow(), 6);
    EXPECT_EQ(Activations(), Calls{"7"}) << "the new last scene, activated once";
}

TEST_F(ScenesList, AFailedSaveShowsTheDatabaseMessageAndKeepsEverything) {
    ASSERT_TRUE(list->OpenFile(db));
    Exec(db,
         "create trigger frozen before update on scenes begin select raise(abort, 'scenes are "
         "frozen'); end;");
    editor->show();
    editor->SetValue(6, "changed");
    calls.clear();
    editor->SaveChanges();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("scenes are frozen"))
        << dialogs.messages[0].toStdString();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(calls.empty());
    // The transaction was ended: a later change on the same connection still lands.
    Exec(db, "drop trigger frozen");
    editor->SaveChanges();
    EXPECT_EQ(QString::fromUtf8(QueryBytes(db, "select title from scenes where id=1")), "changed");
}

TEST_F(ScenesList, AFileThatFailsToOpenLeavesTheOpenDatabaseInUse) {
    ASSERT_TRUE(list->OpenFile(db));
    const QString notSqlite = dir.filePath("notes.txt");
    QFile f(notSqlite);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    const QString foreign = dir.filePath("foreign.db");
    Exec(foreign, "create table other (a)");
    const QString missing = dir.filePath("missing.db");

    // The user gets the short message; the log gets the file and SQLite's own words.
    struct Case {
        QString path;
        QString message;
        QString logged;
    };
    const Case cases[] = {{missing, "Can't open file", "unable to open database file"},
                          {notSqlite, "Can't open file", "file is not a database"},
                          {foreign, "The file holds no readable scene table", "no such table"}};
    for (const Case& c : cases) {
        dialogs.messages.clear();
        calls.clear();
        dialogs.openAnswers = {c.path};
        const LogCapture log;
        list->ChooseAndOpen();
        ASSERT_EQ(dialogs.messages.size(), 1) << c.path.toStdString();
        EXPECT_TRUE(dialogs.messages[0].startsWith(c.message)) << dialogs.messages[0].toStdString();
        EXPECT_TRUE(log.Has("orvanta.store", c.path) && log.Has("orvanta.store", c.logged))
            << log.Text();
        EXPECT_EQ(state.DatabasePath, db);
        EXPECT_EQ(grid.RowCount(), 9);
        EXPECT_TRUE(calls.empty());
    }
    EXPECT_FALSE(QFile::exists(missing)) << "opening never creates a file";
    // The database that was open still takes the edits.
    editor->SetValue(6, "still here");
    editor->SaveChanges();
    EXPECT_EQ(QString::fromUtf8(QueryBytes(db, "select title from scenes where id=1")),
              "still here");
}

TEST_F(ScenesList, ADatabaseWithoutScenesShowsAnEmptyListAndActivatesNothing) {
    ASSERT_TRUE(list->OpenFile(db));
    const QString empty = dir.filePath("empty.db");
    ASSERT_TRUE(QFile::copy(db, empty));
    Exec(empty, "delete from scenes");
    calls.clear();
    ASSERT_TRUE(list->OpenFile(empty));
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(list->sceneTable->model()->rowCount(), 0);
    EXPECT_EQ(calls, (Calls{"Stop", "Clear"}));
    EXPECT_TRUE(editor->ActiveId().isEmpty());
    list->GoToLastRow();
    list->GoToNextRow();
    EXPECT_TRUE(Activations().empty());
}
