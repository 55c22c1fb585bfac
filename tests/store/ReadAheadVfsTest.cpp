// Reads through the read-ahead windows on a real file: every read sees what was written under the
// same lock, whichever way the reads run through the file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <map>
#include <string>

#include "store/ReadAheadVfs.h"
#include "store/SqliteConnection.h"
#include "store/SqliteStatement.h"
#include "store/SqliteTransaction.h"

namespace orvanta {
namespace {

constexpr int kRows = 400;

std::string RowBytes(int key, int version) {
    // Nearly a page each, so that rows and pages go together and a window holds many of them.
    return std::string(3000, static_cast<char>('a' + (key * 7 + version) % 26)) +
           std::to_string(key) + "/" + std::to_string(version);
}

TEST(ReadAheadVfs, ReadsSeeEveryWriteMadeUnderTheSameLockForwardsAndBackwards) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SqliteConnection db(dir.filePath("t.db").toStdString(),
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, ReadAheadVfsName());
    // A small cache: written pages are spilled to the file and read back from it.
    db.Exec(
        "pragma page_size = 4096; pragma cache_size = 10; create table t (k integer primary "
        "key, v blob)");
    std::map<int, std::string> expected;
    {
        SqliteTransaction fill(db);
        SqliteStatement insert(db, "insert into t values (?1, ?2)");
        for (int k = 0; k < kRows; ++k) {
            expected[k] = RowBytes(k, 0);
            insert.BindInt64(1, k);
            insert.BindBlob(2, expected[k].data(), expected[k].size());
            insert.Next();
            sqlite3_reset(insert.get());
        }
        fill.Commit();
    }
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "backwards" : "forwards");
        SqliteTransaction write(db);
        ReadAheadScope readAhead(db.get());
        SqliteStatement select(db, "select v from t where k = ?1");
        SqliteStatement update(db, "update t set v = ?2 where k = ?1");
        const int step = backwards ? -1 : 1;
        for (int i = 0; i < kRows; ++i) {
            const int k = backwards ? kRows - 1 - i : i;
            select.BindInt64(1, k);
            ASSERT_TRUE(select.Next());
            ASSERT_EQ(select.Bytes(0), expected[k]) << "row " << k;
            sqlite3_reset(select.get());
            // A row some pages ahead, inside the window just read, changes before it is read.
            const int ahead = k + 20 * step;
            if (i % 5 == 0 && ahead >= 0 && ahead < kRows) {
                expected[ahead] = RowBytes(ahead, i + 1);
                update.BindInt64(1, ahead);
                update.BindBlob(2, expected[ahead].data(), expected[ahead].size());
                update.Next();
                sqlite3_reset(update.get());
            }
        }
        write.Commit();
    }
}

}  // namespace
}  // namespace orvanta
