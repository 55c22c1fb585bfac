#pragma once
// A prepared SQLite statement, finalized with its holder: every value goes in bound, every column
// comes out through it.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "store/StoredValue.h"

namespace orvanta {

class SqliteConnection;

class SqliteStatement {
  public:
    // Prepares `sql`; throws DatabaseStatementError with SQLite's message when it cannot.
    SqliteStatement(SqliteConnection& db, const std::string& sql);
    ~SqliteStatement() { sqlite3_finalize(stmt_); }
    SqliteStatement(SqliteStatement&& other) noexcept : stmt_(other.stmt_) {
        other.stmt_ = nullptr;
    }
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters are 1-based. Each bind throws DatabaseStatementError when SQLite refuses it (a
    // value too big, no such parameter).
    void BindNull(int index);
    void BindInt64(int index, std::int64_t value);
    void BindDouble(int index, double value);
    // Text bytes in `encoding` (SQLITE_UTF8, or the UTF-16 form the database stores), copied.
    void BindText(int index, std::string_view bytes, int encoding = SQLITE_UTF8);
    // `size` bytes from `data`, copied unless `copy` is false (then they must stay until the
    // statement has run). A null `data` binds NULL, as SQLite does.
    void BindBlob(int index, const void* data, std::uint64_t size, bool copy = true);
    // A blob of zeros, to be filled through SqliteBlob.
    void BindZeroBlob(int index, std::uint64_t size);
    // A value in its own storage class; a zero-length blob stays a blob, not NULL.
    void BindValue(int index, const StoredValue& value, int encoding = SQLITE_UTF8);

    // SQLITE_ROW, SQLITE_DONE or an error code (the message is then the connection's).
    int Step() { return sqlite3_step(stmt_); }
    // True on a row, false when done; throws DatabaseStatementError on an error.
    bool Next();
    // Throws DatabaseStatementError with the connection's message.
    [[noreturn]] void Fail() const;

    // Columns are 0-based; what they hand out is valid until the next step.
    int ColumnType(int column) const { return sqlite3_column_type(stmt_, column); }
    std::int64_t Int64(int column) const { return sqlite3_column_int64(stmt_, column); }
    double Double(int column) const { return sqlite3_column_double(stmt_, column); }
    // SQLite's text of the column as UTF-8 (a number converted in place).
    std::string_view Text(int column) const;
    // The bytes as stored: a text in the database's own encoding, nothing converted.
    std::string_view Bytes(int column) const;
    // The value with its storage class, a text as UTF-8.
    StoredValue Value(int column) const;
    // The column as the list shows it: NULL "", a REAL its RealTextBytes (kept in `real`),
    // anything else SQLite's text. The type is asked first: asking for the text converts a
    // number in place.
    std::string_view ShownText(int column, std::string& real) const;

    sqlite3_stmt* get() const { return stmt_; }

  private:
    void Check(int rc) const;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace orvanta
