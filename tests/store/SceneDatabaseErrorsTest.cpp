// Bad input for the scene database: each gives a clear error carrying SQLite's message and loses
// nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>

#include "store/SceneDatabase.h"
#include "store/StoreTestSupport.h"

namespace orvanta {
namespace {

using test::RawDb;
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
        raw.Exec(test::kScenesSchema);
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
        db->ReadSceneList(SortKey::Id);
        FAIL() << "listed a missing table";
    } catch (const DatabaseStatementError& e) {
        EXPECT_STREQ(e.what(), "no such table: scenes");
    }
    EXPECT_THROW(db->ExtractClip("1", dir_.filePath("c.ogv")), DatabaseStatementError);
    EXPECT_THROW(db->ReadAllClips([](const QString&) { return QString("x"); }),
                 DatabaseStatementError);
    EXPECT_THROW(db->SaveScene("1", SceneEdit{}), DatabaseStatementError);
    EXPECT_THROW(db->DeleteScene("1"), DatabaseStatementError);
    db.reset();

    {
        RawDb raw(path_);
        raw.Exec(
            "create table scenes (id integer primary key, scene, priority, date, time, title, "
            "location, "
            "latitude, longitude, description, file, position, duration)");
        raw.Exec("insert into scenes (id, scene) values (1, 'one')");
    }
    db = SceneDatabase::Open(path_);
    for (SortKey key : {SortKey::Id, SortKey::Persons}) {
        try {
            db->ReadSceneList(key);
            FAIL() << "listed without the column persons";
        } catch (const DatabaseStatementError& e) {
            EXPECT_STREQ(e.what(), "no such column: persons");
        }
    }
    const QString target = dir_.filePath("c.ogv");
    test::WriteFileBytes(target, "previous clip");
    try {
        db->ExtractClip("1", target);
        FAIL() << "extracted a clip without the column video";
    } catch (const DatabaseStatementError& e) {
        EXPECT_STREQ(e.what(), "no such column: video");
    }
    EXPECT_EQ(test::ReadFileBytes(target), "previous clip");
    EXPECT_THROW(db->SaveScene("1", SceneEdit{}), DatabaseStatementError);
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
        raw.Exec(test::kScenesSchema);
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
        db->ReadSceneList(SortKey::Id,
                          [&](SceneFields&& row) { before.push_back(std::move(row)); });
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
        db->ExtractClip("5000", target);
        FAIL() << "extracted a clip through a damaged page";
    } catch (const DatabaseReadError& e) {
        EXPECT_STREQ(e.what(), "database disk image is malformed");
    }
    EXPECT_EQ(test::ReadFileBytes(target), "previous clip");
    EXPECT_EQ(test::FolderEntries(dir_.path()), (std::vector<std::string>{"7.ogv", "scenes.db"}));
}

TEST_F(SceneDatabaseErrorsTest, AReadOnlyFileIsReadButRefusesChanges) {
    MakeScenes();
    ASSERT_EQ(::chmod(QFile::encodeName(path_).constData(), 0444), 0);
    {
        WithoutPermissionOverride asPlainUser;
        // The check that the test really runs without write access, root or not.
        ASSERT_FALSE(QFile(path_).open(QIODevice::ReadWrite));
        auto db = SceneDatabase::Open(path_);
        ASSERT_EQ(db->ReadSceneList(SortKey::Id).size(), 2u);
        EXPECT_TRUE(db->ExtractClip("1", dir_.filePath("c.ogv")));
        SceneEdit edit;
        edit.scene = "changed";
        try {
            db->SaveScene("1", edit);
            FAIL() << "saved into a read-only file";
        } catch (const DatabaseStatementError& e) {
            EXPECT_STREQ(e.what(), "attempt to write a readonly database");
        }
        EXPECT_THROW(db->DeleteScene("2"), DatabaseStatementError);
        // Still usable for reading after the failures.
        EXPECT_EQ(db->ReadSceneList(SortKey::Id)[0][1], "one");
    }
    EXPECT_EQ(Scenes(), "1one,2two");
}

TEST_F(SceneDatabaseErrorsTest,
       ADatabaseLockedByAnotherProgramFailsAfterTheBusyWaitAndChangesNothing) {
    MakeScenes();
    auto db = SceneDatabase::Open(path_);
    RawDb other(path_, false);
    other.Exec("begin exclusive");
    SceneEdit edit;
    edit.scene = "changed";
    const auto start = std::chrono::steady_clock::now();
    try {
        db->SaveScene("1", edit);
        FAIL() << "saved into a locked database";
    } catch (const DatabaseStatementError& e) {
        EXPECT_STREQ(e.what(), "database is locked");
    }
    // It waited for the other program before giving up rather than failing at once.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_THROW(db->ReadSceneList(SortKey::Id), DatabaseStatementError);
    other.Exec("rollback");
    EXPECT_EQ(Scenes(), "1one,2two");
    // Once the other program lets go, the same connection works again.
    db->SaveScene("1", edit);
    EXPECT_EQ(Scenes(), "1changed,2two");
}

}  // namespace
}  // namespace orvanta
