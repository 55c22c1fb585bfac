#pragma once
// A prepared SQLite statement that finalizes itself, and the small helpers the store builds on.
#include <sqlite3.h>

#include <QString>
#include <string>

namespace orvanta {

// SQLite's message for the connection's last failure.
std::string SqliteMessage(sqlite3* db);

class SqliteStatement {
  public:
    // Prepares `sql`; throws DatabaseStatementError with SQLite's message when it cannot.
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement() { sqlite3_finalize(stmt_); }
    SqliteStatement(SqliteStatement&& other) noexcept : stmt_(other.stmt_) {
        other.stmt_ = nullptr;
    }
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds a text parameter (1-based), copied by SQLite.
    void BindText(int index, const QString& text);
    void BindInt64(int index, sqlite3_int64 value);
    // SQLITE_ROW, SQLITE_DONE or an error code (the message is then SqliteMessage of the
    // connection).
    int Step() { return sqlite3_step(stmt_); }
    sqlite3_stmt* get() const { return stmt_; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// The text of a field as the store reads it: NULL gives "", a floating-point value its shortest
// round-trip text with a point (55.75 -> "55.75", 3.0 -> "3.0"), anything else SQLite's text.
QString FieldText(sqlite3_stmt* stmt, int column);

// The shortest text that reads back as `value`, always with a point or an exponent, never with
// the locale's decimal comma.
QString RealText(double value);
// The same as ASCII bytes.
std::string RealTextBytes(double value);

}  // namespace orvanta
