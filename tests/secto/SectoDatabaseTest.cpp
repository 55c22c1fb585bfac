// The real secto on databases it did not make, or shares: two runs at once, ids of every kind,
// a table with columns it cannot fill, a failed insert, and a file that is no scene database.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include "SectoProcess.h"

namespace orvanta {
namespace {

using test::Fixture;
using test::RawDb;
using test::RunSecto;
using test::ScenesTable;
using test::SectoRun;

QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

// Rows of earlier scenes, as another tool may have written them.
QString InsertOld(const QString& id) {
    return "insert into scenes (id, title, file, position, video) values (" + id +
           ", 'old', '/old.mp4', '0', x'00')";
}

// (file, position) pairs held by more than one row.
QStringList Doubled(const QString& database) {
    return RawDb(database).Rows(
        "select file, cast(position as real), count(*) from scenes "
        "group by file, cast(position as real) having count(*) > 1");
}

// Two runs on one database at once: the second waits for, or skips, what the first writes; no
// scene is written twice, and between them they add each scene once. Into a new file and into an
// existing scene database.
TEST(SectoDatabase, TwoRunsAtOnceWriteEachSceneOnce) {
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing database" : "new file");
        QTemporaryDir dir;
        const QString database = dir.filePath("shared.db");
        int before = 0;
        if (existing) {
            const SectoRun made = RunSecto({database, Fixture("plain.ogv")});
            ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
            before = 1;
        }
        const QStringList arguments{"--jobs", "1", database, Fixture("joined.mp4"),
                                    Fixture("plain.ogv")};
        QProcess one, two;
        test::StartSecto(one, arguments);
        test::StartSecto(two, arguments);
        const SectoRun first = test::FinishSecto(one);
        const SectoRun second = test::FinishSecto(two);
        EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
        EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
        EXPECT_EQ(Doubled(database).join('\n').toStdString(), "");
        EXPECT_EQ(RawDb(database).Rows("select count(*), count(distinct id) from scenes"),
                  QStringList{"12|12"});
        EXPECT_EQ(first.End("added").toInt() + second.End("added").toInt(), 12 - before);
        EXPECT_EQ(first.End("failed"), "0");
        EXPECT_EQ(second.End("failed"), "0");
    }
}

// New ids are unique whatever the id column holds: integers, texts that order otherwise ("9"
// after "10"), reals, words; also where the table insists on unique ids.
TEST(SectoDatabase, NewIdsAreUniqueWhateverTheIdColumnsType) {
    struct Case {
        const char* name;
        std::string id;
        QStringList old;
    } cases[] = {
        {"integer primary key", "integer primary key", {"5", "7"}},
        {"text", "text", {"'9'", "'10'"}},
        {"text primary key", "text primary key", {"'9'", "'10'", "'2'"}},
        {"text unique, not null", "text unique not null", {"'9'", "'10'"}},
        {"no type, mixed classes", "", {"10", "'12'", "12.5", "'abc'", "'9'"}},
        {"int primary key (no rowid alias)", "int primary key", {"'9'", "10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString database = dir.filePath("ids.db");
        {
            RawDb db(database);
            ASSERT_EQ(db.TryExec(ScenesTable().Id(c.id)), "");
            for (const QString& id : c.old) ASSERT_EQ(db.TryExec(InsertOld(id)), "");
        }
        const SectoRun run = RunSecto({"--max-length", "1", database, Fixture("plain.ogv")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.End("added"), "3");
        EXPECT_EQ(run.End("failed"), "0");
        const QStringList ids = RawDb(database).Rows("select cast(id as text) from scenes");
        EXPECT_EQ(ids.size(), c.old.size() + 3);
        EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), ids.size())
            << ids.join(' ').toStdString();
        // The scene records name the ids the rows got.
        QStringList told;
        for (const auto& scene : run.Of("scene")) told << scene.fields["id"];
        EXPECT_EQ(told.size(), 3);
        for (const QString& id : told) EXPECT_TRUE(ids.contains(id)) << id.toStdString();
    }
}

// A row the table refuses (here a trigger) is a failed scene, counted and named; the other
// scenes are written.
TEST(SectoDatabase, ARefusedRowIsCountedAsFailed) {
    QTemporaryDir dir;
    const QString database = dir.filePath("picky.db");
    {
        RawDb db(database);
        ASSERT_EQ(db.TryExec(ScenesTable()), "");
        ASSERT_EQ(db.TryExec("create trigger picky before insert on scenes when new.title like "
                             "'%scene 2' begin select raise(abort, 'no second scenes here'); end"),
                  "");
    }
    const SectoRun run = RunSecto({"--max-length", "1", database, Fixture("plain.ogv")});
    EXPECT_EQ(run.exitCode, 4) << run.err.toStdString();
    EXPECT_EQ(run.End("added"), "2");
    EXPECT_EQ(run.End("failed"), "1");
    const auto failed = run.Of("failed");
    ASSERT_EQ(failed.size(), 1u) << run.out.toStdString();
    EXPECT_EQ(failed[0].fields["scene"], "2");
    EXPECT_TRUE(failed[0].fields["reason"].contains("no second scenes here"));
    EXPECT_TRUE(run.err.contains("no second scenes here")) << run.err.toStdString();
    EXPECT_EQ(RawDb(database).Rows("select title from scenes order by position"),
              (QStringList{"plain.ogv, scene 1", "plain.ogv, scene 3"}));
}

// A column secto cannot fill (NOT NULL without a default) is refused by name before any video is
// read, and the file stays as it was; columns it may leave alone are fine.
TEST(SectoDatabase, RefusesATableWithAColumnItCannotFill) {
    struct Case {
        const char* name;
        ScenesTable table;
        int exitCode;
        const char* stderrHas;
    } cases[] = {
        {"not null, no default", ScenesTable().Column("owner", "text not null"), 1, "\"owner\""},
        {"two of them", ScenesTable().Column("owner", "not null").Column("kind", "int not null"), 1,
         "\"kind\""},
        {"not null with a default", ScenesTable().Column("owner", "text not null default 'me'"), 0,
         ""},
        {"may be null", ScenesTable().Column("owner", "text"), 0, ""},
        {"a second rowid name",
         ScenesTable().Id("text").Column("rid", "integer primary key not null"), 0, ""},
        {"its own coordinates not null, a video without a place",
         ScenesTable(ScenesTable::Types::None)
             .Column("latitude", "not null")
             .Column("longitude", "not null"),
         0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString database = dir.filePath("extra.db");
        ASSERT_EQ(RawDb(database).TryExec(c.table), "");
        const QByteArray before = Bytes(database);
        const SectoRun run = RunSecto({database, Fixture("plain.ogv")});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.stderrHas)) << run.err.toStdString();
        if (c.exitCode != 0) {
            EXPECT_TRUE(run.Of("source").empty()) << "refused only after reading the videos";
            EXPECT_TRUE(Bytes(database) == before) << "the file was changed";
        } else {
            EXPECT_EQ(RawDb(database).Rows("select count(*) from scenes"), QStringList{"1"});
        }
    }
}

// A database that holds other tables and no table scenes is refused with their names and left
// as it was, unless --add-table asks for the table to be added; an empty file is a new database.
TEST(SectoDatabase, RefusesAForeignFileUnlessAsked) {
    QTemporaryDir dir;
    const QString foreign = dir.filePath("accounts.db");
    {
        RawDb db(foreign);
        ASSERT_EQ(
            db.TryExec("create table customers (name text); create table invoices (total); "
                       "insert into customers values ('Ada'); insert into invoices values (3)"),
            "");
    }
    const QByteArray before = Bytes(foreign);
    const SectoRun refused = RunSecto({foreign, Fixture("plain.ogv")});
    EXPECT_EQ(refused.exitCode, 1);
    for (const char* text : {"accounts.db", "customers", "invoices", "--add-table"})
        EXPECT_TRUE(refused.err.contains(text)) << text << ": " << refused.err.toStdString();
    EXPECT_TRUE(refused.Of("source").empty());
    EXPECT_TRUE(Bytes(foreign) == before) << "the file was changed";

    const SectoRun asked = RunSecto({"--add-table", foreign, Fixture("plain.ogv")});
    ASSERT_EQ(asked.exitCode, 0) << asked.err.toStdString();
    EXPECT_EQ(asked.End("added"), "1");
    RawDb db(foreign);
    EXPECT_EQ(db.Rows("select count(*) from scenes"), QStringList{"1"});
    EXPECT_EQ(db.Rows("select name from customers union all select total from invoices"),
              (QStringList{"Ada", "3"}));

    const QString empty = dir.filePath("empty.db");
    {
        QFile file(empty);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const SectoRun intoEmpty = RunSecto({empty, Fixture("plain.ogv")});
    ASSERT_EQ(intoEmpty.exitCode, 0) << intoEmpty.err.toStdString();
    EXPECT_EQ(RawDb(empty).Rows("select count(*) from scenes"), QStringList{"1"});
    EXPECT_EQ(RawDb(empty).Rows("pragma page_size"), QStringList{"65536"});
}

}  // namespace
}  // namespace orvanta
