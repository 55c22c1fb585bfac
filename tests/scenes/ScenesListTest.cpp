// The scenes list and scene description windows on a real sample database: listing, sorting,
// navigation, activation, Save and Delete, and the failures that must lose nothing.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "scenes/SceneDescriptionWindow.h"
#include "scenes/ScenesFixture.h"
#include "scenes/ScenesListWindow.h"
#include "session/SceneSession.h"
#include "ui/ScriptedDialogs.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

QApplication* g_app = MakeApplication<QApplication>("scenes_list_tests");

class ScenesList : public ScenesWindowsFixture {
  protected:
    void SetUp() override {
        MakeWindows();
        QObject::connect(session.get(), &SceneSession::databaseOpened, session.get(),
                         [this](const QString& path) { opened << path; });
    }

    QString Cell(ListColumn column, int row = -1) const {
        return Shown().Cell(column, row < 0 ? Shown().CurrentRow() : row);
    }
    // The clip file the session writes the active scene's clip to.
    QString ClipFile() const { return places.clipFile; }
    std::vector<std::string> Activations() const {
        std::vector<std::string> plays;
        for (const auto& c : calls) {
            if (c.rfind("Play:", 0) == 0) plays.push_back(c.substr(5));
        }
        return plays;
    }
    QStringList Column(ListColumn column) const {
        QStringList values;
        for (int r = 1; r <= Shown().Rows(); ++r) values << Shown().Cell(column, r);
        return values;
    }

    QStringList opened;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(ScenesList, OpenListsEveryRowAndActivatesRowOneInOrder) {
    ASSERT_TRUE(list->OpenFile(db));
    EXPECT_TRUE(list->isVisible());
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(session->IsOpen());
    EXPECT_EQ(session->DatabasePath(), db);
    EXPECT_EQ(opened, QStringList{db});
    ASSERT_EQ(Shown().Rows(), 8);
    EXPECT_EQ(Column(ListColumn::N), QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
    // Coordinates as numbers, as texts, and as texts with a decimal comma all read with a point.
    EXPECT_EQ(Shown().Cell(ListColumn::Latitude, 1), "52.520008");
    EXPECT_EQ(Shown().Cell(ListColumn::Latitude, 3), "-33.8688");
    EXPECT_EQ(Shown().Cell(ListColumn::Longitude, 3), "151.2093");
    EXPECT_EQ(Shown().Cell(ListColumn::Latitude, 6), "");
    // The pages forget the previous scene (at the activation, the description already filled)
    // before anything of the new one is loaded (once its clip is out).
    EXPECT_EQ(calls, (Calls{"Activation:1", "Play:1"}));
    ASSERT_NE(session->Active(), nullptr);
    EXPECT_TRUE(session->Active()->hasClip);
    EXPECT_EQ(session->Active()->clipFile, ClipFile());
    const qint64 clip = Query(db, "select video from scenes where id=1").size();
    EXPECT_EQ(clipAtPlay, clip) << "the clip is written before the pages are told to load it";
    EXPECT_EQ(QFile(ClipFile()).size(), clip);
    EXPECT_EQ(editor->Value(EditorRow::Id), "1");
    EXPECT_EQ(editor->Value(EditorRow::Title), Shown().Cell(ListColumn::Title, 1));
    EXPECT_EQ(editor->descriptionEdit->toPlainText(),
              QString(Shown().Cell(ListColumn::Description, 1)).replace("\r\n", "\n"));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ScenesList, NavigationActivatesOnlyWhenTheRowMoves) {
    list->GoToNextRow();  // before any database: nothing
    list->sortByScene->trigger();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(list->sortByScene->isChecked());
    list->sortById->trigger();

    ASSERT_TRUE(list->OpenFile(db));
    ASSERT_TRUE(Settle());
    calls.clear();
    list->GoToFirstRow();     // First on row 1
    list->GoToPreviousRow();  // Previous on row 1
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Activations().empty());
    list->GoToNextRow();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Activations(), Calls{"2"});
    list->GoToLastRow();
    ASSERT_TRUE(Settle());
    list->GoToNextRow();  // Next on the last row
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Activations(), (Calls{"2", "8"}));
    list->GoToPreviousRow();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Activations(), (Calls{"2", "8", "7"}));
    // The scene without a clip gives an empty clip file, and the pages hear of it.
    EXPECT_EQ(Cell(ListColumn::Id), "7");
    EXPECT_EQ(QFile(ClipFile()).size(), 0);
    ASSERT_NE(session->Active(), nullptr);
    EXPECT_FALSE(session->Active()->hasClip);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    list->GoToPreviousRow();
    ASSERT_TRUE(Settle());
    ASSERT_NE(session->Active(), nullptr);
    EXPECT_TRUE(session->Active()->hasClip);
    list->GoToNextRow();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Activations(), (Calls{"2", "8", "7", "6", "7"}));
    // A click on another cell of the active row shows its text and activates nothing.
    const QModelIndex title =
        list->sceneTable->model()->index(Shown().CurrentRow() - 1, SectionOf(ListColumn::Title));
    list->sceneTable->setCurrentIndex(title);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Activations().size(), 5u);
    EXPECT_EQ(list->statusBar->findChild<QLabel*>()->text(), Cell(ListColumn::Title));
}

// The order a list read in a database order must be in, column by column: cells that read as
// numbers (with a point or a comma) by value and before the others, the others bytewise.
static int CompareCells(const QStringList& a, const QStringList& b) {
    for (qsizetype i = 0; i < a.size(); ++i) {
        bool numberA = false;
        bool numberB = false;
        const double x = QString(a[i]).replace(',', '.').toDouble(&numberA);
        const double y = QString(b[i]).replace(',', '.').toDouble(&numberB);
        if (numberA != numberB) return numberA ? -1 : 1;
        if (numberA && x != y) return x < y ? -1 : 1;
        if (!numberA && a[i] != b[i]) return a[i].toUtf8() < b[i].toUtf8() ? -1 : 1;
    }
    return 0;
}

TEST_F(ScenesList, EverySortItemRereadsInItsOrderAndKeepsTheActiveSceneWithoutReactivating) {
    struct Case {
        QAction* ScenesListWindow::*item;
        std::vector<ListColumn> columns;
    };
    const Case cases[] = {
        {&ScenesListWindow::sortByScene, {ListColumn::Scene}},
        {&ScenesListWindow::sortByPriority, {ListColumn::Priority}},
        {&ScenesListWindow::sortByDateTime, {ListColumn::Date, ListColumn::Time}},
        {&ScenesListWindow::sortByTime, {ListColumn::Time}},
        {&ScenesListWindow::sortByLocation, {ListColumn::Location}},
        {&ScenesListWindow::sortByPersons, {ListColumn::Persons}},
        {&ScenesListWindow::sortByFilePosition, {ListColumn::File, ListColumn::Position}},
        {&ScenesListWindow::sortByDuration, {ListColumn::Duration}},
        {&ScenesListWindow::sortById, {}},
    };
    ASSERT_TRUE(list->OpenFile(db));
    ASSERT_TRUE(Settle());
    for (const Case& c : cases) {
        list->GoToLastRow();
        ASSERT_TRUE(Settle());
        const QString active = editor->ActiveId();
        calls.clear();
        (list.get()->*c.item)->trigger();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(list->sortItems->checkedAction(), list.get()->*c.item);
        // The scene that was playing stays current and goes on playing, wherever it now stands.
        EXPECT_TRUE(calls.empty()) << (list.get()->*c.item)->text().toStdString();
        EXPECT_EQ(Cell(ListColumn::Id), active);
        EXPECT_EQ(session->Wanted().id, active);
        EXPECT_EQ(Column(ListColumn::N).first(), "1");
        for (int r = 2; r <= Shown().Rows(); ++r) {
            QStringList a, b;
            for (ListColumn col : c.columns)
                a << Shown().Cell(col, r - 1), b << Shown().Cell(col, r);
            if (c.columns.empty()) {
                EXPECT_LT(Shown().Cell(ListColumn::Id, r - 1).toInt(),
                          Shown().Cell(ListColumn::Id, r).toInt());
            } else {
                EXPECT_LE(CompareCells(a, b), 0)
                    << (list.get()->*c.item)->text().toStdString() << " row " << r;
            }
        }
    }
    // A re-read is no opening: what lasts until the next opening (located sources) stays.
    EXPECT_EQ(opened, QStringList{db});
}

TEST_F(ScenesList, ASecondClickOnAHeaderReversesTheOrderAndTheMarksShowIt) {
    ASSERT_TRUE(list->OpenFile(db));
    ASSERT_TRUE(Settle());
    QHeaderView* header = list->sceneTable->horizontalHeader();
    const auto numbers = [this](ListColumn column) {
        std::vector<double> values;
        for (const QString& cell : Column(column)) values.push_back(cell.toDouble());
        return values;
    };
    const QStringList rowNumbers = {"1", "2", "3", "4", "5", "6", "7", "8"};
    struct Case {
        const char* name;
        ListColumn column;
        QAction* ScenesListWindow::*item;  // the menu's order it marks, or none
    };
    const Case cases[] = {
        {"a database order", ListColumn::Duration, &ScenesListWindow::sortByDuration},
        {"a sort in the list", ListColumn::Position, nullptr},
        {"texts in the list", ListColumn::Title, nullptr},
    };
    // The header draws Qt's "descending" as an arrow pointing up, the desktop's mark of an
    // ascending order.
    const auto arrowOf = [](bool descending) {
        return descending ? Qt::AscendingOrder : Qt::DescendingOrder;
    };
    list->GoToShownRow(4);
    ASSERT_TRUE(Settle());
    const QString active = editor->ActiveId();
    calls.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool descending : {false, true}) {
            list->SortByColumn(c.column);
            ASSERT_TRUE(Settle());
            EXPECT_EQ(header->sortIndicatorSection(), SectionOf(c.column));
            EXPECT_EQ(header->sortIndicatorOrder(), arrowOf(descending));
            EXPECT_EQ(list->sortItems->checkedAction(), c.item ? list.get()->*c.item : nullptr);
            EXPECT_EQ(Column(ListColumn::N), rowNumbers) << "numbered in the shown order";
            // The scene stays current and selected, and nothing is activated again.
            EXPECT_EQ(Cell(ListColumn::Id), active);
            EXPECT_EQ(list->SelectedKeys().size(), 1u);
            EXPECT_TRUE(calls.empty());
            if (c.column == ListColumn::Title) {
                QStringList titles = Column(c.column);
                QStringList sorted = titles;
                std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
                    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
                });
                if (descending) std::reverse(sorted.begin(), sorted.end());
                EXPECT_EQ(titles, sorted);
            } else {
                const std::vector<double> values = numbers(c.column);
                if (descending)
                    EXPECT_TRUE(std::is_sorted(values.rbegin(), values.rend()));
                else
                    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
                EXPECT_NE(values.front(), values.back());
            }
        }
    }
    // A third click goes back up; the menu's item reads the list ascending again.
    list->SortByColumn(ListColumn::Title);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(header->sortIndicatorOrder(), arrowOf(false));
    list->sortByPriority->trigger();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(header->sortIndicatorSection(), SectionOf(ListColumn::Priority));
    EXPECT_EQ(header->sortIndicatorOrder(), arrowOf(false));
    EXPECT_EQ(Column(ListColumn::Priority).first(), "1");
}

// The list's order (a sort of its own), the chosen scenes, the find text and the active scene are
// the window's, kept by key: a re-read after a save, with another writer's change in it, leaves
// them as they were and activates nothing.
TEST_F(ScenesList, TheListsOwnOrderAndSelectionSurviveARereadOfTheFile) {
    ASSERT_TRUE(list->OpenFile(db));
    ASSERT_TRUE(Settle());
    list->SortByColumn(ListColumn::Title);
    ASSERT_TRUE(Settle());
    list->filterEdit->setText("a");
    list->GoToShownRow(1);
    ASSERT_TRUE(Settle());
    // Two more rows chosen with Ctrl+clicks, as a person does: the last one clicked is current.
    const QAbstractItemModel* model = list->sceneTable->model();
    for (int row : {5, 3}) {
        const QRect cell =
            list->sceneTable->visualRect(model->index(row, SectionOf(ListColumn::Title)));
        QTest::mouseClick(list->sceneTable->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          cell.center());
        ASSERT_TRUE(Settle());
    }
    const std::vector<SceneKey> chosen = list->SelectedKeys();
    ASSERT_EQ(chosen.size(), 3u);
    const QString active = editor->ActiveId();
    EXPECT_EQ(active, Cell(ListColumn::Id, 4)) << "the row clicked last is the active scene";
    const QStringList titles = Column(ListColumn::Title);
    const QString other = chosen[2].id;
    ASSERT_NE(other, active);
    calls.clear();

    // Another program changes a chosen scene's persons; this one saves the active scene's.
    Exec(db, "update scenes set persons = 'someone else' where id = " + other.toStdString());
    editor->SetValue(EditorRow::Persons, "new persons");
    editor->SaveChanges();
    ASSERT_TRUE(Settle());

    EXPECT_EQ(Column(ListColumn::Title), titles) << "the list's own order, applied anew";
    EXPECT_EQ(list->filterEdit->text(), "a");
    const std::vector<SceneKey> after = list->SelectedKeys();
    ASSERT_EQ(after.size(), chosen.size());
    for (size_t i = 0; i < chosen.size(); ++i) {
        EXPECT_EQ(after[i].id, chosen[i].id);
        EXPECT_EQ(after[i].rowid, chosen[i].rowid);
    }
    EXPECT_EQ(Cell(ListColumn::Id), active);
    EXPECT_EQ(editor->ActiveId(), active);
    EXPECT_TRUE(calls.empty()) << "nothing activated again";
    EXPECT_EQ(list->sceneTable->horizontalHeader()->sortIndicatorSection(),
              SectionOf(ListColumn::Title));
    // The new snapshot holds the other writer's change.
    const std::optional<size_t> row = session->List()->Find(chosen[2]);
    ASSERT_TRUE(row);
    EXPECT_EQ(session->List()->Text(SceneField::Persons, *row), "someone else");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

// Through the window system, as a person's clicks come: the right button opens the sort menu
// every time and activates nothing; the left one still picks a scene.
TEST_F(ScenesList, ARightClickOpensTheSortMenuEveryTimeAndActivatesNothing) {
    ASSERT_TRUE(list->OpenFile(db));
    ASSERT_TRUE(Settle());
    list->resize(900, 400);
    QWindow* window = list->windowHandle();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    const auto pointOfRow = [&](int row) {
        const QRect cell = list->sceneTable->visualRect(
            list->sceneTable->model()->index(row - 1, SectionOf(ListColumn::Title)));
        return list->sceneTable->viewport()->mapTo(list.get(), cell.center());
    };
    calls.clear();
    for (int row : {5, 3, 7, 2, 6}) {
        QTest::mouseClick(window, Qt::RightButton, {}, pointOfRow(row));
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->sortMenu->isVisible(); }, 30000))
            << "row " << row;
        list->sortMenu->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !list->sortMenu->isVisible(); }, 30000));
    }
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(calls.empty()) << "nothing was even asked for";
    EXPECT_EQ(Shown().CurrentRow(), 1);

    QTest::mouseClick(window, Qt::LeftButton, {}, pointOfRow(4));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Activations(), Calls{Cell(ListColumn::Id, 4).toStdString()});
}

TEST_F(ScenesList, SaveStoresTextsUnchangedAndFollowsTheSavedScene) {
    list->sortByScene->trigger();
    ASSERT_TRUE(list->OpenFile(db));
    ASSERT_TRUE(Settle());
    list->GoToNextRow();
    ASSERT_TRUE(Settle());
    const QString id = editor->ActiveId();
    const QString description = "It's a \"quoted\" line\nC:\\path\\with\\backslashes\nthird line";
    // Typed over the whole memo, as the user would.
    editor->descriptionEdit->selectAll();
    editor->descriptionEdit->insertPlainText(description);
    editor->SetValue(EditorRow::Scene, "zzz last in order");  // the Scene field is the sort key
    editor->SetValue(EditorRow::Id, "9999");                  // the Id row is for display only
    editor->show();
    calls.clear();
    editor->SaveChanges();
    ASSERT_TRUE(Settle());

    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(Shown().CurrentRow(), Shown().Rows()) << "the row follows the saved scene";
    EXPECT_EQ(Cell(ListColumn::Id), id);
    EXPECT_TRUE(calls.empty()) << "what plays goes on playing";
    EXPECT_EQ(opened, QStringList{db}) << "a save is no opening";
    EXPECT_EQ(editor->ActiveId(), id);
    EXPECT_EQ(
        QString::fromUtf8(Query(db, "select description from scenes where id=" + id.toStdString())),
        QString(description).replace("\n", "\r\n"));
    EXPECT_EQ(Query(db, "select count(*) from scenes where id=9999"), QByteArray("0"));

    // Activated again, the editor shows exactly what was typed.
    list->GoToFirstRow();
    ASSERT_TRUE(Settle());
    list->GoToLastRow();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(editor->descriptionEdit->toPlainText(), description);
    EXPECT_EQ(editor->Value(EditorRow::Scene), "zzz last in order");
}

// Every field of the rows as SQLite holds them (class and bytes), ordered by rowid.
QByteArray RowsAsStored(const QString& db) {
    return Query(db,
                 "select group_concat(quote(id) || quote(scene) || quote(priority) || "
                 "quote(date) || quote(time) || quote(title) || quote(location) || "
                 "quote(latitude) || quote(longitude) || quote(persons) || "
                 "quote(description) || quote(file) || quote(position) || quote(duration), "
                 "char(10)) from (select * from scenes order by rowid)");
}

TEST_F(ScenesList, SaveWritesOnlyWhatTheUserChangedAndKeepsTheRestByteForByte) {
    // Values other tools store: a blob title, invalid UTF-8, CR, LF and U+2028 line breaks, REAL
    // coordinates.
    Exec(db,
         "update scenes set title = x'4f6e65ff', persons = cast(x'416e6e61ff' as text), "
         "description = 'a' || char(10) || 'b' || char(13) || 'c' || char(8232) || 'd', "
         "latitude = 55.75, longitude = 37.5 where id = 1");
    ASSERT_TRUE(list->OpenFile(db));
    ASSERT_TRUE(Settle());
    const QByteArray before = RowsAsStored(db);
    const std::string priority =
        Query(db, "select quote(priority) from scenes where id = 1").toStdString();
    EXPECT_FALSE(editor->valueEditor->item(0, 1)->flags() & Qt::ItemIsEditable)
        << "the id names the row and is not editable";
    editor->SetValue(EditorRow::Priority, "4");  // Priority
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(Query(db, "select priority from scenes where id = 1"), "4");
    EXPECT_EQ(Query(db, "select typeof(latitude) || typeof(title) from scenes where id = 1"),
              QByteArray("realblob"));
    // With the priority put back by hand, every byte of every row is what it was.
    Exec(db, "update scenes set priority = " + priority + " where id = 1");
    EXPECT_TRUE(RowsAsStored(db) == before);
}

TEST_F(ScenesList, SaveAndDeleteActOnTheShownRowWhereIdsRepeat) {
    // A table without a primary key where two rows share an id.
    Exec(db,
         "create table copy as select * from scenes; drop table scenes; "
         "alter table copy rename to scenes; update scenes set id = 2 where id = 3");
    ASSERT_TRUE(list->OpenFile(db));
    ASSERT_TRUE(Settle());
    list->GoToShownRow(2);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(editor->ActiveId(), "2");
    const QByteArray firstTwo = Query(db, "select title from scenes where rowid = 2");
    editor->SetValue(EditorRow::Title, "only this one");
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_EQ(Query(db, "select title from scenes where rowid = 3"), "only this one");
    EXPECT_TRUE(Query(db, "select title from scenes where rowid = 2") == firstTwo);
    EXPECT_EQ(Shown().CurrentRow(), 3) << "the list follows the saved row, not the first of its id";

    dialogs.yesNoAnswers = {true};
    editor->DeleteScene();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Query(db, "select group_concat(rowid, ',') from scenes where id = 2"), "2");
}

TEST_F(ScenesList, ARowThatIsGoneKeepsTheEditsAndSaysNothingWasSavedOrDeleted) {
    // Without an undo history the store finds no row to write; with one, the history finds none
    // to take its copy of first.
    struct Case {
        const char* name;
        bool history;
        QStringList messages;
    };
    const Case cases[] = {
        {"without an undo history",
         false,
         {"The scene was not found in the database; nothing was saved",
          "The scene was not found in the database; nothing was deleted"}},
        {"with an undo history",
         true,
         {"The scene is no longer in the database: another program deleted it; nothing was "
          "saved",
          "The scene is no longer in the database: another program deleted it; nothing was "
          "deleted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DropWindows();
        db = CopySampleDatabase(dir, QString("gone%1.db").arg(c.history));
        places.spillFolder = c.history ? dir.path() : QString();
        MakeWindows();
        ASSERT_TRUE(list->OpenFile(db));
        ASSERT_TRUE(Settle());
        ASSERT_EQ(session->HasHistory(), c.history);
        editor->show();
        editor->SetValue(EditorRow::Title, "typed by the user");
        Exec(db, "delete from scenes where id = 1");  // another program
        calls.clear();
        editor->SaveChanges();
        ASSERT_TRUE(Settle());
        dialogs.yesNoAnswers = {true};
        editor->DeleteScene();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(dialogs.messages, c.messages) << dialogs.messages.join('|').toStdString();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->Value(EditorRow::Title), "typed by the user");
        EXPECT_TRUE(calls.empty());
        dialogs.messages.clear();
    }
}

TEST_F(ScenesList, AClipThatCannotBeReadLeavesNoOtherScenesClipToPlay) {
    const QString noVideo = dir.filePath("novideo.db");
    ASSERT_TRUE(QFile::copy(db, noVideo));
    Exec(noVideo, "alter table scenes drop column video");
    struct Case {
        const char* name;
        std::function<void()> step;
        const char* reason;
    };
    std::unique_ptr<RawDb> locker;
    const Case cases[] = {
        {"the database locked by another program",
         [&] {
             locker = std::make_unique<RawDb>(db);
             ASSERT_EQ(locker->TryExec("begin exclusive"), "");
             list->GoToNextRow();
         },
         "database is locked"},
        {"another database whose rows have no clip column", [&] { list->OpenFile(noVideo); },
         "no such column: video"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(list->OpenFile(db));
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(QFile::exists(ClipFile()));
        dialogs.messages.clear();
        calls.clear();
        c.step();
        // The lock is held until the clip's reading has given up.
        ASSERT_TRUE(Settle());
        locker.reset();
        EXPECT_FALSE(QFile::exists(ClipFile()));
        ASSERT_EQ(dialogs.messages.size(), 1);
        EXPECT_TRUE(dialogs.messages[0].contains(c.reason)) << dialogs.messages[0].toStdString();
        EXPECT_TRUE(Activations().empty()) << "nothing plays";
        EXPECT_EQ(session->Active(), nullptr) << "no scene is active";
    }
}

// A field of megabytes is shown in part everywhere it would be laid out, and stays whole in the
// database however the scene is saved.
TEST_F(ScenesList, HugeFieldsAreShownInPartAndStoredWhole) {
    Exec(db,
         "update scenes set description = 'start ' || printf('%.*c', 10000000, 'd'), "
         "title = printf('%.*c', 5000000, 't') where id = 1");
    const QByteArray stored = Query(db, "select description || title from scenes where id = 1");
    ASSERT_EQ(stored.size(), 15000006);
    ASSERT_TRUE(list->OpenFile(db));
    ASSERT_TRUE(Settle());
    const QAbstractItemModel* model = list->sceneTable->model();
    for (ListColumn column : {ListColumn::Description, ListColumn::Title}) {
        SCOPED_TRACE(SectionOf(column));
        for (int role : {Qt::DisplayRole, Qt::ToolTipRole}) {
            const QString shown = model->data(model->index(0, SectionOf(column)), role).toString();
            EXPECT_LE(shown.size(), 1001);
            EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
        }
    }
    list->sceneTable->setCurrentIndex(model->index(0, SectionOf(ListColumn::Description)));
    const QString status = list->statusBar->findChild<QLabel*>()->text();
    EXPECT_TRUE(status.startsWith("start dd")) << status.left(20).toStdString();
    EXPECT_LE(status.size(), 1001);
    EXPECT_LE(editor->descriptionEdit->toPlainText().size(), 200001);
    EXPECT_TRUE(editor->descriptionEdit->isReadOnly()) << "an edit of the part would store it";
    EXPECT_FALSE(editor->valueEditor->item(5, 1)->flags() & Qt::ItemIsEditable) << "the title";

    editor->SetValue(EditorRow::Priority, "5");  // Priority
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
    EXPECT_TRUE(Query(db, "select description || title from scenes where id = 1") == stored);
    list->GoToNextRow();
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(editor->descriptionEdit->isReadOnly()) << "an ordinary description is editable";
}

TEST_F(ScenesList, DeleteActivatesTheSceneThatTakesItsPlace) {
    ASSERT_TRUE(list->OpenFile(db));
    ASSERT_TRUE(Settle());
    list->GoToShownRow(2);
    ASSERT_TRUE(Settle());
    calls.clear();
    dialogs.yesNoAnswers = {false};
    editor->show();
    editor->DeleteScene();
    ASSERT_TRUE(Settle());
    // The question names the scene.
    EXPECT_EQ(dialogs.questions, QStringList{"Delete record?\n\n" + Cell(ListColumn::Title) +
                                             " (id " + Cell(ListColumn::Id) + ")"});
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(Shown().Rows(), 8);

    dialogs.yesNoAnswers = {true};
    editor->DeleteScene();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Shown().Rows(), 7);
    EXPECT_EQ(Shown().CurrentRow(), 3);
    EXPECT_EQ(Activations(), Calls{"4"}) << "the scene that followed, activated once";
    EXPECT_FALSE(editor->isVisible()) << "the description goes with its scene";

    list->GoToLastRow();
    ASSERT_TRUE(Settle());
    calls.clear();
    dialogs.yesNoAnswers = {true};
    editor->DeleteScene();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Shown().Rows(), 6);
    EXPECT_EQ(Shown().CurrentRow(), 6);
    EXPECT_EQ(Activations(), Calls{"7"}) << "the new last scene, activated once";
}

TEST_F(ScenesList, AFailedSaveShowsTheDatabaseMessageAndKeepsEverything) {
    ASSERT_TRUE(list->OpenFile(db));
    ASSERT_TRUE(Settle());
    Exec(db,
         "create trigger frozen before update on scenes begin select raise(abort, 'scenes are "
         "frozen'); end;");
    editor->show();
    editor->SetValue(EditorRow::Title, "changed");
    calls.clear();
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("scenes are frozen"))
        << dialogs.messages[0].toStdString();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(calls.empty());
    // The transaction was ended: a later change on the same connection still lands.
    Exec(db, "drop trigger frozen");
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(QString::fromUtf8(Query(db, "select title from scenes where id=1")), "changed");
}

TEST_F(ScenesList, AFileThatFailsToOpenLeavesTheOpenDatabaseInUse) {
    ASSERT_TRUE(list->OpenFile(db));
    ASSERT_TRUE(Settle());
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
    // The file and SQLite's reason on the second line.
    const Case cases[] = {
        {missing, "Can't open file\n" + missing + ": ", "unable to open database file"},
        {notSqlite, "Can't open file\n" + notSqlite + ": ", "file is not a database"},
        {foreign, "The file holds no readable scene table", "no such table"}};
    for (const Case& c : cases) {
        dialogs.messages.clear();
        calls.clear();
        dialogs.openAnswers = {c.path};
        const LogCapture log;
        QSignalSpy failedOpen(session.get(), &SceneSession::openFailed);
        list->ChooseAndOpen();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(failedOpen.size(), 1);
        ASSERT_EQ(dialogs.messages.size(), 1) << c.path.toStdString();
        EXPECT_TRUE(dialogs.messages[0].startsWith(c.message)) << dialogs.messages[0].toStdString();
        EXPECT_GT(dialogs.messages[0].size(), c.message.size()) << "the reason is given";
        EXPECT_TRUE(log.Has("orvanta.store", c.path) && log.Has("orvanta.store", c.logged))
            << log.Text();
        EXPECT_EQ(session->DatabasePath(), db);
        EXPECT_EQ(Shown().Rows(), 8);
        EXPECT_TRUE(calls.empty());
    }
    EXPECT_FALSE(QFile::exists(missing)) << "opening never creates a file";
    // The database that was open still takes the edits.
    editor->SetValue(EditorRow::Title, "still here");
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(QString::fromUtf8(Query(db, "select title from scenes where id=1")), "still here");
}

TEST_F(ScenesList, ADatabaseWithoutScenesShowsAnEmptyListAndActivatesNothing) {
    ASSERT_TRUE(list->OpenFile(db));
    ASSERT_TRUE(Settle());
    const QString empty = dir.filePath("empty.db");
    ASSERT_TRUE(QFile::copy(db, empty));
    Exec(empty, "delete from scenes");
    calls.clear();
    ASSERT_TRUE(list->OpenFile(empty));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Shown().Rows(), 0);
    EXPECT_EQ(list->sceneTable->model()->rowCount(), 0);
    // The pages and the description drop the previous database's scene.
    EXPECT_EQ(calls, (Calls{"Clear"}));
    EXPECT_EQ(session->Active(), nullptr);
    EXPECT_TRUE(editor->ActiveId().isEmpty());
    list->GoToLastRow();
    list->GoToNextRow();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Activations().empty());
}
