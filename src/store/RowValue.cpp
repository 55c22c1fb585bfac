#include "store/RowValue.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "store/ReadAheadVfs.h"
#include "store/RowKey.h"
#include "store/SceneTable.h"
#include "store/SqliteBlob.h"
#include "store/SqliteConnection.h"
#include "store/SqliteStatement.h"

namespace orvanta {

namespace {

// A REAL compared bit for bit: -0.0 is not 0.0 once written back.
bool SameReal(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

bool SameValue(const RowValue& a, const RowValue& b) {
    if (a.stored.type != b.stored.type) return false;
    switch (a.stored.type) {
        case StoredValue::Type::Null:
            return true;
        case StoredValue::Type::Integer:
            return a.stored.integer == b.stored.integer;
        case StoredValue::Type::Real:
            return SameReal(a.stored.real, b.stored.real);
        case StoredValue::Type::Text:
        case StoredValue::Type::Blob:
            break;
    }
    if (a.size != b.size) return false;
    if (!a.file && !b.file) return a.stored.bytes == b.stored.bytes;
    if (!a.file || !b.file) return false;
    return a.file->SameBytes(*b.file);
}

bool RowHolds(SqliteConnection& db, const SceneTable& table, const RowKey& row,
              const std::string& column, const RowValue& value) {
    const std::string name = QuotedName(column);
    // The value itself only for a number: typeof() reads no content.
    SqliteStatement select(db, "select typeof(" + name + "), case when typeof(" + name +
                                   ") in ('integer','real') then " + name + " end from scenes" +
                                   row.Where(table));
    row.Bind(select);
    if (!select.Next()) return false;
    const std::string_view type = select.Text(0);
    const StoredValue& stored = value.stored;
    switch (stored.type) {
        case StoredValue::Type::Null:
            return type == "null";
        case StoredValue::Type::Integer:
            return type == "integer" && select.Int64(1) == stored.integer;
        case StoredValue::Type::Real:
            return type == "real" && SameReal(select.Double(1), stored.real);
        case StoredValue::Type::Text:
            if (type != "text") return false;
            break;
        case StoredValue::Type::Blob:
            if (type != "blob") return false;
            break;
    }
    if (!table.HasRowids()) {
        SqliteStatement bytes(db, "select " + name + " from scenes" + row.Where(table));
        row.Bind(bytes);
        if (!bytes.Next()) return false;
        const std::string_view now = bytes.Bytes(0);
        return value.file ? now == value.file->ReadAll() : now == stored.bytes;
    }
    SqliteBlob blob(db, column, *row.rowid, SqliteBlob::Access::Read);
    if (blob.Size() != value.size) return false;
    if (!value.file) {
        std::string now(static_cast<size_t>(value.size), '\0');
        if (value.size > 0) blob.Read(now.data(), static_cast<int>(value.size), 0);
        return now == stored.bytes;
    }
    bool same = true;
    std::vector<char> now(
        static_cast<size_t>(std::min<std::int64_t>(value.size, SpillFile::kPiece)));
    value.file->ForEachPiece([&](const char* data, int n, std::int64_t offset) {
        if (!same) return;
        blob.Read(now.data(), n, static_cast<int>(offset));
        same = std::memcmp(data, now.data(), static_cast<size_t>(n)) == 0;
    });
    return same;
}

int TextEncoding(SqliteConnection& db) {
    SqliteStatement pragma(db, "pragma encoding");
    if (pragma.Step() != SQLITE_ROW) return SQLITE_UTF8;
    const std::string name(pragma.Text(0));
    if (sqlite3_stricmp(name.c_str(), "UTF-16le") == 0) return SQLITE_UTF16LE;
    if (sqlite3_stricmp(name.c_str(), "UTF-16be") == 0) return SQLITE_UTF16BE;
    return SQLITE_UTF8;
}

void BindRowValue(SqliteStatement& statement, int index, const RowValue& value, int encoding) {
    if (!value.file) {
        statement.BindValue(index, value.stored, encoding);
    } else if (value.stored.type == StoredValue::Type::Text) {
        statement.BindText(index, value.file->ReadAll(), encoding);
    } else {
        // The space is made here in one go; FillBlob writes into it piece by piece.
        statement.BindZeroBlob(index, static_cast<std::uint64_t>(value.size));
    }
}

void FillBlob(SqliteConnection& db, const std::string& column, std::int64_t rowid,
              const RowValue& value) {
    if (value.stored.type != StoredValue::Type::Blob || !value.file) return;
    // Each page is read before it is written (its link to the next one stays): in large windows.
    ReadAheadScope readAhead(db.get());
    SqliteBlob blob(db, column, rowid, SqliteBlob::Access::Write);
    value.file->ForEachPiece([&](const char* data, int n, std::int64_t offset) {
        blob.Write(data, n, static_cast<int>(offset));
    });
}

}  // namespace orvanta
