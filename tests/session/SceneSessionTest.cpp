// The scene session on real database files: the GUI thread keeps running while the database
// thread writes a large clip out or waits for a lock, the newest activation wins, and a failure
// reaches the user once with the file and the reason.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include "SceneDatabaseFixture.h"
#include "session/SceneSession.h"
#include "ui/ScriptedDialogs.h"

using namespace orvanta;

namespace {

QCoreApplication* g_app = [] {
    static int argc = 1;
    static char name[] = "session_tests";
    static char* argv[] = {name, nullptr};
    return new QCoreApplication(argc, argv);
}();

constexpr int kDeadlineMs = 60000;

// A plain connection of another "process": set-up, locks and the independent read-back.
using Peer = test::RawDb;

class Session : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("scenes.db");
        Peer peer(path);
        peer.Exec(test::ScenesTable(test::ScenesTable::Types::Numbers));
        peer.Exec(
            "insert into scenes (id, title, file, position, video) values "
            "(1, 'large', 'a.mp4', 0, randomblob(40 * 1024 * 1024)),"
            "(2, 'small', 'a.mp4', 5, x'4f676753'),"
            "(3, 'none', 'a.mp4', 9, null);");
        session = std::make_unique<SceneSession>(SceneSession::Places{
            dir.filePath("7.ogv"), dir.path() + QStringLiteral("/"), QStringLiteral("7_")});
        QObject::connect(session.get(), &SceneSession::failed,
                         [this](const QString& message) { messages << message; });
    }

    bool Settled() {
        return QTest::qWaitFor([this] { return session->Idle() && !session->StepRunning(); },
                               kDeadlineMs);
    }
    void OpenAndSettle() {
        ASSERT_TRUE(session->Open(path, SortKey::Id));
        ASSERT_TRUE(Settled());
        ASSERT_TRUE(session->IsOpen());
    }
    // The key of the list's row `index` (the rows as read, by id).
    SceneKey KeyOf(size_t index) const { return session->List()->Key(index); }
    QByteArray ClipBytes() const {
        QFile clip(dir.filePath("7.ogv"));
        return clip.open(QIODevice::ReadOnly) ? clip.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<SceneSession> session;
    QStringList messages;
};

// Counts the ticks of a 10 ms timer: it only ticks while the GUI thread's loop runs.
struct Ticker {
    Ticker() {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start();
    }
    QTimer timer;
    int ticks = 0;
};

}  // namespace

// Another writer's commit (secto adding scenes, another instance saving) is read within a second,
// in the list's order; the session's own writes and a look that finds nothing read nothing.
TEST_F(Session, TheListFollowsAnotherWritersCommits) {
    OpenAndSettle();
    ASSERT_TRUE(session->ReadList(SortKey::FilePosition));
    ASSERT_TRUE(Settled());
    QList<ListChange::Cause> causes;
    QObject::connect(session.get(), &SceneSession::listChanged,
                     [&causes](const ListChange& change) { causes << change.cause; });
    Peer peer(path);
    peer.Exec(
        "begin; update scenes set title = 'changed' where id = 3;"
        "insert into scenes (id, title, file, position) values (4, 'added', '0.mp4', 0); commit");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !causes.isEmpty(); }, kDeadlineMs));
    EXPECT_EQ(causes, QList<ListChange::Cause>{ListChange::Cause::Written});
    const SceneList& list = *session->List();
    ASSERT_EQ(list.Size(), 4u);
    QStringList titles;
    for (size_t i = 0; i < list.Size(); ++i) titles << list.Text(SceneField::Title, i);
    EXPECT_EQ(titles, QStringList({"added", "large", "small", "changed"})) << "still by file";
    EXPECT_EQ(session->Order(), SortKey::FilePosition);

    // The session's own save is read once, as its step's own list: the next list read is the
    // one another writer's commit causes.
    causes.clear();
    ASSERT_NE(session->Save(KeyOf(0), {{SceneField::Title, "own"}}), 0u);
    ASSERT_TRUE(Settled());
    peer.Exec("update scenes set title = 'again' where id = 4");
    ASSERT_TRUE(QTest::qWaitFor([&] { return causes.size() >= 2; }, kDeadlineMs));
    EXPECT_EQ(causes,
              QList<ListChange::Cause>({ListChange::Cause::Saved, ListChange::Cause::Written}));
    EXPECT_TRUE(session->List()->FindText(SceneField::Title, "again"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(Session, LargeClipIsWrittenOutWhileTheLoopRuns) {
    OpenAndSettle();
    QSignalSpy activated(session.get(), &SceneSession::sceneActivated);
    // Another process holds the file: the clip cannot be read until it lets go, so the
    // activation only ends after the loop has ticked, which it cannot if the copy held it.
    auto peer = std::make_unique<Peer>(path);
    peer->Exec("begin exclusive");
    Ticker ticker;
    session->Activate(KeyOf(0));
    EXPECT_TRUE(session->Active() == nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticker.ticks >= 5; }, kDeadlineMs));
    EXPECT_EQ(activated.count(), 0);
    peer->Exec("commit");
    ASSERT_TRUE(activated.wait(kDeadlineMs) || activated.count() == 1);
    ASSERT_NE(session->Active(), nullptr);
    EXPECT_TRUE(session->Active()->hasClip);
    EXPECT_EQ(ClipBytes(), peer->Blob("select video from scenes where id = 1"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(Session, TheNewestActivationWins) {
    OpenAndSettle();
    QSignalSpy started(session.get(), &SceneSession::sceneActivation);
    QSignalSpy activated(session.get(), &SceneSession::sceneActivated);
    auto peer = std::make_unique<Peer>(path);
    peer->Exec("begin exclusive");
    session->Activate(KeyOf(0));  // waits for the lock on the database thread
    session->Activate(KeyOf(2));
    session->Activate(KeyOf(1));
    EXPECT_EQ(started.count(), 3);  // each one drops the scene before it at once
    peer->Exec("commit");
    ASSERT_TRUE(Settled());
    ASSERT_EQ(activated.count(), 1);
    const auto scene = activated.at(0).at(0).value<ActiveScene>();
    EXPECT_EQ(scene.key.id, "2");
    EXPECT_EQ(scene.sourcePosition, "5.0");  // a REAL as the list shows it
    EXPECT_EQ(session->Active()->key.id, "2");
    EXPECT_EQ(ClipBytes(), QByteArray("OggS"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // A scene without a clip is told as such; the file is there, empty.
    session->Activate(KeyOf(2));
    ASSERT_TRUE(activated.wait(kDeadlineMs) || activated.count() == 2);
    EXPECT_FALSE(session->Active()->hasClip);
    EXPECT_EQ(ClipBytes(), QByteArray());
}

TEST_F(Session, AFailureReachesTheUserOnceWithTheFileAndTheReason) {
    struct Case {
        const char* name;
        QString file;
        QString reason;
    };
    const QString garbage = dir.filePath("notes.db");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    const QString foreign = dir.filePath("foreign.db");
    Peer(foreign).Exec("create table foo (a)");
    const Case cases[] = {
        {"not a database", garbage, "file is not a database"},
        {"missing", dir.filePath("gone/none.db"), "unable to open database file"},
        {"no scenes table", foreign, "no such table: scenes"},
    };
    OpenAndSettle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        QSignalSpy failedOpen(session.get(), &SceneSession::openFailed);
        ASSERT_TRUE(session->Open(c.file, SortKey::Id));
        ASSERT_TRUE(Settled());
        ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
        EXPECT_TRUE(messages[0].contains(c.file)) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(c.reason)) << messages[0].toStdString();
        EXPECT_EQ(failedOpen.count(), 1);
        // The database open before stays open and in use.
        EXPECT_EQ(session->DatabasePath(), path);
        EXPECT_EQ(session->List()->Size(), 3u);
    }
}

TEST_F(Session, SaveOnALockedDatabaseKeepsTheLoopRunningUntilTheLockTimesOut) {
    OpenAndSettle();
    QSignalSpy saved(session.get(), &SceneSession::sceneSaved);
    QSignalSpy refused(session.get(), &SceneSession::saveFailed);
    Peer peer(path);
    peer.Exec("begin exclusive");
    Ticker ticker;
    ASSERT_TRUE(session->Save(KeyOf(1), {FieldEdit{SceneField::Title, "renamed"}}));
    EXPECT_TRUE(session->StepRunning());
    // One step at a time, and no other database meanwhile.
    EXPECT_FALSE(session->Delete(KeyOf(2)));
    EXPECT_FALSE(session->Open(path, SortKey::Id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticker.ticks >= 5; }, kDeadlineMs));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(refused.count(), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("database is locked")) << messages[0].toStdString();
    peer.Exec("commit");

    // Once the file is free the same save goes through, the list is read again with it, and the
    // step can be undone.
    messages.clear();
    ASSERT_TRUE(session->Save(KeyOf(1), {FieldEdit{SceneField::Title, "renamed"}}));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(session->List()->Text(SceneField::Title, 1), "renamed");
    EXPECT_EQ(session->UndoLabel(), "Save of scene 2");
    ASSERT_TRUE(session->Undo());
    ASSERT_TRUE(Settled());
    EXPECT_EQ(session->List()->Text(SceneField::Title, 1), "small");
    EXPECT_EQ(peer.Blob("select title from scenes where id = 2"), QByteArray("small"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(Session, ASaveOfARowChangedSinceItWasShownIsHeldBackUntilForced) {
    OpenAndSettle();
    QSignalSpy saved(session.get(), &SceneSession::sceneSaved);
    QSignalSpy conflicts(session.get(), &SceneSession::saveConflict);
    QSignalSpy refused(session.get(), &SceneSession::saveFailed);
    // A second instance on the same file saves the title first.
    SceneSession other(SceneSession::Places{dir.filePath("8.ogv"), dir.path() + "/", "8_"});
    ASSERT_TRUE(other.Open(path, SortKey::Id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.Idle(); }, kDeadlineMs));
    ASSERT_TRUE(other.Save(KeyOf(1), {FieldEdit{SceneField::Title, "theirs"}},
                           {ShownField{SceneField::Title, "small"}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.Idle(); }, kDeadlineMs));
    Peer peer(path);
    ASSERT_EQ(peer.Blob("select title from scenes where id = 2"), QByteArray("theirs"));

    // This one still shows "small": its save is held back, nothing written, nothing recorded.
    ASSERT_TRUE(session->Save(KeyOf(1), {FieldEdit{SceneField::Title, "mine"}},
                              {ShownField{SceneField::Title, "small"}}));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(conflicts.count(), 1);
    EXPECT_EQ(refused.count(), 1) << "no save was started from the question";
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(peer.Blob("select title from scenes where id = 2"), QByteArray("theirs"));
    EXPECT_TRUE(session->UndoLabel().isEmpty());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // Shown as it is now, or without a check (the user said to save over it): written.
    ASSERT_TRUE(session->Save(KeyOf(1), {FieldEdit{SceneField::Title, "mine"}},
                              {ShownField{SceneField::Title, "theirs"}}));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(peer.Blob("select title from scenes where id = 2"), QByteArray("mine"));
    ASSERT_TRUE(session->Save(KeyOf(1), {FieldEdit{SceneField::Title, "forced"}}));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(peer.Blob("select title from scenes where id = 2"), QByteArray("forced"));
    EXPECT_EQ(saved.count(), 2);
    EXPECT_EQ(conflicts.count(), 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// The edit model's questions are the session's: a conflict's "Save over it" is answered with a new
// request (saved once, recorded once), and a move away from unsaved edits asks once and does what
// the answer says.
class SessionEdits : public Session {
  protected:
    void SetUp() override {
        Session::SetUp();
        session->SetDialogs(&dialogs);
        OpenAndSettle();
    }
    // The editor filled from row `index` as the description does, then a title typed.
    void TypeTitle(size_t index, const QString& title) {
        SceneEdits::Texts texts;
        for (SceneField field : kSceneFields) texts[field] = session->List()->Text(field, index);
        session->Edits().Fill(KeyOf(index), *session->List(), index, texts);
        session->Edits().Set(SceneField::Title, title);
        ASSERT_TRUE(session->Edits().Unsaved());
    }

    ScriptedDialogs dialogs;
};

TEST_F(SessionEdits, AConflictAnsweredSaveOverItIsANewRequestThatSavesOnce) {
    QSignalSpy saved(session.get(), &SceneSession::sceneSaved);
    QSignalSpy conflicts(session.get(), &SceneSession::saveConflict);
    QSignalSpy refused(session.get(), &SceneSession::saveFailed);
    TypeTitle(1, "mine");
    Peer peer(path);
    peer.Exec("update scenes set title = 'theirs' where id = 2");
    int moves = 0;
    dialogs.yesNoAnswers = {true};
    ASSERT_TRUE(session->SaveEdits([&] { ++moves; }));
    ASSERT_TRUE(Settled());
    ASSERT_EQ(conflicts.count(), 1);
    EXPECT_EQ(
        dialogs.questions,
        QStringList{"Scene 2 was changed by another program since it was shown. Save over it?"});
    // The answer started another request: the conflict's own id is not the one that saved.
    EXPECT_NE(conflicts.at(0).at(1).value<quint64>(), 0u);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(refused.count(), 0);
    EXPECT_EQ(moves, 1) << "what waited for the save ran once, after it";
    EXPECT_EQ(peer.Blob("select title from scenes where id = 2"), QByteArray("mine"));
    EXPECT_EQ(session->UndoLabel(), "Save of scene 2");
    EXPECT_FALSE(session->Edits().Unsaved());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // Declined: nothing written, the edits stay, and what waited does not happen.
    TypeTitle(1, "again");
    peer.Exec("update scenes set title = 'theirs again' where id = 2");
    dialogs.yesNoAnswers = {false};
    ASSERT_TRUE(session->SaveEdits([&] { ++moves; }));
    ASSERT_TRUE(Settled());
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(peer.Blob("select title from scenes where id = 2"), QByteArray("theirs again"));
    EXPECT_TRUE(session->Edits().Unsaved());
}

TEST_F(SessionEdits, LeavingUnsavedEditsAsksOnceAndDoesWhatTheAnswerSays) {
    using Answer = Dialogs::SaveAnswer;
    struct Case {
        const char* name;
        Answer answer;
        Leaving leaving;
        const char* stored;  // the title in the file afterwards
        int moves;           // how often what waited for the save ran
    };
    const Case cases[] = {
        {"Save", Answer::Save, Leaving::Saving, "typed 0", 1},
        {"Discard", Answer::Discard, Leaving::Free, "typed 0", 0},
        {"Cancel", Answer::Cancel, Leaving::Stays, "typed 0", 0},
    };
    Peer peer(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.unsavedQuestions.clear();
        TypeTitle(1, c.answer == Answer::Save ? "typed 0" : "not stored");
        dialogs.unsavedAnswers = {c.answer};
        int moves = 0;
        EXPECT_EQ(session->LeaveActiveScene([&] { ++moves; }), c.leaving);
        ASSERT_TRUE(Settled());
        EXPECT_EQ(dialogs.unsavedQuestions, QStringList{"Save changes to scene 2?"});
        EXPECT_EQ(moves, c.moves);
        EXPECT_EQ(peer.Blob("select title from scenes where id = 2"), QByteArray(c.stored));
        EXPECT_EQ(session->Edits().Unsaved(), c.answer == Answer::Cancel);
        // Settled edits are not asked about again.
        if (c.answer != Answer::Cancel) {
            EXPECT_EQ(session->LeaveActiveScene({}), Leaving::Free);
            EXPECT_EQ(dialogs.unsavedQuestions.size(), 1);
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}
