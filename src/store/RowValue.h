#pragma once
// One value of a row as the undo history keeps it, compared and written back exactly as stored:
// its storage class, a REAL bit for bit, TEXT as the bytes in the database's own encoding (invalid
// UTF-8 included), BLOB as its bytes. A long TEXT or BLOB has its bytes in a SpillFile, not in
// memory, and is compared and written in pieces.
#include <cstdint>
#include <memory>
#include <string>

#include "store/SpillFile.h"
#include "store/StoredValue.h"

namespace orvanta {

class SqliteConnection;
class SqliteStatement;
struct RowKey;
struct SceneTable;

struct RowValue {
    StoredValue stored;  // a spilled value's bytes are in `file`, not in `stored.bytes`
    std::unique_ptr<SpillFile> file;
    std::int64_t size = 0;  // bytes of a TEXT or BLOB

    bool IsTextOrBlob() const {
        return stored.type == StoredValue::Type::Text || stored.type == StoredValue::Type::Blob;
    }
};

// The same storage class and the same value, bytes compared piece by piece when spilled.
bool SameValue(const RowValue& a, const RowValue& b);

// Whether `column` of the key's row holds `value`, storage class and bytes; false when no row is
// the key. A long text or blob is compared piece by piece, never loaded whole, where the table has
// row ids.
bool RowHolds(SqliteConnection& db, const SceneTable& table, const RowKey& row,
              const std::string& column, const RowValue& value);

// The encoding TEXT is stored in: SQLITE_UTF8, SQLITE_UTF16LE or SQLITE_UTF16BE.
int TextEncoding(SqliteConnection& db);

// Binds the value at `index`. A spilled blob is bound as zeros of its size, which FillBlob fills
// once the statement has run; a spilled text is read whole (SQLite cannot write text in pieces).
void BindRowValue(SqliteStatement& statement, int index, const RowValue& value, int encoding);

// Writes a spilled blob into the zeros BindRowValue left in `column` of the row `rowid`, in
// pieces; does nothing for any other value.
void FillBlob(SqliteConnection& db, const std::string& column, std::int64_t rowid,
              const RowValue& value);

}  // namespace orvanta
