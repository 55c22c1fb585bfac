// Undo and redo of saves and deletes on SQLite files made here and on a copy of the sample
// database. A row's state is compared as typeof() and hex() of every column, so a value that
// comes back with the right text but the wrong storage class, or with one byte changed, shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <random>

#include "store/SceneDatabase.h"
#include "store/SceneHistory.h"
#include "store/StoreTestSupport.h"

namespace orvanta {
namespace {

using test::ById;
using test::ByRowid;
using test::RawDb;
using test::ScenesTable;
using test::SqlText;
using ::testing::HasSubstr;

// A clip of three pieces and a bit, so that piece boundaries and a short last piece are crossed.
QByteArray RandomBytes(int size, unsigned seed) {
    std::mt19937 random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes) b = static_cast<char>(random());
    return bytes;
}

class SceneHistoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("scenes.db");
        work_ = dir_.filePath("work");
        ASSERT_TRUE(QDir().mkpath(work_));
    }

    void MakeTable(const SqlText& schema = ScenesTable()) { RawDb(path_).Exec(schema); }

    std::unique_ptr<SceneHistory> History(SceneHistory::Options options = {}) {
        return std::make_unique<SceneHistory>(path_, work_, QStringLiteral("7_"), options);
    }

    void SetClip(sqlite3_int64 rowid, const QByteArray& clip) {
        RawDb raw(path_, false);
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw.get(), "update scenes set video = ? where rowid = ?", -1,
                                     &stmt, nullptr),
                  SQLITE_OK);
        sqlite3_bind_blob(stmt, 1, clip.constData(), static_cast<int>(clip.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 2, rowid);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
        sqlite3_finalize(stmt);
    }

    // Every matching row as "rowid|type:hex|type:hex...", one line each, in rowid order
    // (key order for a table without rowids).
    std::string State(const std::string& where = "1", bool withRowid = true) {
        RawDb raw(path_, false);
        std::string columns;
        sqlite3_stmt* info = nullptr;
        sqlite3_prepare_v2(raw.get(), "select name from pragma_table_info('scenes')", -1, &info,
                           nullptr);
        while (sqlite3_step(info) == SQLITE_ROW) {
            const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(info, 0));
            columns += "||'|'||typeof(\"" + name + "\")||':'||hex(\"" + name + "\")";
        }
        sqlite3_finalize(info);
        const std::string first = withRowid ? "rowid" : "''";
        return raw.Text("select group_concat(s, char(10)) from (select " + first + columns +
                        " as s from scenes where " + where + " order by " +
                        (withRowid ? "rowid" : "1") + ")");
    }

    std::vector<std::string> SpillFiles() { return test::FolderEntries(work_); }

    // One byte of the row's clip changed in place by another connection, its size kept.
    void WriteClipByte(sqlite3_int64 rowid, int offset, char byte) {
        RawDb raw(path_, false);
        sqlite3_blob* blob = nullptr;
        ASSERT_EQ(sqlite3_blob_open(raw.get(), "main", "scenes", "video", rowid, 1, &blob),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_blob_write(blob, &byte, 1, offset), SQLITE_OK);
        sqlite3_blob_close(blob);
    }

    QTemporaryDir dir_;
    QString path_;
    QString work_;
};

TEST_F(SceneHistoryTest, UndoOfASaveRestoresEachValueWithItsStorageClassAndRedoReappliesIt) {
    struct Case {
        const char* name;
        const char* column;
        const char* before;  // SQL literals
        const char* after;
    };
    const Case cases[] = {
        {"real in an untyped column", "latitude", "55.75", "'55.75'"},
        {"null", "longitude", "NULL", "'12.5'"},
        {"integer beyond a double's precision", "longitude", "9007199254740993", "1.5"},
        {"blob in a text column", "title", "x'00ff41'", "'plain'"},
        {"invalid UTF-8 in a text column", "description", "cast(x'ff41fe00c3' as text)", "'ok'"},
        {"empty text, not null", "scene", "''", "NULL"},
        {"empty blob, not null", "video", "x''", "NULL"},
        {"long text in a file", "persons", "cast(randomblob(300000) as text)", "'x'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path_);
        MakeTable();
        RawDb raw(path_, false);
        raw.Exec(
            std::string("insert into scenes (id, scene, latitude, video) values (1, 'a', 1.0, "
                        "x'0102'), (2, 'b', 2.0, x'03')"));
        raw.Exec(std::string("update scenes set ") + c.column + " = " + c.before + " where id = 1");
        const std::string before = State();
        auto history = History();

        auto pending = history->BeginSave(ByRowid(1));
        raw.Exec(std::string("update scenes set ") + c.column + " = " + c.after + " where id = 1");
        ASSERT_TRUE(history->CommitSave(std::move(pending)));
        const std::string after = State();
        ASSERT_NE(before, after);
        EXPECT_EQ(history->UndoLabel(), QStringLiteral("Save of scene 1"));

        history->Undo();
        EXPECT_EQ(State(), before);
        EXPECT_FALSE(history->CanUndo());
        ASSERT_TRUE(history->CanRedo());
        history->Redo();
        EXPECT_EQ(State(), after);
        EXPECT_TRUE(history->CanUndo());
        EXPECT_FALSE(history->CanRedo());
    }
}

TEST_F(SceneHistoryTest, UndoOfADeletePutsTheRowAndItsClipBackByteForByte) {
    MakeTable();
    const QByteArray clip = RandomBytes(3 * (1 << 20) + 12345, 1);
    {
        RawDb raw(path_, false);
        raw.Exec(
            "insert into scenes (id, scene, priority, latitude, longitude, title, description) "
            "values (4, 'kept', '1', 55.75, NULL, x'00ff', cast(x'ff41' as text)),"
            " (9, 'gone', '2', -3.5, 7, 'tïtle', 'line one\nline two')");
    }
    SetClip(9, clip);  // the id is the rowid
    const std::string before = State();
    auto history = History();

    auto pending = history->BeginDelete(ByRowid(9));
    EXPECT_EQ(SpillFiles().size(), 1u) << "the clip goes to a file";
    RawDb(path_, false).Exec("delete from scenes where id = 9");
    ASSERT_TRUE(history->CommitDelete(std::move(pending)));
    const std::string deleted = State();
    EXPECT_EQ(history->UndoLabel(), QStringLiteral("Delete of scene 9"));

    EXPECT_EQ(history->Undo().scene.id, QStringLiteral("9"));
    EXPECT_EQ(State(), before);
    EXPECT_EQ(RawDb(path_, false).Blob("select video from scenes where id = 9"), clip);

    EXPECT_EQ(history->Redo().scene.id, QStringLiteral("9"));
    EXPECT_EQ(State(), deleted);
    history->Undo();
    EXPECT_EQ(State(), before);
}

TEST_F(SceneHistoryTest, DeleteCopiesAndDeletesInOneTransactionOrLeavesTheRow) {
    MakeTable();
    const QByteArray clip = RandomBytes(2 * (1 << 20) + 777, 5);
    RawDb raw(path_, false);
    raw.Exec("insert into scenes (id, scene) values (4, 'kept'), (9, 'gone')");
    SetClip(9, clip);
    const std::string before = State();
    auto history = History();

    // A failure at the delete itself: the copy is dropped with its file, nothing recorded.
    raw.Exec(
        "create trigger kept before delete on scenes begin select raise(abort, 'scenes are "
        "kept'); end");
    EXPECT_THROW(
        try { history->Delete(ByRowid(9)); } catch (const DatabaseStatementError& e) {
            EXPECT_THAT(e.what(), HasSubstr("scenes are kept"));
            throw;
        },
        DatabaseStatementError);
    EXPECT_EQ(State(), before);
    EXPECT_FALSE(history->CanUndo());
    EXPECT_TRUE(SpillFiles().empty());
    EXPECT_THROW(history->Delete(ById("12")), DatabaseStatementError) << "no such scene";
    raw.Exec("drop trigger kept");

    EXPECT_EQ(history->Delete(ById("9")).scene.id, QStringLiteral("9"));
    EXPECT_EQ(raw.Text("select group_concat(id) from scenes"), "4");
    EXPECT_EQ(SpillFiles().size(), 1u);
    EXPECT_EQ(history->UndoLabel(), QStringLiteral("Delete of scene 9"));
    EXPECT_EQ(history->Undo().scene.id, QStringLiteral("9"));
    EXPECT_EQ(State(), before);
    EXPECT_EQ(raw.Blob("select video from scenes where id = 9"), clip);
    // A new delete is a new branch: the undone one cannot be redone.
    history->Delete(ByRowid(4));
    EXPECT_FALSE(history->CanRedo());
    EXPECT_EQ(history->UndoLabel(), QStringLiteral("Delete of scene 4"));
}

TEST_F(SceneHistoryTest, EveryRowOfTheSampleDatabaseComesBackWhileTheStoreHasItOpen) {
    const char* fixtures = std::getenv("ORVANTA_FIXTURE_DIR");
    ASSERT_TRUE(fixtures) << "ORVANTA_FIXTURE_DIR is not set";
    ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(fixtures) + "/sample.db", path_));
    auto store = SceneDatabase::Open(path_);
    const std::vector<SceneFields> listed = test::SceneTexts(*store, SortKey::Id);
    ASSERT_GE(listed.size(), 3u);
    const std::string original = State();
    RawDb raw(path_, false);
    const std::string rowids = raw.Text("select group_concat(rowid) from scenes");
    const std::string longClips =
        raw.Text("select count(*) from scenes where length(video) > 65536");
    auto history = History();

    for (const QString& rowid : QString::fromStdString(rowids).split(u',')) {
        auto pending = history->BeginDelete(ByRowid(rowid.toLongLong()));
        raw.Exec("delete from scenes where rowid = " + rowid.toStdString());
        ASSERT_TRUE(history->CommitDelete(std::move(pending)));
    }
    EXPECT_EQ(raw.Text("select count(*) from scenes"), "0");
    EXPECT_EQ(std::to_string(SpillFiles().size()), longClips);
    while (history->CanUndo()) history->Undo();
    EXPECT_EQ(State(), original);
    EXPECT_TRUE(test::SceneTexts(*store, SortKey::Id) == listed);
}

TEST_F(SceneHistoryTest, StepsUndoNewestFirstAndRedoInTheirOrder) {
    MakeTable();
    RawDb raw(path_, false);
    raw.Exec("insert into scenes (id, scene, video) values (1, 'one', x'01'), (2, 'two', x'02')");
    auto history = History();
    std::vector<std::string> states{State()};
    const auto save = [&](const std::string& sql) {
        auto pending = history->BeginSave(ById("1"));
        raw.Exec(sql);
        ASSERT_TRUE(history->CommitSave(std::move(pending)));
        states.push_back(State());
    };
    save("update scenes set scene = 'first' where id = 1");
    save("update scenes set scene = 'second', priority = 3 where id = 1");
    auto pending = history->BeginDelete(ById("1"));
    raw.Exec("delete from scenes where id = 1");
    ASSERT_TRUE(history->CommitDelete(std::move(pending)));
    states.push_back(State());

    for (size_t i = states.size() - 1; i > 0; --i) {
        history->Undo();
        EXPECT_EQ(State(), states[i - 1]) << "after undoing step " << i;
    }
    EXPECT_FALSE(history->CanUndo());
    for (size_t i = 1; i < states.size(); ++i) {
        history->Redo();
        EXPECT_EQ(State(), states[i]) << "after redoing step " << i;
    }
    EXPECT_FALSE(history->CanRedo());
}

TEST_F(SceneHistoryTest, ANewChangeAfterAnUndoClearsTheRedoSteps) {
    MakeTable();
    RawDb raw(path_, false);
    raw.Exec("insert into scenes (id, scene) values (1, 'one')");
    auto history = History();
    auto pending = history->BeginSave(ByRowid(1));
    raw.Exec("update scenes set scene = 'edited' where id = 1");
    history->CommitSave(std::move(pending));
    history->Undo();
    ASSERT_TRUE(history->CanRedo());

    pending = history->BeginSave(ByRowid(1));
    raw.Exec("update scenes set title = 'other' where id = 1");
    history->CommitSave(std::move(pending));
    EXPECT_FALSE(history->CanRedo());
    const HistoryOutcome none = history->Redo();
    EXPECT_FALSE(none) << "the first edit must not come back";
    EXPECT_EQ(none.scene.id, QString());
    EXPECT_EQ(raw.Text("select scene from scenes"), "one");
    history->Undo();
    EXPECT_EQ(raw.Text("select coalesce(title, 'null') || scene from scenes"), "nullone");
}

TEST_F(SceneHistoryTest, TheClipFileGoesWhenItsStepLeavesTheHistory) {
    enum class Drop { RedoCleared, Cleared, Destroyed, NotCommitted };
    const std::pair<const char*, Drop> cases[] = {{"redo steps cleared", Drop::RedoCleared},
                                                  {"history cleared", Drop::Cleared},
                                                  {"history destroyed", Drop::Destroyed},
                                                  {"snapshot dropped", Drop::NotCommitted}};
    for (const auto& [name, drop] : cases) {
        SCOPED_TRACE(name);
        QFile::remove(path_);
        MakeTable();
        RawDb raw(path_, false);
        raw.Exec("insert into scenes (id, scene) values (1, 'one'), (2, 'two')");
        SetClip(1, RandomBytes(200000, 2));
        auto history = History();
        {
            auto pending = history->BeginDelete(ByRowid(1));
            ASSERT_EQ(SpillFiles().size(), 1u);
            EXPECT_EQ(SpillFiles()[0].rfind("7_undo-", 0), 0u) << SpillFiles()[0];
            if (drop == Drop::NotCommitted) continue;  // the pending snapshot ends here
            raw.Exec("delete from scenes where rowid = 1");
            ASSERT_TRUE(history->CommitDelete(std::move(pending)));
        }
        ASSERT_EQ(SpillFiles().size(), 1u);
        switch (drop) {
            case Drop::RedoCleared: {
                history->Undo();
                EXPECT_EQ(SpillFiles().size(), 1u) << "the redo step still needs it";
                auto pending = history->BeginSave(ByRowid(2));
                raw.Exec("update scenes set scene = 'new' where rowid = 2");
                history->CommitSave(std::move(pending));
                break;
            }
            case Drop::Cleared:
                history->Clear();
                EXPECT_FALSE(history->CanUndo());
                break;
            default:
                history.reset();
                break;
        }
        EXPECT_TRUE(SpillFiles().empty());
    }
    EXPECT_TRUE(SpillFiles().empty());
}

TEST_F(SceneHistoryTest, AFailedUndoReportsSqlitesMessageAndKeepsTheStep) {
    MakeTable();
    RawDb raw(path_, false);
    raw.Exec("insert into scenes (id, scene) values (1, 'one'), (2, 'two')");
    SetClip(2, RandomBytes(150000, 3));
    SceneHistory::Options options;
    options.busyTimeoutMs = 50;
    auto history = History(options);
    auto save = history->BeginSave(ByRowid(1));
    raw.Exec("update scenes set scene = 'edited' where id = 1");
    ASSERT_TRUE(history->CommitSave(std::move(save)));

    // Another connection is writing: the undo cannot begin.
    raw.Exec("begin immediate");
    try {
        history->Undo();
        ADD_FAILURE() << "undo ran while another connection held the write lock";
    } catch (const DatabaseStatementError& e) {
        EXPECT_THAT(e.what(), HasSubstr("locked"));
    }
    raw.Exec("rollback");
    EXPECT_TRUE(history->CanUndo());
    EXPECT_FALSE(history->CanRedo());
    EXPECT_EQ(raw.Text("select scene from scenes where id = 1"), "edited");
    history->Undo();
    EXPECT_EQ(raw.Text("select scene from scenes where id = 1"), "one");
    history->Redo();

    // The insert of a deleted row fails part way (after its clip was made): nothing is left.
    auto remove = history->BeginDelete(ByRowid(2));
    raw.Exec("delete from scenes where id = 2");
    ASSERT_TRUE(history->CommitDelete(std::move(remove)));
    raw.Exec(
        "create trigger closed after insert on scenes begin select raise(abort, 'no new "
        "scenes'); end");
    EXPECT_THROW(
        try { history->Undo(); } catch (const DatabaseStatementError& e) {
            EXPECT_THAT(e.what(), HasSubstr("no new scenes"));
            throw;
        },
        DatabaseStatementError);
    EXPECT_EQ(raw.Text("select group_concat(scene) from scenes"), "edited");
    EXPECT_EQ(history->UndoLabel(), QStringLiteral("Delete of scene 2"));
    EXPECT_EQ(SpillFiles().size(), 1u);
    raw.Exec("drop trigger closed");
    history->Undo();
    EXPECT_EQ(raw.Text("select scene from scenes where id = 2"), "two");
    EXPECT_EQ(raw.Text("select length(video) from scenes where id = 2"), "150000");
}

TEST_F(SceneHistoryTest, AStepRefusesARowAnotherWriterChangedOrReplacedAndWritesNothing) {
    // Another process's write between the step and its undo or redo, as another instance or
    // program makes it; `restore` puts back what the step left, after which the step applies.
    struct Case {
        const char* name;
        bool deleteStep;  // the step is a Delete (else a Save of the title)
        bool redo;        // the step is redone (after its undo), else undone
        const char* meanwhile;
        const char* restore;
        const char* says;
    };
    const Case cases[] = {
        {"the saved title changed", false, false, "update scenes set title = 'theirs' where id = 2",
         "update scenes set title = 'mine' where id = 2",
         "changed by another program since (title)"},
        {"the row deleted and a new scene under its id", false, false,
         "delete from scenes where id = 2; insert into scenes (id, title) values (2, 'unrelated')",
         "update scenes set title = 'mine' where id = 2", "(title)"},
        {"the row deleted", false, false, "delete from scenes where id = 2",
         "insert into scenes (id, title) values (2, 'mine')", "no longer in the database"},
        {"the undone title changed before the redo", false, true,
         "update scenes set title = 'theirs' where id = 2",
         "update scenes set title = 'small' where id = 2", "(title)"},
        {"the restored row changed before the redo of its delete", true, true,
         "update scenes set persons = 'someone' where id = 2",
         "update scenes set persons = NULL where id = 2", "(persons)"},
        {"the restored clip changed before the redo of its delete", true, true,
         "update scenes set video = x'00' where id = 2",
         "update scenes set video = x'4f676753' where id = 2", "(video)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path_);
        MakeTable();
        RawDb raw(path_, false);
        raw.Exec(
            "insert into scenes (id, title, video) values (1, 'one', x'01'), (2, 'small', "
            "x'4f676753')");
        auto history = History();
        if (c.deleteStep) {
            history->Delete(ById("2"));
        } else {
            auto save = history->BeginSave(ById("2"), {"title"});
            raw.Exec("update scenes set title = 'mine' where id = 2");
            ASSERT_TRUE(history->CommitSave(std::move(save)));
        }
        if (c.redo) history->Undo();
        raw.Exec(c.meanwhile);
        const std::string theirs = State();
        const QString label = c.redo ? history->RedoLabel() : history->UndoLabel();
        try {
            c.redo ? history->Redo() : history->Undo();
            ADD_FAILURE() << "the step wrote over the other writer's change";
        } catch (const StepConflictError& e) {
            EXPECT_THAT(e.what(), HasSubstr("Scene 2 "));
            EXPECT_THAT(e.what(), HasSubstr(c.says));
            EXPECT_THAT(e.what(), HasSubstr("nothing was changed"));
        }
        EXPECT_EQ(State(), theirs) << "nothing written";
        EXPECT_EQ(c.redo ? history->RedoLabel() : history->UndoLabel(), label) << "step kept";
        // Once the row is as the step left it again, the step applies.
        raw.Exec(c.restore);
        c.redo ? history->Redo() : history->Undo();
        if (c.deleteStep)
            EXPECT_EQ(raw.Text("select count(*) from scenes where id = 2"), "0");
        else
            EXPECT_EQ(raw.Text("select title from scenes where id = 2"), c.redo ? "mine" : "small");
    }
}

TEST_F(SceneHistoryTest, AStepRightAfterTheHistorysOwnStillSeesAnotherWritersByteInTheClip) {
    // Right after its own write the history skips comparing the row unless another connection
    // has written since. One byte changed in the middle of a long clip, its size kept, must still
    // stop the redo of its delete.
    MakeTable();
    RawDb raw(path_, false);
    raw.Exec("insert into scenes (id, scene) values (1, 'one'), (2, 'two')");
    const int size = 3 * (1 << 20) + 5;
    const QByteArray clip = RandomBytes(size, 8);
    SetClip(2, clip);
    auto history = History();
    ASSERT_TRUE(history->Delete(ById("2")));
    ASSERT_TRUE(history->Undo());
    const std::string restored = State();
    // Nobody else wrote in between: both go through.
    ASSERT_TRUE(history->Redo());
    ASSERT_TRUE(history->Undo());
    EXPECT_EQ(State(), restored);

    WriteClipByte(2, size / 2, static_cast<char>(clip[size / 2] ^ 0x20));
    const std::string theirs = State();
    try {
        history->Redo();
        ADD_FAILURE() << "the redo deleted a clip another program changed";
    } catch (const StepConflictError& e) {
        EXPECT_THAT(e.what(), HasSubstr("(video)"));
    }
    EXPECT_EQ(State(), theirs);
    WriteClipByte(2, size / 2, clip[size / 2]);
    ASSERT_TRUE(history->Redo());
    EXPECT_EQ(raw.Text("select count(*) from scenes where id = 2"), "0");
}

TEST_F(SceneHistoryTest, AClipPutBackIntoFreedPagesComesOutWholeAgain) {
    // SQLite links a clip put back into freed pages backwards through the file, so the next copy
    // of it reads the file backwards; a write back reads each page just before writing it while
    // earlier pages are written out. Both go through the read-ahead windows.
    MakeTable();
    RawDb raw(path_, false);
    raw.Exec("insert into scenes (id, scene) values (1, 'one'), (2, 'two')");
    const QByteArray clip = RandomBytes(6 * (1 << 20) + 77, 9);
    SetClip(1, clip);
    auto history = History();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(history->Delete(ByRowid(1)));
        ASSERT_TRUE(history->Undo());
        EXPECT_EQ(raw.Blob("select video from scenes where rowid = 1"), clip);
        EXPECT_EQ(raw.Text("pragma integrity_check"), "ok");
    }
    // Only meaningful while the clip's pages do run backwards.
    const std::string backwards = raw.Text(
        "with chain as (select pageno, row_number() over (order by path) as n from dbstat "
        "where name = 'scenes' and pagetype = 'overflow') select count(*) > (select count(*) "
        "from chain) / 2 from chain a join chain b on b.n = a.n + 1 and b.pageno < a.pageno");
    EXPECT_EQ(backwards, "1");
}

TEST_F(SceneHistoryTest, AKillInsideADeleteOrAnUndoLeavesTheSceneWholeOrDeleted) {
    // A process that deletes and undoes a long clip for ever, killed while it copies the clip
    // out or while its write transaction is open: the file is whole, the other scene untouched,
    // and the scene is there byte for byte or gone (its history died with the process).
    MakeTable();
    RawDb(path_, false).Exec("insert into scenes (id, scene) values (1, 'kept')");
    const QByteArray clip = RandomBytes(4 * (1 << 20) + 3, 10);
    const std::string kept = State("id = 1");
    const QString journal = path_ + "-journal";
    // Where the kill lands: while the delete copies the clip out, as the delete's transaction
    // begins (the first journal), or while the undo writes the clip back (after the second
    // journal, once the database file has been written to one to four times).
    struct Kill {
        const char* where;
        int journals;  // 0: when the copy's file appears
        int writes;
    };
    const Kill kills[] = {{"in the copy", 0, 0},    {"in the delete", 1, 0},
                          {"in the undo, 1", 2, 1}, {"in the undo, 2", 2, 2},
                          {"in the undo, 3", 2, 3}, {"in the undo, 4", 2, 4}};
    const auto modified = [this] { return QFileInfo(path_).lastModified(); };
    for (const Kill& k : kills) {
        SCOPED_TRACE(k.where);
        if (RawDb(path_, false).Text("select count(*) from scenes where id = 2") == "0") {
            RawDb(path_, false).Exec("insert into scenes (id, scene) values (2, 'big')");
            SetClip(2, clip);
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                auto history = History();
                for (;;) {
                    history->Delete(ById("2"));
                    history->Undo();
                }
            } catch (...) {
            }
            ::_exit(2);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool seen = false;
        int journals = 0, writes = 0;
        bool journalThere = false;
        QDateTime written;
        while (!seen && std::chrono::steady_clock::now() < deadline) {
            if (k.journals == 0) {
                seen = !SpillFiles().empty();
                continue;
            }
            if (journals < k.journals) {
                const bool there = QFile::exists(journal);
                if (there && !journalThere && ++journals == k.journals) written = modified();
                journalThere = there;
            } else if (const QDateTime now = modified(); now != written) {
                written = now;
                ++writes;
            }
            seen = journals == k.journals && writes >= k.writes;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(seen) << "the child never got there";
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own";
        // What the workspace's start-up cleanup does for a dead instance.
        for (const std::string& name : SpillFiles()) QFile::remove(work_ + "/" + name.c_str());

        RawDb raw(path_, false);
        EXPECT_EQ(raw.Text("pragma integrity_check"), "ok");
        EXPECT_EQ(State("id = 1"), kept);
        if (raw.Text("select count(*) from scenes where id = 2") != "0") {
            EXPECT_EQ(raw.Text("select scene from scenes where id = 2"), "big");
            EXPECT_EQ(raw.Blob("select video from scenes where id = 2"), clip);
        }
    }
}

TEST_F(SceneHistoryTest, UndoOfADeleteWhoseIdWasTakenBringsTheRowBackWholeUnderAFreeId) {
    const std::pair<const char*, std::string> schemas[] = {
        {"id is the rowid", ScenesTable().Sql()},
        {"a unique id beside the rowid", ScenesTable().Id("integer unique").Sql()},
    };
    const QByteArray clip = RandomBytes(2 * (1 << 20) + 99, 6);
    for (const auto& [name, schema] : schemas) {
        SCOPED_TRACE(name);
        QFile::remove(path_);
        MakeTable(schema);
        RawDb raw(path_, false);
        raw.Exec(
            "insert into scenes (id, scene, priority, latitude, longitude, title, description) "
            "values (7, 'seven', '1', 1.5, NULL, 'other', 'x'), (20, 'twenty', '2', 55.75, 12, "
            "x'00ff', cast(x'ff41' as text))");
        const std::string rowid20 = raw.Text("select rowid from scenes where id = 20");
        SetClip(std::stoll(rowid20), clip);
        auto history = History();
        // An older save of the scene, to be undone on the row where it comes back.
        auto save = history->BeginSave(ById("20"), {"scene"});
        raw.Exec("update scenes set scene = 'edited' where id = 20");
        ASSERT_TRUE(history->CommitSave(std::move(save)));
        const std::string original = State("id = 20", false);
        ASSERT_EQ(history->Delete(ById("20")).scene.id, QStringLiteral("20"));
        raw.Exec("insert into scenes (id, title) values (20, 'squatter')");
        const std::string squatter = State("id = 20");

        const HistoryOutcome cameBack = history->Undo();
        EXPECT_EQ(cameBack.scene.id, QStringLiteral("21"));
        EXPECT_EQ(cameBack.notice,
                  QStringLiteral("Scene 20 came back as scene 21: another scene has taken the id "
                                 "20 meanwhile."));
        EXPECT_EQ(State("id = 20"), squatter) << "the other scene is untouched";
        std::string back = State("id = 21", false);
        const std::string id21 = "|integer:" + QByteArray("21").toHex().toUpper().toStdString();
        const std::string id20 = "|integer:" + QByteArray("20").toHex().toUpper().toStdString();
        ASSERT_EQ(back.find(id21), 0u) << back;
        back.replace(0, id21.size(), id20);
        EXPECT_EQ(back, original) << "every column as it was, but the id";
        EXPECT_EQ(raw.Blob("select video from scenes where id = 21"), clip);
        EXPECT_EQ(cameBack.scene.rowid,
                  std::stoll(raw.Text("select rowid from scenes where id = 21")));
        EXPECT_EQ(history->RedoLabel(), QStringLiteral("Delete of scene 21"));
        EXPECT_EQ(history->UndoLabel(), QStringLiteral("Save of scene 21"));

        // Redo deletes the scene where it came back, undo puts it there again.
        EXPECT_EQ(history->Redo().scene.id, QStringLiteral("21"));
        EXPECT_EQ(raw.Text("select group_concat(id) from scenes"), "7,20");
        const HistoryOutcome again = history->Undo();
        EXPECT_EQ(again.scene.id, QStringLiteral("21"));
        EXPECT_TRUE(again.notice.isEmpty());
        EXPECT_EQ(raw.Blob("select video from scenes where id = 21"), clip);
        history->Undo();
        EXPECT_EQ(raw.Text("select group_concat(coalesce(scene, '-')) from (select scene from "
                           "scenes order by id)"),
                  "seven,-,twenty");
        EXPECT_EQ(State("id = 20"), squatter);
    }
}

TEST_F(SceneHistoryTest, WithDuplicateIdsOnlyTheOneRowIsTouched) {
    MakeTable(ScenesTable().Id("integer"));
    RawDb raw(path_, false);
    raw.Exec(
        "insert into scenes (id, scene, video) values (5, 'first', x'aa'), (5, 'second', x'bb'),"
        " (6, 'other', NULL)");
    const std::string original = State();
    auto history = History();

    EXPECT_THROW(history->BeginSave(ById("5")), DatabaseStatementError);
    auto save = history->BeginSave(ByRowid(2));
    raw.Exec("update scenes set scene = 'both', video = x'cc' where id = 5");
    ASSERT_TRUE(history->CommitSave(std::move(save)));
    history->Undo();
    EXPECT_EQ(State("rowid = 2"),
              "2|integer:35|text:7365636F6E64|null:|null:|null:|null:|null:|"
              "null:|null:|null:|null:|null:|null:|null:|blob:BB");
    EXPECT_EQ(raw.Text("select scene || hex(video) from scenes where rowid = 1"), "bothCC");
    raw.Exec("update scenes set scene = 'first', video = x'aa' where rowid = 1");
    ASSERT_EQ(State(), original);

    auto remove = history->BeginDelete(ByRowid(1));
    raw.Exec("delete from scenes where rowid = 1");
    ASSERT_TRUE(history->CommitDelete(std::move(remove)));
    history->Undo();
    EXPECT_EQ(State(), original);
    history->Redo();
    EXPECT_EQ(raw.Text("select group_concat(rowid || scene) from scenes"), "2second,3other");
}

TEST_F(SceneHistoryTest, TheHistoryAndTheStoreFindTheSameRowForEachKey) {
    // One rule for both: a key without a rowid names the rows whose id reads as its text, in the
    // id's own storage class, and must name exactly one.
    const auto untypedTable = [] {
        return ScenesTable(ScenesTable::Types::None)
            .Id("")
            .Column("scene", "text")
            .Column("video", "blob");
    };
    const std::string withRowid = untypedTable().Sql();
    const std::string noRowid =
        untypedTable().Column("scene", "text primary key").WithoutRowid().Sql();
    const std::pair<const char*, const char*> cases[] = {
        {"5", "dup1,dup2,null,real,text"},
        {"2.5", "dup1,dup2,int,null,text"},
        {"abc", "dup1,dup2,int,null,real"},
        {"", "dup1,dup2,int,real,text"},
        {"dup", "ambiguous"},
        {"05", "none"},
        {"5.0", "none"},
        {"2.50", "none"},
    };
    const auto scenes = [this] {
        return RawDb(path_, false)
            .Text("select group_concat(scene) from (select scene from scenes order by scene)");
    };
    for (const std::string& schema : {withRowid, noRowid}) {
        for (const auto& [id, expected] : cases) {
            SCOPED_TRACE(schema.substr(schema.size() - 6) + " id '" + id + "'");
            std::string outcomes[2];
            for (std::string& outcome : outcomes) {
                QFile::remove(path_);
                MakeTable(schema);
                RawDb(path_, false)
                    .Exec(
                        "insert into scenes (id, scene) values (5, 'int'), (2.5, 'real'), "
                        "('abc', 'text'), (NULL, 'null'), ('dup', 'dup1'), ('dup', 'dup2')");
                try {
                    if (&outcome == &outcomes[0]) {
                        outcome = SceneDatabase::Open(path_)->DeleteScene(ById(id)) == 1 ? scenes()
                                                                                         : "none";
                    } else {
                        History()->Delete(ById(id));
                        outcome = scenes();
                    }
                } catch (const AmbiguousSceneError&) {
                    outcome = "ambiguous";
                } catch (const SceneGoneError&) {
                    outcome = "none";
                } catch (const DatabaseStatementError& e) {
                    outcome = e.what();
                }
            }
            EXPECT_EQ(outcomes[0], expected) << "the store";
            EXPECT_EQ(outcomes[1], expected) << "the history";
        }
    }
}

TEST_F(SceneHistoryTest, AColumnNamedRowidDoesNotHideTheRowid) {
    MakeTable(ScenesTable().Only({"id", "scene", "video"}).Id("integer").Column("rowid", "text"));
    RawDb raw(path_, false);
    raw.Exec(
        "insert into scenes (id, rowid, scene, video) values (1, '900', 'one', x'01'), "
        "(2, '800', 'two', x'02')");
    const std::string original = State("1", false) + raw.Text(
                                                         "select group_concat(_rowid_) "
                                                         "from scenes");
    auto history = History();
    auto save = history->BeginSave(ByRowid(2));
    raw.Exec("update scenes set rowid = 'x', scene = 'edited' where _rowid_ = 2");
    ASSERT_TRUE(history->CommitSave(std::move(save)));
    auto remove = history->BeginDelete(ByRowid(1));
    raw.Exec("delete from scenes where _rowid_ = 1");
    ASSERT_TRUE(history->CommitDelete(std::move(remove)));
    history->Undo();
    history->Undo();
    EXPECT_EQ(State("1", false) + raw.Text("select group_concat(_rowid_) from scenes"), original);
}

TEST_F(SceneHistoryTest, ATableWithoutRowidsIsReachedByItsId) {
    MakeTable(ScenesTable()
                  .Only({"id", "scene", "latitude", "video"})
                  .Id("text primary key")
                  .WithoutRowid());
    RawDb raw(path_, false);
    raw.Exec(
        "insert into scenes values ('a', 'one', 1.25, x'0102'), ('b', cast(x'ff' as text), NULL, "
        "randomblob(100000))");
    const std::string original = State("1", false);
    auto history = History();
    EXPECT_THROW(history->BeginSave(ByRowid(1)), DatabaseStatementError);

    auto save = history->BeginSave(ById("b"));
    raw.Exec("update scenes set scene = 'x', latitude = '2' where id = 'b'");
    ASSERT_TRUE(history->CommitSave(std::move(save)));
    auto remove = history->BeginDelete(ById("a"));
    raw.Exec("delete from scenes where id = 'a'");
    ASSERT_TRUE(history->CommitDelete(std::move(remove)));
    const std::string changed = State("1", false);

    history->Undo();
    history->Undo();
    EXPECT_EQ(State("1", false), original);
    history->Redo();
    history->Redo();
    EXPECT_EQ(State("1", false), changed);
}

TEST_F(SceneHistoryTest, AChangeThatChangedNothingRecordsNoStep) {
    MakeTable();
    RawDb raw(path_, false);
    raw.Exec("insert into scenes (id, scene, latitude) values (1, 'one', 2.5)");
    auto history = History();
    auto save = history->BeginSave(ByRowid(1));
    raw.Exec("update scenes set scene = 'one', latitude = 2.5 where id = 1");
    EXPECT_FALSE(history->CommitSave(std::move(save)));
    // The same text, but stored as text instead of a number: that is a change.
    save = history->BeginSave(ByRowid(1));
    raw.Exec("update scenes set latitude = '2.5' where id = 1");
    EXPECT_TRUE(history->CommitSave(std::move(save)));
    auto remove = history->BeginDelete(ByRowid(1));
    EXPECT_FALSE(history->CommitDelete(std::move(remove))) << "the row is still there";
    EXPECT_EQ(history->UndoLabel(), QStringLiteral("Save of scene 1"));
    history->Undo();
    EXPECT_EQ(raw.Text("select typeof(latitude) from scenes"), "real");
}

TEST_F(SceneHistoryTest, ASaveOfNamedColumnsLeavesTheClipInTheDatabase) {
    MakeTable();
    RawDb raw(path_, false);
    raw.Exec("insert into scenes (id, scene) values (1, 'one')");
    const QByteArray clip = RandomBytes(500000, 4);
    SetClip(1, clip);
    auto history = History();
    auto save = history->BeginSave(ByRowid(1), {"scene", "TITLE"});
    EXPECT_TRUE(SpillFiles().empty()) << "a save of the texts copies no clip";
    raw.Exec("update scenes set scene = 'two', title = 't' where id = 1");
    ASSERT_TRUE(history->CommitSave(std::move(save)));
    history->Undo();
    EXPECT_EQ(raw.Text("select scene || typeof(title) from scenes"), "onenull");
    EXPECT_EQ(raw.Blob("select video from scenes"), clip);
    EXPECT_THROW(history->BeginSave(ByRowid(1), {"no_such"}), DatabaseStatementError);
}

}  // namespace
}  // namespace orvanta
