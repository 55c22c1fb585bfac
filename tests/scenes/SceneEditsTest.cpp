// Unsaved edits in the scene description and the undo history of Save and Delete, on the real
// scenes list and description windows over copies of the sample database.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "LogCapture.h"
#include "scenes/SceneDescriptionWindow.h"
#include "scenes/ScenesFixture.h"
#include "scenes/ScenesListWindow.h"
#include "session/SceneSession.h"
#include "ui/ScriptedDialogs.h"

using namespace orvanta;
using namespace orvanta::test;
using Answer = Dialogs::SaveAnswer;

namespace {

QApplication* g_app = MakeApplication<QApplication>("scenes_edits_tests");

// Every row with its rowid, every column with its storage class and bytes, the clip included.
QByteArray Everything(const QString& db) {
    return Query(db,
                 "select group_concat(rowid || ':' || quote(id) || quote(scene) || "
                 "quote(priority) || quote(date) || quote(time) || quote(title) || "
                 "quote(location) || quote(latitude) || quote(longitude) || quote(persons) || "
                 "quote(description) || quote(file) || quote(position) || quote(duration) || "
                 "quote(video), char(10)) from (select rowid, * from scenes order by rowid)");
}

QString Title(const QString& db, const char* id) {
    return QString::fromUtf8(Query(db, std::string("select title from scenes where id=") + id));
}

using Connection = std::unique_ptr<RawDb>;

// Another connection that holds the write lock of `db` until it commits; null if it could not.
Connection HoldWriteLock(const QString& db) {
    auto connection = std::make_unique<RawDb>(db, false);
    // Its commit waits out a read of the session's that holds the shared lock at that moment.
    if (!connection->TryExec("pragma busy_timeout = 60000; begin immediate").empty())
        return nullptr;
    return connection;
}

class EditedScenes : public ScenesWindowsFixture {
  protected:
    void SetUp() override { MakeWindows(); }

    QString Copy(const QString& name) { return CopySampleDatabase(dir, name); }
    QString CurrentId() const { return Shown().Cell(ListColumn::Id, Shown().CurrentRow()); }
    // The undo history's files of deleted clips.
    QStringList KeptClips() const {
        return QDir(places.spillFolder).entryList({"7_undo-*"}, QDir::Files);
    }
    // Opens `path` afresh in the order of ids: edits left by an earlier case are dropped first.
    void OpenAfresh(const QString& path) {
        if (editor->HasUnsavedEdits()) {
            dialogs.unsavedAnswers = {Answer::Discard};
            ASSERT_EQ(session->LeaveActiveScene({}), Leaving::Free);
        }
        list->sortById->trigger();
        ASSERT_TRUE(Settle());
        ASSERT_TRUE(list->OpenFile(path));
        ASSERT_TRUE(Settle());
        ASSERT_EQ(session->DatabasePath(), path);
        dialogs.unsavedQuestions.clear();
        dialogs.messages.clear();
        calls.clear();
    }
    void ClickRow(int gridRow) {
        const QRect cell = list->sceneTable->visualRect(
            list->sceneTable->model()->index(gridRow - 1, SectionOf(ListColumn::Title)));
        QTest::mouseClick(list->sceneTable->viewport(), Qt::LeftButton, {}, cell.center());
    }
    void ClickHeader(ListColumn column) {
        QHeaderView* header = list->sceneTable->horizontalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(SectionOf(column)) + 5, header->height() / 2));
    }
};

}  // namespace

TEST_F(EditedScenes, LeavingEditedSceneAsksAndEachAnswerDoesWhatItSays) {
    struct Move {
        const char* name;
        std::function<void()> run;
    };
    const Move moves[] = {
        {"the Next button", [&] { QTest::mouseClick(list->nextButton, Qt::LeftButton); }},
        {"a click on another row", [&] { ClickRow(3); }},
        {"a marker click", [&] { list->ActivateScene(KeyOfId(*session, "4")); }},
    };
    int copies = 0;
    for (const Answer answer : {Answer::Save, Answer::Discard, Answer::Cancel}) {
        for (const Move& move : moves) {
            SCOPED_TRACE(std::string(move.name) + " answered " +
                         std::to_string(static_cast<int>(answer)));
            const QString path = Copy(QString("case%1.db").arg(copies++));
            OpenAfresh(path);
            const QString title = Title(path, "1");
            editor->SetValue(EditorRow::Title, "typed, not saved");
            EXPECT_EQ(editor->windowTitle(), "Scene description *");
            dialogs.unsavedAnswers = {answer};
            move.run();
            ASSERT_TRUE(Settle());

            EXPECT_EQ(dialogs.unsavedQuestions, QStringList{"Save changes to scene 1?"});
            EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
            EXPECT_EQ(Title(path, "1"), answer == Answer::Save ? "typed, not saved" : title);
            // The view, a click's own selection included, marks the current row alone.
            const int viewRow = Shown().CurrentRow() - 1;
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    const QModelIndexList rows = list->sceneTable->selectionModel()->selectedRows();
                    return list->sceneTable->currentIndex().row() == viewRow && rows.size() == 1 &&
                           rows[0].row() == viewRow;
                },
                30000));
            const std::vector<std::string> activated = calls;
            if (answer == Answer::Cancel) {
                EXPECT_TRUE(Played().isEmpty());
                EXPECT_TRUE(activated.empty()) << "nothing was even asked for";
                EXPECT_EQ(CurrentId(), "1");
                ASSERT_NE(session->Active(), nullptr);
                EXPECT_EQ(session->Active()->key.id, CurrentId());
                EXPECT_EQ(editor->ActiveId(), "1");
                EXPECT_EQ(editor->Value(EditorRow::Title), "typed, not saved");
                EXPECT_EQ(editor->windowTitle(), "Scene description *");
            } else {
                ASSERT_EQ(Played().size(), 1);
                EXPECT_NE(Played()[0], "1");
                EXPECT_EQ(activated,
                          (std::vector<std::string>{"Activation:" + Played()[0].toStdString(),
                                                    "Play:" + Played()[0].toStdString()}))
                    << "the scene asked for, activated once";
                EXPECT_EQ(CurrentId(), Played()[0]);
                EXPECT_EQ(editor->ActiveId(), Played()[0]);
                EXPECT_EQ(editor->windowTitle(), "Scene description");
                // Back on scene 1, the editor shows what the database holds.
                list->ActivateScene(KeyOfId(*session, "1"));
                ASSERT_TRUE(Settle());
                EXPECT_EQ(editor->Value(EditorRow::Title), Title(path, "1"));
            }
        }
    }
}

TEST_F(EditedScenes, ASaveThatFailsKeepsTheEditedScene) {
    OpenAfresh(db);
    Exec(db,
         "create trigger frozen before update on scenes begin select raise(abort, 'scenes are "
         "frozen'); end;");
    editor->SetValue(EditorRow::Title, "typed");
    dialogs.unsavedAnswers = {Answer::Save};
    list->GoToNextRow();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].contains("scenes are frozen"))
        << dialogs.messages[0].toStdString();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(CurrentId(), "1");
    EXPECT_EQ(editor->Value(EditorRow::Title), "typed");
    EXPECT_EQ(editor->windowTitle(), "Scene description *");
}

TEST_F(EditedScenes, OpeningADatabaseAsksFirst) {
    const QString other = Copy("other.db");
    struct Case {
        Answer answer;
        bool opens;
        bool written;
    };
    for (const Case c : {Case{Answer::Cancel, false, false},
                         {Answer::Discard, true, false},
                         {Answer::Save, true, true}}) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        OpenAfresh(db);
        const QString title = Title(db, "1");
        editor->SetValue(EditorRow::Title, "typed before opening");
        dialogs.unsavedAnswers = {c.answer};
        EXPECT_EQ(list->OpenFile(other), c.opens);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(dialogs.unsavedQuestions, QStringList{"Save changes to scene 1?"});
        EXPECT_EQ(session->DatabasePath(), c.opens ? other : db);
        EXPECT_EQ(Title(db, "1"), c.written ? "typed before opening" : title);
        EXPECT_EQ(editor->HasUnsavedEdits(), !c.opens);
        if (c.written)
            Exec(db, "update scenes set title = '" + title.toStdString() + "' where id = 1");
    }
}

TEST_F(EditedScenes, TheTitleMarksUnsavedEdits) {
    OpenAfresh(db);
    EXPECT_EQ(editor->windowTitle(), "Scene description");
    const QString scene = editor->Value(EditorRow::Scene);
    editor->SetValue(EditorRow::Scene, scene + "x");
    EXPECT_EQ(editor->windowTitle(), "Scene description *");
    editor->SetValue(EditorRow::Scene, scene);
    EXPECT_EQ(editor->windowTitle(), "Scene description") << "typed back as it was";
    editor->descriptionEdit->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->descriptionEdit, "more");
    EXPECT_EQ(editor->windowTitle(), "Scene description *");
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(editor->windowTitle(), "Scene description");
    EXPECT_TRUE(Query(db, "select description from scenes where id=1").endsWith("more"));
    // A place chosen on the map is an edit too; Discard puts the scene's values back.
    ASSERT_TRUE(editor->PlaceAt("1.5", "2.5"));
    EXPECT_EQ(editor->windowTitle(), "Scene description *");
    const QString latitude = Shown().Cell(ListColumn::Latitude, Shown().CurrentRow());
    dialogs.unsavedAnswers = {Answer::Discard};
    EXPECT_EQ(session->LeaveActiveScene({}), Leaving::Free);
    EXPECT_EQ(editor->Value(EditorRow::Latitude), latitude);
    EXPECT_EQ(editor->windowTitle(), "Scene description");
}

// A value that cannot be what its column holds is marked as it is typed and said what the field
// takes; Save asks before storing it as text, and numbers typed with a comma are stored as numbers.
TEST_F(EditedScenes, AValueThatDoesNotFitItsFieldIsMarkedAndStoredAsTextOnlyWhenAsked) {
    OpenAfresh(db);
    editor->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    QTableWidgetItem* latitude = editor->valueEditor->item(TableRowOf(EditorRow::Latitude), 1);
    editor->valueEditor->setCurrentItem(latitude);
    editor->valueEditor->editItem(latitude);
    auto* line = editor->valueEditor->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, "ab");
    EXPECT_TRUE(line->styleSheet().contains("color")) << "marked while typed";
    EXPECT_TRUE(line->toolTip().contains("A number from -90 to 90, with . or ,"))
        << line->toolTip().toStdString();
    line->selectAll();
    QTest::keyClicks(line, "4,5");
    EXPECT_EQ(line->styleSheet(), "") << "a number with a comma fits";
    line->selectAll();
    QTest::keyClicks(line, "abc");
    QTest::keyClick(line, Qt::Key_Return);  // entered once the editor has handled the key
    ASSERT_TRUE(QTest::qWaitFor([&] { return latitude->text() == "abc"; }, 60000));
    EXPECT_FALSE(editor->FitsItsField(EditorRow::Latitude));
    EXPECT_TRUE(latitude->data(Qt::ForegroundRole).isValid()) << "the cell stays marked";
    EXPECT_TRUE(latitude->toolTip().contains("-90 to 90")) << latitude->toolTip().toStdString();
    editor->SetValue(EditorRow::Date, "9.3.2024");
    EXPECT_FALSE(editor->FitsItsField(EditorRow::Date));

    const QByteArray before = Query(db,
                                    "select quote(latitude) || quote(date) from scenes "
                                    "where id = 1");
    // In the order of the fields.
    const QStringList questions = {
        "Store '9.3.2024' as text in Date?\n\nA date as 2024-03-09.",
        "Store 'abc' as text in Latitude?\n\nA number from -90 to 90, with . or ,."};
    // No to the second question: nothing is stored, the edits stay.
    dialogs.yesNoAnswers = {true, false};
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(dialogs.questions, questions);
    EXPECT_EQ(Query(db, "select quote(latitude) || quote(date) from scenes where id = 1"), before);
    EXPECT_TRUE(editor->HasUnsavedEdits());
    // Yes to both: a database may hold text there, so it is stored as typed.
    dialogs.questions.clear();
    dialogs.yesNoAnswers = {true, true};
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(dialogs.questions, questions);
    EXPECT_EQ(Query(db, "select quote(latitude) || quote(date) from scenes where id = 1"),
              "'abc''9.3.2024'");
    EXPECT_FALSE(editor->HasUnsavedEdits());

    // What fits is stored unasked, the numbers as numbers whether typed with a point or a comma.
    dialogs.questions.clear();
    editor->show();
    editor->SetValue(EditorRow::Latitude, "48,25");
    editor->SetValue(EditorRow::Longitude, "-11,5");
    editor->SetValue(EditorRow::Position, "12.5");
    editor->SetValue(EditorRow::Priority, "3");
    editor->SetValue(EditorRow::Date, "2024-02-29");
    editor->SetValue(EditorRow::Time, "14:05");
    EXPECT_TRUE(editor->FitsItsField(EditorRow::Latitude));
    EXPECT_FALSE(latitude->data(Qt::ForegroundRole).isValid()) << "the mark has gone";
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(dialogs.questions.isEmpty()) << dialogs.questions.join('|').toStdString();
    EXPECT_EQ(Query(db,
                    "select quote(latitude) || ' ' || quote(longitude) || ' ' || "
                    "position || ' ' || priority || ' ' || date || ' ' || time "
                    "from scenes where id = 1"),
              "48.25 -11.5 12.5 3 2024-02-29 14:05");
}

// While another program writes into the open database, the list and the description show its
// change at once, with the chosen scene, the order and the find text kept; what the user typed
// stays, and its Save asks before it goes over the other's change.
TEST_F(EditedScenes, TheWindowsFollowAnotherWritersChangesAndKeepWhatWasTyped) {
    OpenAfresh(db);
    list->sortByScene->trigger();
    ASSERT_TRUE(Settle());
    list->filterEdit->setText("a");  // matches most scenes
    ClickRow(3);
    ASSERT_TRUE(Settle());
    const QString id = CurrentId();
    const std::string where = " where id = " + id.toStdString();
    const QStringList order = Shown().Column(ListColumn::Id);
    ASSERT_EQ(editor->ActiveId(), id);

    Exec(db, "update scenes set persons = 'Written elsewhere'" + where);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return editor->Value(EditorRow::Persons) == "Written elsewhere"; }, 60000));
    EXPECT_EQ(Shown().Current(ListColumn::Persons), "Written elsewhere");
    EXPECT_EQ(CurrentId(), id);
    EXPECT_EQ(Shown().Column(ListColumn::Id), order);
    EXPECT_EQ(session->Order(), SortKey::Scene);
    EXPECT_EQ(list->filterEdit->text(), "a");
    EXPECT_FALSE(editor->HasUnsavedEdits());

    // Typed, not saved: another writer's change of the same field shows in the list only.
    editor->SetValue(EditorRow::Title, "typed here");
    Exec(db, "update scenes set title = 'saved elsewhere'" + where);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Shown().Current(ListColumn::Title) == "saved elsewhere"; }, 60000));
    EXPECT_EQ(editor->Value(EditorRow::Title), "typed here");
    EXPECT_TRUE(editor->HasUnsavedEdits());
    dialogs.yesNoAnswers = {true};
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(dialogs.questions,
              QStringList{"Scene " + id +
                          " was changed by another program since it was shown. Save over it?"});
    EXPECT_EQ(Title(db, id.toUtf8().constData()), "typed here");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

// The scene maker, a process of its own, adds a scene to the open database: the list shows it
// without being asked, in its order, and the chosen scene stays chosen.
TEST_F(EditedScenes, ASceneTheSceneMakerAddsShowsInTheOpenList) {
    OpenAfresh(db);
    list->sortByDuration->trigger();
    ASSERT_TRUE(Settle());
    ClickRow(2);
    ASSERT_TRUE(Settle());
    const QString id = CurrentId();
    const int rows = Shown().Rows();

    QProcess secto;
    secto.setProcessChannelMode(QProcess::MergedChannels);
    secto.start(
        qEnvironmentVariable("ORVANTA_BIN_DIR") + "/secto",
        {"--jobs", "1", db, qEnvironmentVariable("ORVANTA_FIXTURE_DIR") + "/scenes/plain.ogv"});
    ASSERT_TRUE(secto.waitForStarted(60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return secto.state() == QProcess::NotRunning; }, 120000));
    ASSERT_EQ(secto.exitCode(), 0) << secto.readAll().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown().Rows() == rows + 1; }, 60000));
    EXPECT_EQ(CurrentId(), id);
    EXPECT_EQ(session->Order(), SortKey::Duration);
    const QString added = QString::fromUtf8(Query(db, "select max(id) from scenes"));
    EXPECT_TRUE(Shown().Column(ListColumn::Id).contains(added));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

// The editor stays open while a Save runs: what is typed meanwhile, in another field, in the
// field being saved or in the memo, is not taken for saved when the Save ends.
TEST_F(EditedScenes, WhatIsTypedWhileASaveRunsStaysAnUnsavedEdit) {
    OpenAfresh(db);
    editor->show();
    // Another connection holds the write lock for a while, so that the Save is still running
    // when the user goes on typing.
    const Connection blocker = HoldWriteLock(db);
    ASSERT_NE(blocker, nullptr);
    editor->SetValue(EditorRow::Title, "saved title");
    editor->SaveChanges();
    ASSERT_TRUE(session->StepRunning());
    editor->SetValue(EditorRow::Persons, "typed meanwhile");
    editor->SetValue(EditorRow::Title, "saved title, then more");
    editor->descriptionEdit->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor->descriptionEdit, "memo meanwhile");
    ASSERT_EQ(blocker->TryExec("commit"), "");
    ASSERT_TRUE(Settle());

    EXPECT_EQ(Title(db, "1"), "saved title");
    EXPECT_TRUE(editor->HasUnsavedEdits());
    EXPECT_EQ(editor->windowTitle(), "Scene description *");
    EXPECT_EQ(editor->Value(EditorRow::Persons), "typed meanwhile");
    EXPECT_TRUE(editor->isVisible()) << "unsaved edits are not hidden away";
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Title(db, "1"), "saved title, then more");
    EXPECT_EQ(Query(db, "select persons from scenes where id=1"), "typed meanwhile");
    EXPECT_TRUE(Query(db, "select description from scenes where id=1").endsWith("memo meanwhile"));
    EXPECT_FALSE(editor->HasUnsavedEdits());
    EXPECT_EQ(editor->windowTitle(), "Scene description");
}

TEST_F(EditedScenes, UndoAndRedoOfASaveRestoreValuesAndStorageClasses) {
    Exec(db, "update scenes set latitude = 55.75, longitude = 12 where id = 2");  // REAL, INTEGER
    OpenAfresh(db);
    ASSERT_TRUE(session->HasHistory());
    list->GoToNextRow();
    ASSERT_TRUE(Settle());
    const QByteArray before = Everything(db);
    editor->SetValue(EditorRow::Longitude, "13");
    editor->SetValue(EditorRow::Latitude, "north");
    editor->SetValue(EditorRow::Title, "saved title");
    dialogs.yesNoAnswers = {true};  // "north" is stored as text in Latitude
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Query(db, "select typeof(longitude) || typeof(latitude) from scenes where id = 2"),
              "integertext")
        << "a number typed over a number stays one";
    const QByteArray after = Everything(db);
    EXPECT_EQ(session->UndoLabel(), "Save of scene 2");

    list->GoToLastRow();  // the undo brings its scene back
    ASSERT_TRUE(Settle());
    calls.clear();
    list->UndoStep();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Everything(db) == before);
    EXPECT_EQ(Query(db, "select typeof(longitude) || typeof(latitude) from scenes where id = 2"),
              "integerreal");
    EXPECT_EQ(Played(), QStringList{"2"});
    EXPECT_EQ(editor->Value(EditorRow::Latitude), "55.75");
    EXPECT_EQ(editor->Value(EditorRow::Title),
              Shown().Cell(ListColumn::Title, Shown().CurrentRow()));
    EXPECT_TRUE(session->UndoLabel().isEmpty()) << "nothing is left to undo";
    EXPECT_EQ(session->RedoLabel(), "Save of scene 2");

    list->RedoStep();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Everything(db) == after);
    EXPECT_EQ(editor->Value(EditorRow::Title), "saved title");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

TEST_F(EditedScenes, UnsavedEditsAreAskedAboutBeforeAnUndo) {
    OpenAfresh(db);
    editor->SetValue(EditorRow::Title, "saved");
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    editor->SetValue(EditorRow::Title, "typed after");
    dialogs.unsavedAnswers = {Answer::Cancel};
    list->UndoStep();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(dialogs.unsavedQuestions, QStringList{"Save changes to scene 1?"});
    EXPECT_EQ(Title(db, "1"), "saved") << "nothing undone";
    EXPECT_EQ(editor->Value(EditorRow::Title), "typed after");

    dialogs.unsavedAnswers = {Answer::Discard};
    list->UndoStep();
    ASSERT_TRUE(Settle());
    EXPECT_NE(Title(db, "1"), "saved");
    EXPECT_EQ(editor->Value(EditorRow::Title), Title(db, "1"));
    EXPECT_FALSE(editor->HasUnsavedEdits());
}

TEST_F(EditedScenes, UndoOfADeleteKeepsTheClipInTheWorkspaceUntilAnotherDatabaseOpens) {
    OpenAfresh(db);
    list->GoToShownRow(2);
    ASSERT_TRUE(Settle());
    const QByteArray before = Everything(db);
    ASSERT_GT(Query(db, "select length(video) from scenes where id = 3").toInt(), 64 * 1024)
        << "a clip long enough to be kept in a file";
    dialogs.yesNoAnswers = {true};
    editor->DeleteScene();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Query(db, "select count(*) from scenes where id = 3"), "0");
    EXPECT_EQ(KeptClips().size(), 1)
        << QDir(places.spillFolder).entryList().join(' ').toStdString();

    calls.clear();
    list->UndoStep();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Everything(db) == before) << "the row, its rowid and its clip byte for byte";
    EXPECT_EQ(Played(), QStringList{"3"});
    list->RedoStep();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Query(db, "select count(*) from scenes where id = 3"), "0");
    EXPECT_EQ(CurrentId(), "4") << "the scene that takes its place";

    // Another database: a new history, the old one's files gone.
    OpenAfresh(Copy("other.db"));
    EXPECT_TRUE(session->UndoLabel().isEmpty() && session->RedoLabel().isEmpty());
    EXPECT_TRUE(KeptClips().isEmpty());
}

TEST_F(EditedScenes, TheWindowsAnswerWhileALongClipIsDeletedAndASecondEditIsRefused) {
    Exec(db, "update scenes set video = randomblob(40 * 1024 * 1024) where id = 3");
    OpenAfresh(db);
    list->GoToShownRow(2);
    ASSERT_TRUE(Settle());
    calls.clear();
    const QByteArray before = Everything(db);
    // Another connection holds the write lock until this thread has answered a timer five times:
    // a delete that held this thread would never see it let go, and would fail.
    const Connection blocker = HoldWriteLock(db);
    ASSERT_NE(blocker, nullptr);
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 5) blocker->Exec("commit");
    });
    timer.start();
    dialogs.yesNoAnswers = {true};
    editor->DeleteScene();

    ASSERT_TRUE(session->StepRunning());
    EXPECT_EQ(list->statusBar->currentMessage(), "Deleting scene 3...");
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    // Whatever else is asked for meanwhile is refused, never run beside the delete.
    editor->DeleteScene();
    EXPECT_EQ(dialogs.questions.size(), 1) << "no second delete is even asked about";
    list->UndoStep();
    list->GoToShownRow(4);
    EXPECT_EQ(CurrentId(), "3") << "the scene being deleted stays current until it is gone";
    editor->SetValue(EditorRow::Title, "typed meanwhile");
    editor->SaveChanges();
    EXPECT_EQ(dialogs.messages,
              QStringList{"Deleting scene 3... has not ended yet; nothing was saved"});
    EXPECT_FALSE(list->sortMenu->isEnabled()) << "no new order is read while the step writes";
    EXPECT_FALSE(list->sceneTable->horizontalHeader()->sectionsClickable());

    ASSERT_TRUE(Settle());
    EXPECT_TRUE(list->sortMenu->isEnabled());
    EXPECT_TRUE(list->sceneTable->horizontalHeader()->sectionsClickable());
    timer.stop();
    EXPECT_GE(ticks, 5);
    EXPECT_EQ(Query(db, "select count(*) from scenes where id = 3"), "0");
    EXPECT_EQ(CurrentId(), "4") << "the scene that takes its place";
    EXPECT_EQ(Played(), QStringList{"4"});
    EXPECT_TRUE(list->statusBar->currentMessage().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(session->UndoLabel(), "Delete of scene 3");
    EXPECT_TRUE(session->RedoLabel().isEmpty()) << "the refused undo did nothing";

    list->UndoStep();
    EXPECT_TRUE(session->StepRunning());
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(Everything(db) == before) << "the row, its rowid and its clip byte for byte";
    EXPECT_EQ(CurrentId(), "3");
    EXPECT_EQ(dialogs.messages.size(), 1) << dialogs.messages.join('|').toStdString();
}

TEST_F(EditedScenes, ClosingWhileADeleteRunsFinishesItFirst) {
    Exec(db, "update scenes set video = randomblob(40 * 1024 * 1024) where id = 3");
    OpenAfresh(db);
    list->GoToShownRow(2);
    ASSERT_TRUE(Settle());
    dialogs.yesNoAnswers = {true};
    editor->DeleteScene();
    ASSERT_TRUE(session->StepRunning());
    DropWindows();
    EXPECT_EQ(Query(db, "select count(*) from scenes where id = 3"), "0") << "done, not dropped";
    EXPECT_EQ(Query(db, "pragma integrity_check"), "ok");
    EXPECT_TRUE(KeptClips().isEmpty()) << "the history's files go with it";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(EditedScenes, AnUndoThatFailsShowsTheDatabaseMessageAndKeepsTheStep) {
    OpenAfresh(db);
    editor->SetValue(EditorRow::Title, "saved");
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    Exec(db,
         "create trigger frozen before update on scenes begin select raise(abort, 'scenes are "
         "frozen'); end;");
    list->UndoStep();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Can't undo Save of scene 1"));
    EXPECT_TRUE(dialogs.messages[0].contains("scenes are frozen"));
    EXPECT_EQ(session->UndoLabel(), "Save of scene 1");
    Exec(db, "drop trigger frozen");
    list->UndoStep();
    ASSERT_TRUE(Settle());
    EXPECT_NE(Title(db, "1"), "saved");
}

TEST_F(EditedScenes, WithoutAWorkspaceNothingCanBeUndoneAndSavesStillWork) {
    // A session whose workspace is unusable has nowhere to keep deleted clips.
    DropWindows();
    places.spillFolder.clear();
    MakeWindows();
    const LogCapture log;
    OpenAfresh(db);
    EXPECT_FALSE(session->HasHistory());
    EXPECT_TRUE(log.Has("orvanta.store", "no undo history")) << log.Text();
    editor->SetValue(EditorRow::Title, "saved without history");
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    list->UndoStep();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Title(db, "1"), "saved without history");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
}

TEST_F(EditedScenes, ASaveOverAnotherInstancesSaveAsksFirstAndItsUndoThenRefuses) {
    for (const bool saveOver : {false, true}) {
        SCOPED_TRACE(saveOver ? "answered yes" : "answered no");
        const QString path = Copy(saveOver ? "over.db" : "kept.db");
        OpenAfresh(path);
        list->ActivateScene(KeyOfId(*session, "2"));
        ASSERT_TRUE(Settle());
        // Another instance on the same file, showing the same scene.
        ScriptedDialogs otherDialogs;
        SceneSession other(SceneSession::Places{dir.filePath("8.ogv"), dir.path(), "8_"});
        QObject::connect(&other, &SceneSession::failed, &other,
                         [&](const QString& message) { otherDialogs.ShowMessage(message); });
        SceneDescriptionWindow otherEditor(other, otherDialogs);
        ASSERT_TRUE(other.Open(path, SortKey::Id));
        ASSERT_TRUE(Settled(other));
        other.Activate(KeyOfId(other, "2"));
        ASSERT_TRUE(Settled(other));
        ASSERT_EQ(otherEditor.ActiveId(), "2");

        otherEditor.SetValue(EditorRow::Title, "theirs");
        otherEditor.SaveChanges();
        ASSERT_TRUE(Settled(other));
        ASSERT_EQ(Title(path, "2"), "theirs");

        editor->SetValue(EditorRow::Title, "mine");
        dialogs.yesNoAnswers = {saveOver};
        editor->SaveChanges();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(dialogs.questions,
                  QStringList{"Scene 2 was changed by another program since it was shown. Save "
                              "over it?"});
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
        EXPECT_EQ(Title(path, "2"), saveOver ? "mine" : "theirs");
        EXPECT_EQ(editor->HasUnsavedEdits(), !saveOver) << "refused, the edit stays";
        if (!saveOver) {
            EXPECT_TRUE(session->UndoLabel().isEmpty()) << "nothing saved, nothing to undo";
            dialogs.questions.clear();
            continue;
        }
        EXPECT_EQ(session->UndoLabel(), "Save of scene 2");
        // The other instance's undo would erase this save: it is refused.
        ASSERT_TRUE(other.Undo());
        ASSERT_TRUE(Settled(other));
        ASSERT_EQ(otherDialogs.messages.size(), 1);
        EXPECT_TRUE(otherDialogs.messages[0].startsWith("Can't undo Save of scene 2"))
            << otherDialogs.messages[0].toStdString();
        EXPECT_TRUE(otherDialogs.messages[0].contains("changed by another program"))
            << otherDialogs.messages[0].toStdString();
        EXPECT_EQ(Title(path, "2"), "mine");
        EXPECT_EQ(other.UndoLabel(), "Save of scene 2") << "the step is kept";
        // This instance's own undo applies: the row holds what its save left.
        list->UndoStep();
        ASSERT_TRUE(Settle());
        EXPECT_EQ(Title(path, "2"), "theirs");
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('|').toStdString();
        // A save with nothing changed meanwhile asks nothing.
        dialogs.questions.clear();
        editor->SetValue(EditorRow::Title, "mine again");
        editor->SaveChanges();
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(dialogs.questions.isEmpty());
        EXPECT_EQ(Title(path, "2"), "mine again");
    }
}

TEST_F(EditedScenes, AnUndoOverAnotherProgramsChangeIsRefusedAndWritesNothing) {
    OpenAfresh(db);
    editor->SetValue(EditorRow::Title, "saved");
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    Exec(db, "update scenes set title = 'changed elsewhere' where id = 1");
    const QByteArray theirs = Everything(db);
    list->UndoStep();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith("Can't undo Save of scene 1"));
    EXPECT_TRUE(dialogs.messages[0].contains("changed by another program since (title)"))
        << dialogs.messages[0].toStdString();
    EXPECT_TRUE(Everything(db) == theirs) << "nothing written";
    EXPECT_EQ(session->UndoLabel(), "Save of scene 1");
}

TEST_F(EditedScenes, UndoOfADeleteWhoseIdWasTakenBringsTheSceneBackUnderAFreeId) {
    OpenAfresh(db);
    list->ActivateScene(KeyOfId(*session, "3"));
    ASSERT_TRUE(Settle());
    const QByteArray row = Query(db,
                                 "select quote(scene) || quote(priority) || quote(date) || "
                                 "quote(time) || quote(title) || quote(location) || "
                                 "quote(latitude) || quote(longitude) || quote(persons) || "
                                 "quote(description) || quote(file) || quote(position) || "
                                 "quote(duration) || quote(video) from scenes where id = 3");
    const QByteArray free = Query(db, "select max(id) + 1 from scenes");
    dialogs.yesNoAnswers = {true};
    editor->DeleteScene();
    ASSERT_TRUE(Settle());
    // Another program adds a scene, which takes the id.
    Exec(db, "insert into scenes (id, title) values (3, 'another program''s')");
    dialogs.messages.clear();
    calls.clear();
    list->UndoStep();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0], QString("Scene 3 came back as scene %1: another scene has taken "
                                           "the id 3 meanwhile.")
                                       .arg(QString::fromUtf8(free)));
    EXPECT_TRUE(Query(db,
                      "select quote(scene) || quote(priority) || quote(date) || "
                      "quote(time) || quote(title) || quote(location) || "
                      "quote(latitude) || quote(longitude) || quote(persons) || "
                      "quote(description) || quote(file) || quote(position) || "
                      "quote(duration) || quote(video) from scenes where id = " +
                          free.toStdString()) == row)
        << "every column and the clip byte for byte";
    EXPECT_EQ(Title(db, "3"), "another program's");
    EXPECT_EQ(Played(), QStringList{QString::fromUtf8(free)}) << "the scene that came back";
    EXPECT_EQ(session->RedoLabel(), "Delete of scene " + QString::fromUtf8(free));
}

TEST_F(EditedScenes, APlaceOnTheMapKeepsANamedLocationAndReplacesCoordinates) {
    struct Case {
        const char* name;
        const char* latitude;  // the scene's point before the place is chosen
        const char* longitude;
        QString location;
        QString after;
    };
    // 5.65 km from the nearest town: the coordinates, written as the scene maker writes them.
    const QString made = "48.10000, 11.50000";
    const QString brasilia = QString::fromUtf8("Brasília, BR");
    const Case cases[] = {
        {"a place name", "52.5", "13.4", "Berlin, Alexanderplatz", "Berlin, Alexanderplatz"},
        {"a name with numbers", "52.5", "13.4", "Platz 1, 10178 Berlin", "Platz 1, 10178 Berlin"},
        {"coordinates", "52.5", "13.4", "52.521013,13.411893", made},
        {"coordinates with spaces and signs", "", "", " -33.9 , 18.4 ", made},
        {"empty", "", "", "", made},
        {"the town named for the previous point", "-15.7801", "-47.9292", brasilia, made},
        {"the town's name, the scene elsewhere", "52.5", "13.4", brasilia, brasilia},
    };
    OpenAfresh(db);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->SetValue(EditorRow::Latitude, c.latitude);
        editor->SetValue(EditorRow::Longitude, c.longitude);
        editor->SetValue(EditorRow::Location, c.location);
        ASSERT_TRUE(editor->PlaceAt("48.1", "11.5"));
        EXPECT_EQ(editor->Value(EditorRow::Location), c.after);
        EXPECT_EQ(editor->Value(EditorRow::Latitude), "48.1");
        EXPECT_EQ(editor->Value(EditorRow::Longitude), "11.5");
    }
    // A place near a town names it.
    editor->SetValue(EditorRow::Location, "");
    ASSERT_TRUE(editor->PlaceAt("-15.7801", "-47.9292"));
    EXPECT_EQ(editor->Value(EditorRow::Location), brasilia);
    // Saved, the name stays in the database beside the new coordinates.
    editor->SetValue(EditorRow::Location, "Berlin, Alexanderplatz");
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(editor->PlaceAt("52.521013", "13.411893"));
    editor->SaveChanges();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Query(db,
                    "select location || '|' || latitude || '|' || longitude from scenes where "
                    "id = 1"),
              "Berlin, Alexanderplatz|52.521013|13.411893");
}
