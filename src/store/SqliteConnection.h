#pragma once
// One SQLite connection, closed with its holder. The one way the store, the undo history and
// the scene maker open a database file.
#include <memory>
#include <string>

struct sqlite3;

namespace orvanta {

// SQLite's message for the connection's last failure.
std::string SqliteMessage(sqlite3* db);

class SqliteConnection {
  public:
    // Opens `path` (file-system bytes) with sqlite3_open_v2's `flags` through `vfs` (null: the
    // default one). Throws DatabaseOpenError with SQLite's message.
    SqliteConnection(const std::string& path, int flags, const char* vfs = nullptr);
    SqliteConnection(SqliteConnection&&) noexcept = default;
    SqliteConnection& operator=(SqliteConnection&&) noexcept = default;

    sqlite3* get() const { return db_.get(); }
    std::string Message() const { return SqliteMessage(db_.get()); }
    // How long a statement waits for another connection's lock before failing with "locked".
    void SetBusyTimeout(int milliseconds);
    // Runs statements that return no rows; throws DatabaseStatementError with SQLite's message.
    void Exec(const char* sql);
    // The rows changed by the last insert, update or delete.
    int Changes() const;
    // Throws DatabaseStatementError with the connection's message.
    [[noreturn]] void Fail() const;

  private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace orvanta
