// Bad input for the scene database: each gives a clear error carrying SQLite's message and loses
// nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <functional>
#include <optional>

#include "store/SceneDatabase.h"
#include "store/SceneHistory.h"
#include "store/StoreTestSupport.h"

namespace orvanta {
namespace {

using test::ById;
using test::RawDb;
using test::ScenesTable;
using test::SqlText;
using ::testing::HasSubstr;

// Root writes to any file whatever its mode. While this lives, the thread runs without the
// capabilities that override file permissions, so a file of mode 0444 really is read-only.
class WithoutPermissionOverride {
  public:
    WithoutPermissionOverride() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        syscall(SYS_capset, &header_, reduced);
    }
    ~WithoutPermissionOverride() { syscall(SYS_capset, &header_, saved_); }

  private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
};

class SceneDatabaseErrorsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("scenes.db");
    }
    void MakeScenes() {
        RawDb raw(path_);
        raw.Exec(test::ScenesTable());
        raw.Exec(
            "insert into scenes (id, scene, video) values (1, 'one', x'0102'), (2, 'two', NULL)");
    }
    std::string Scenes() {
        return RawDb(path_, false).Text("select group_concat(id || scene, ',') from scenes");
    }

    QTemporaryDir dir_;
    QString path_;
};

TEST_F(SceneDatabaseErrorsTest, AMissingFileIsAnErrorAndIsNotCreated) {
    try {
        SceneDatabase::Open(path_);
        FAIL() << "opened a missing file";
    } catch (const DatabaseOpenError& e) {
        EXPECT_STREQ(e.what(), "unable to open database file");
    }
    EXPECT_FALSE(QFileInfo::exists(path_));
    EXPECT_THROW(SceneDatabase::Open(QString()), DatabaseOpenError);
}

TEST_F(SceneDatabaseErrorsTest, AFileThatIsNoDatabaseFailsToOpenAndKeepsItsBytes) {
    const QByteArray text = QByteArray("These are my notes, not a database.\n").repeated(200);
    test::WriteFileBytes(path_, text);
    try {
        SceneDatabase::Open(path_);
        FAIL() << "opened a text file";
    } catch (const DatabaseOpenError& e) {
        EXPECT_STREQ(e.what(), "file is not a database");
    }
    EXPECT_EQ(test::ReadFileBytes(path_), text);
}

TEST_F(SceneDatabaseErrorsTest, ADatabaseWithoutScenesOrWithoutAColumnFailsItsStatements) {
    {
        RawDb raw(path_);
        raw.Exec("create table other (x)");
    }
    auto db = SceneDatabase::Open(path_);
    try {
        test::SceneTexts(*db, SortKey::Id);
        FAIL() << "listed a missing table";
    } catch (const DatabaseStatementError& e) {
        EXPECT_STREQ(e.what(), "no such table: scenes");
    }
    EXPECT_THROW(db->ExtractClip(ById("1"), dir_.filePath("c.ogv")), DatabaseStatementError);
    EXPECT_THROW(db->ReadAllClips([](const QString&) { return QString("x"); }),
                 DatabaseStatementError);
    EXPECT_THROW(db->SaveScene(ById("1"), {{SceneField::Scene, "x"}}), DatabaseStatementError);
    EXPECT_THROW(db->DeleteScene(ById("1")), DatabaseStatementError);
    db.reset();

    {
        RawDb raw(path_);
        raw.Exec(ScenesTable(ScenesTable::Types::None).Without({"persons", "video"}));
        raw.Exec("insert into scenes (id, scene) values (1, 'one')");
    }
    db = SceneDatabase::Open(path_);
    for (SortKey key : {SortKey::Id, SortKey::Persons}) {
        try {
            test::SceneTexts(*db, key);
            FAIL() << "listed without the column persons";
        } catch (const DatabaseStatementError& e) {
            EXPECT_STREQ(e.what(), "no such column: persons");
        }
    }
    const QString target = dir_.filePath("c.ogv");
    test::WriteFileBytes(target, "previous clip");
    try {
        db->ExtractClip(ById("1"), target);
        FAIL() << "extracted a clip without the column video";
    } catch (const DatabaseStatementError& e) {
        EXPECT_STREQ(e.what(), "no such column: video");
    }
    EXPECT_FALSE(QFile::exists(target)) << "another scene's clip would play";
    EXPECT_THROW(db->SaveScene(ById("1"), {{SceneField::Scene, "x"}}), DatabaseStatementError);
    EXPECT_EQ(RawDb(path_, false).Text("select scene from scenes"), "one");
}

// Overwrites `bytes` at `offset` of the file, as a damaged disk would.
void Damage(const QString& path, qint64 offset, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST_F(SceneDatabaseErrorsTest, ADamagedPageFailsTheReadPartWayAndKeepsWhatCameBefore) {
    {
        RawDb raw(path_);
        raw.Exec(test::ScenesTable());
        raw.Exec(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000) "
            "insert into scenes (id, title, description) select i, 'scene ' || i, printf('%.200c', "
            "'x') from n");
        raw.Exec("insert into scenes (id, video) values (5000, randomblob(300000))");
    }
    const qint64 pageSize = 4096;
    const qint64 pages = QFileInfo(path_).size() / pageSize;
    // Page 2 is the table's root; the 2000 rows fill the leaves after it, then the clip's overflow
    // chain. The first leaf is kept whole, a later one gets a page type that does not exist.
    const qint64 damagedLeaf = 40;
    Damage(path_, (damagedLeaf - 1) * pageSize, QByteArray(1, '\x42'));
    auto db = SceneDatabase::Open(path_);
    std::vector<SceneFields> before;
    try {
        db->ReadSceneListBytes(
            SortKey::Id, [&](const SceneDatabase::FieldBytes& row, std::optional<std::int64_t>) {
                before.push_back(test::FieldTexts(row));
            });
        FAIL() << "read through a damaged page";
    } catch (const DatabaseReadError& e) {
        EXPECT_STREQ(e.what(), "database disk image is malformed");
    }
    ASSERT_GT(before.size(), 10u);
    EXPECT_LT(before.size(), 2000u);
    EXPECT_EQ(before[9][5], "scene 10");

    // The clip's chain of overflow pages points past the end of the file half way.
    Damage(path_, (pages - 30) * pageSize, QByteArray("\x7f\xff\xff\xff", 4));
    const QString target = dir_.filePath("7.ogv");
    test::WriteFileBytes(target, "previous clip");
    try {
        db->ExtractClip(ById("5000"), target);
        FAIL() << "extracted a clip through a damaged page";
    } catch (const DatabaseReadError& e) {
        EXPECT_STREQ(e.what(), "database disk image is malformed");
    }
    EXPECT_EQ(test::FolderEntries(dir_.path()), (std::vector<std::string>{"scenes.db"}))
        << "neither the previous clip nor a part of this one stays";
}

TEST_F(SceneDatabaseErrorsTest, AReadOnlyFileIsReadButRefusesChanges) {
    MakeScenes();
    ASSERT_EQ(::chmod(QFile::encodeName(path_).constData(), 0444), 0);
    {
        WithoutPermissionOverride asPlainUser;
        // The check that the test really runs without write access, root or not.
        ASSERT_FALSE(QFile(path_).open(QIODevice::ReadWrite));
        auto db = SceneDatabase::Open(path_);
        ASSERT_EQ(test::SceneTexts(*db, SortKey::Id).size(), 2u);
        EXPECT_TRUE(db->ExtractClip(ById("1"), dir_.filePath("c.ogv")));
        try {
            db->SaveScene(ById("1"), {{SceneField::Scene, "changed"}});
            FAIL() << "saved into a read-only file";
        } catch (const DatabaseStatementError& e) {
            EXPECT_STREQ(e.what(), "attempt to write a readonly database");
        }
        EXPECT_THROW(db->DeleteScene(ById("2")), DatabaseStatementError);
        // Still usable for reading after the failures.
        EXPECT_EQ(test::SceneTexts(*db, SortKey::Id)[0][1], "one");
    }
    EXPECT_EQ(Scenes(), "1one,2two");
}

// A file manager moves the open database away, or another program puts a new file in its place
// or deletes it: SQLite refuses the write as "readonly", which names neither the cause nor where
// the file went. The message says which it was and where the database is now; nothing is
// written, neither by a Save nor by the undo history's Delete.
TEST_F(SceneDatabaseErrorsTest, ADatabaseMovedReplacedOrDeletedWhileOpenSaysWhichAndWhere) {
    struct Case {
        const char* name;
        std::function<void(const QString& path, const QString& elsewhere)> change;
        std::string expected;  // with %1 for the path, %2 for where the database went
        bool keptElsewhere;
    };
    const auto moveAway = [](const QString& path, const QString& elsewhere) {
        ASSERT_EQ(
            ::rename(QFile::encodeName(path).constData(), QFile::encodeName(elsewhere).constData()),
            0);
    };
    const auto newFileAt = [](const QString& path) {
        RawDb fresh(path + ".new");
        fresh.Exec(test::ScenesTable());
        ASSERT_EQ(::rename(QFile::encodeName(path + ".new").constData(),
                           QFile::encodeName(path).constData()),
                  0);
    };
    const Case cases[] = {
        {"moved", moveAway,
         "The database file %1 was moved to %2 while it was open: open it there to change it",
         true},
        {"moved, and another file put in its place",
         [&](const QString& path, const QString& elsewhere) {
             moveAway(path, elsewhere);
             newFileAt(path);
         },
         "The database file %1 was replaced by another file while it was open; the database "
         "that was open is now %2: open it there to change it",
         true},
        {"replaced by another file", [&](const QString& path, const QString&) { newFileAt(path); },
         "The database file %1 was replaced by another file while it was open; the database that "
         "was open is deleted: open the file again to change it",
         false},
        {"deleted",
         [](const QString& path, const QString&) {
             ASSERT_EQ(::unlink(QFile::encodeName(path).constData()), 0);
         },
         "The database file %1 was deleted (or moved where it cannot be found) while it was open",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path_);
        MakeScenes();
        const QString elsewhere = dir_.filePath(QString("moved/%1.db").arg(c.name));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(elsewhere).path()));
        auto db = SceneDatabase::Open(path_);
        SceneHistory history(path_, dir_.path(), "7_");
        ASSERT_EQ(test::SceneTexts(*db, SortKey::Id).size(), 2u);
        c.change(path_, elsewhere);
        const std::string expected = QString::fromStdString(c.expected)
                                         .arg(path_, QFileInfo(elsewhere).absoluteFilePath())
                                         .toStdString();
        try {
            db->SaveScene(ById("1"), {{SceneField::Scene, "changed"}});
            FAIL() << "saved into a file that is gone";
        } catch (const DatabaseStatementError& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
        try {
            history.Delete(ById("2"));
            FAIL() << "deleted from a file that is gone";
        } catch (const DatabaseStatementError& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
        if (c.keptElsewhere) {
            EXPECT_EQ(
                RawDb(elsewhere, false).Text("select group_concat(id || scene, ',') from scenes"),
                "1one,2two");
        }
    }
}

// The list showed the scene, but another program deleted its row since: the undo history's copy
// before a Save or a Delete finds nothing, and says why.
TEST_F(SceneDatabaseErrorsTest, AScenesRowDeletedByAnotherProgramIsSaidToBeDeleted) {
    MakeScenes();
    SceneHistory history(path_, dir_.path(), "7_");
    const std::int64_t rowid =
        std::stoll(RawDb(path_, false).Text("select rowid from scenes where id = 1"));
    RawDb(path_, false).Exec("delete from scenes where id = 1");
    const std::string said = "The scene is no longer in the database: another program deleted it";
    for (const SceneKey& key : {ById("1"), test::ByRowid(rowid)}) {
        SCOPED_TRACE(key.rowid ? "by rowid" : "by id");
        for (const char* action : {"save", "delete"}) {
            SCOPED_TRACE(action);
            try {
                if (std::string(action) == "save")
                    history.BeginSave(key);
                else
                    history.Delete(key);
                FAIL() << "a copy of a row that is gone";
            } catch (const SceneGoneError& e) {
                EXPECT_EQ(std::string(e.what()), said);
            }
        }
    }
    EXPECT_EQ(Scenes(), "2two");
}

TEST_F(SceneDatabaseErrorsTest,
       ADatabaseLockedByAnotherProgramFailsAfterTheBusyWaitAndChangesNothing) {
    MakeScenes();
    auto db = SceneDatabase::Open(path_);
    RawDb other(path_, false);
    other.Exec("begin exclusive");
    const std::vector<FieldEdit> edit{{SceneField::Scene, "changed"}};
    const auto start = std::chrono::steady_clock::now();
    try {
        db->SaveScene(ById("1"), edit);
        FAIL() << "saved into a locked database";
    } catch (const DatabaseStatementError& e) {
        EXPECT_STREQ(e.what(), "database is locked");
    }
    // It waited for the other program before giving up rather than failing at once.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_THROW(test::SceneTexts(*db, SortKey::Id), DatabaseStatementError);
    other.Exec("rollback");
    EXPECT_EQ(Scenes(), "1one,2two");
    // Once the other program lets go, the same connection works again.
    EXPECT_TRUE(db->SaveScene(ById("1"), edit).found);
    EXPECT_EQ(Scenes(), "1changed,2two");
}

// Every field of every row as SQLite holds it, storage class included (quote() keeps the class
// and the exact bytes, hex for blobs), in a fixed order.
QByteArray TableDump(const QString& path) {
    return RawDb(path, false)
        .Blob(
            "select group_concat(d, char(10)) from (select quote(id) || ' ' || quote(scene) || ' '"
            " || quote(priority) || ' ' || quote(date) || ' ' || quote(time) || ' ' || quote(title)"
            " || ' ' || quote(location) || ' ' || quote(latitude) || ' ' || quote(longitude) || ' '"
            " || quote(persons) || ' ' || quote(description) || ' ' || quote(file) || ' ' ||"
            " quote(position) || ' ' || quote(duration) as d from scenes order by scene)");
}

// The odd values that other tools store: a blob title, invalid UTF-8, CR, LF and U+2028 line
// breaks, REAL coordinates and an integer priority.
constexpr const char* kOddRow =
    "(id, scene, priority, date, time, title, location, latitude, longitude, persons, description, "
    "file, position, duration) values (1, 'odd', 3, '2024-01-02', '10:00:00', x'4f6e65ff', "
    "'Caf\xc3\xa9', 55.75, 37.5, "
    "cast(x'416e6e61ff' as text), 'a' || char(10) || 'b' || char(13) || 'c' || char(8232) || 'd', "
    "'f.ogv', '12.5', '3.0')";

// What the store did, in a few words, for the table's expectations.
using Action = std::function<std::string(SceneDatabase& db, const std::vector<SceneKey>& keys)>;

std::string Saved(const SaveResult& r) {
    return r.found ? "saved " + std::to_string(r.changes.size()) : "not found";
}

TEST_F(SceneDatabaseErrorsTest, FaultsAndOddDatabasesChangeOnlyWhatWasEditedOrNothing) {
    const auto untypedTable = [] {
        return ScenesTable(ScenesTable::Types::None)
            .Column("scene", "text")
            .Column("video", "blob");
    };
    const std::string withRowid = untypedTable().Id("integer").Sql();
    const std::string untyped = untypedTable().Id("").Sql();
    const std::string noRowid =
        untypedTable().Id("").Column("scene", "text primary key").WithoutRowid().Sql();
    struct Case {
        const char* name;
        std::string schema;
        std::string rows;  // "(columns) values ...", inserted in this order
        Action action;
        std::string outcome;
        std::string changedSql;  // "" when the file must keep every byte
        bool readOnly = false;   // the file has mode 0444 and is opened so
    };
    const auto save = [](int row, std::vector<FieldEdit> edits) -> Action {
        return [row, edits](SceneDatabase& db, const std::vector<SceneKey>& keys) {
            return Saved(db.SaveScene(keys[static_cast<size_t>(row)], edits));
        };
    };
    const auto remove = [](int row) -> Action {
        return [row](SceneDatabase& db, const std::vector<SceneKey>& keys) {
            return "deleted " + std::to_string(db.DeleteScene(keys[static_cast<size_t>(row)]));
        };
    };
    const std::vector<Case> cases = {
        {"duplicate ids: save changes the shown row only", withRowid,
         "(id, scene, priority) values (7, 'a', 1), (7, 'b', 2)",
         save(1, {{SceneField::Priority, "9"}}), "saved 1",
         "update scenes set priority = 9 where scene = 'b'"},
        {"duplicate ids: delete removes the shown row only", withRowid,
         "(id, scene, priority) values (7, 'a', 1), (7, 'b', 2)", remove(0), "deleted 1",
         "delete from scenes where scene = 'a'"},
        {"duplicate ids without row ids: save refused", noRowid,
         "(id, scene, priority) values (7, 'a', 1), (7, 'b', 2)",
         save(0, {{SceneField::Priority, "9"}}), "ambiguous", ""},
        {"duplicate ids without row ids: delete refused", noRowid,
         "(id, scene, priority) values (7, 'a', 1), (7, 'b', 2)", remove(1), "ambiguous", ""},
        {"a REAL id is found by its row id", untyped, "(id, scene, priority) values (2.0, 'a', 1)",
         save(0, {{SceneField::Priority, "5"}}), "saved 1", "update scenes set priority = 5"},
        {"a NULL id is found by its row id", untyped, "(id, scene, priority) values (NULL, 'a', 1)",
         remove(0), "deleted 1", "delete from scenes"},
        {"a REAL id without row ids is found by its text", noRowid,
         "(id, scene, priority) values (2, 'a', 1), (2.0, 'b', 1)",
         save(1, {{SceneField::Priority, "5"}}), "saved 1",
         "update scenes set priority = 5 where scene = 'b'"},
        {"a NULL id without row ids is found by its empty text", noRowid,
         "(id, scene, priority) values (NULL, 'a', 1), ('x', 'b', 1)", remove(0), "deleted 1",
         "delete from scenes where scene = 'a'"},
        {"odd texts stay byte for byte when another field is saved", withRowid, kOddRow,
         save(0, {{SceneField::Priority, "4"}}), "saved 1", "update scenes set priority = 4"},
        {"numbers stay numbers, other texts become text", withRowid, kOddRow,
         save(0, {{SceneField::Latitude, "55.8"},
                  {SceneField::Longitude, "east"},
                  {SceneField::Title, "Two"},
                  {SceneField::Priority, "3"}}),
         "saved 3",
         "update scenes set latitude = 55.8, longitude = 'east', title = cast('Two' as blob)"},
        {"a row deleted meanwhile is not found", withRowid,
         "(id, scene, priority) values (1, 'a', 1)",
         [](SceneDatabase& db, const std::vector<SceneKey>& keys) {
             RawDb(db.Path(), false).Exec("delete from scenes");
             return Saved(db.SaveScene(keys[0], {{SceneField::Scene, "x"}})) + ", deleted " +
                    std::to_string(db.DeleteScene(keys[0]));
         },
         "not found, deleted 0", "delete from scenes"},
        {"a row deleted meanwhile is not found without row ids", noRowid,
         "(id, scene, priority) values (1, 'a', 1)",
         [](SceneDatabase& db, const std::vector<SceneKey>& keys) {
             RawDb(db.Path(), false).Exec("delete from scenes");
             return Saved(db.SaveScene(keys[0], {{SceneField::Scene, "x"}})) + ", deleted " +
                    std::to_string(db.DeleteScene(keys[0]));
         },
         "not found, deleted 0", "delete from scenes"},
        {"a read-only file refuses both", withRowid, "(id, scene, priority) values (1, 'a', 1)",
         [](SceneDatabase& db, const std::vector<SceneKey>& keys) {
             std::string failures;
             for (int attempt = 0; attempt < 2; ++attempt) {
                 try {
                     if (attempt == 0)
                         db.SaveScene(keys[0], {{SceneField::Scene, "x"}});
                     else
                         db.DeleteScene(keys[0]);
                 } catch (const DatabaseStatementError& e) {
                     failures += std::string(e.what()) + ";";
                 }
             }
             return failures;
         },
         "attempt to write a readonly database;attempt to write a readonly database;", "", true},
        {"a database locked by another program", withRowid,
         "(id, scene, priority) values (1, 'a', 1)",
         [](SceneDatabase& db, const std::vector<SceneKey>& keys) {
             RawDb other(db.Path(), false);
             other.Exec("begin exclusive");
             return Saved(db.SaveScene(keys[0], {{SceneField::Scene, "x"}}));
         },
         "error: database is locked", ""},
        {"a full file system part way through the save", withRowid,
         "(id, scene, priority) values (1, 'a', 1)",
         [](SceneDatabase& db, const std::vector<SceneKey>& keys) {
             // The limit stops the file from growing, as a full disk would.
             const auto previous = std::signal(SIGXFSZ, SIG_IGN);
             rlimit saved{};
             getrlimit(RLIMIT_FSIZE, &saved);
             rlimit small = saved;
             small.rlim_cur = static_cast<rlim_t>(QFileInfo(db.Path()).size());
             setrlimit(RLIMIT_FSIZE, &small);
             std::string outcome;
             try {
                 outcome = Saved(db.SaveScene(
                     keys[0], {{SceneField::Description, QString(200000, QChar(u'x'))}}));
             } catch (const DatabaseStatementError& e) {
                 outcome = std::string("error: ") + e.what();
             }
             setrlimit(RLIMIT_FSIZE, &saved);
             std::signal(SIGXFSZ, previous);
             return outcome.substr(0, 6);
         },
         "error:", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path_);
        const QString expected = dir_.filePath("expected.db");
        QFile::remove(expected);
        {
            RawDb raw(path_);
            raw.Exec(c.schema);
            raw.Exec("insert into scenes " + c.rows);
        }
        ASSERT_TRUE(QFile::copy(path_, expected));
        if (!c.changedSql.empty()) RawDb(expected, false).Exec(c.changedSql);
        const QByteArray before = test::ReadFileBytes(path_);

        std::optional<WithoutPermissionOverride> asPlainUser;
        if (c.readOnly) {
            ::chmod(QFile::encodeName(path_).constData(), 0444);
            asPlainUser.emplace();
        }
        auto db = SceneDatabase::Open(path_);
        std::vector<SceneKey> keys;
        db->ReadSceneListBytes(SortKey::Scene, [&](const SceneDatabase::FieldBytes& row,
                                                   std::optional<std::int64_t> rowid) {
            keys.push_back(SceneKey{rowid, test::FieldTexts(row)[SceneField::Id]});
        });
        std::string outcome;
        try {
            outcome = c.action(*db, keys);
        } catch (const AmbiguousSceneError&) {
            outcome = "ambiguous";
        } catch (const DatabaseStatementError& e) {
            outcome = std::string("error: ") + e.what();
        }
        db.reset();
        asPlainUser.reset();
        ::chmod(QFile::encodeName(path_).constData(), 0644);
        EXPECT_EQ(outcome, c.outcome);
        if (c.changedSql.empty()) {
            EXPECT_TRUE(test::ReadFileBytes(path_) == before) << "the file kept every byte";
        }
        EXPECT_EQ(TableDump(path_), TableDump(expected));
    }
}

}  // namespace
}  // namespace orvanta
