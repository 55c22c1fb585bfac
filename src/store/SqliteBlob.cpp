#include "store/SqliteBlob.h"

#include <sqlite3.h>

#include "store/DatabaseErrors.h"
#include "store/SqliteConnection.h"

namespace orvanta {

SqliteBlob::SqliteBlob(SqliteConnection& db, const std::string& column, std::int64_t rowid,
                       Access access)
    : db_(db), access_(access) {
    const int rc = sqlite3_blob_open(db_.get(), "main", "scenes", column.c_str(), rowid,
                                     access == Access::Write ? 1 : 0, &blob_);
    if (rc != SQLITE_OK) {
        // A failed open may still hand out a handle.
        sqlite3_blob_close(blob_);
        blob_ = nullptr;
        Fail();
    }
}

SqliteBlob::~SqliteBlob() { sqlite3_blob_close(blob_); }

int SqliteBlob::Size() const { return sqlite3_blob_bytes(blob_); }

void SqliteBlob::Read(void* data, int size, int offset) {
    if (sqlite3_blob_read(blob_, data, size, offset) != SQLITE_OK) Fail();
}

void SqliteBlob::Write(const void* data, int size, int offset) {
    if (sqlite3_blob_write(blob_, data, size, offset) != SQLITE_OK) Fail();
}

void SqliteBlob::Fail() const {
    if (access_ == Access::Read) throw DatabaseReadError(db_.Message());
    throw DatabaseStatementError(db_.Message());
}

}  // namespace orvanta
