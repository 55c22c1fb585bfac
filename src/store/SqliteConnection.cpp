#include "store/SqliteConnection.h"

#include <sqlite3.h>

#include "store/DatabaseErrors.h"

namespace orvanta {

std::string SqliteMessage(sqlite3* db) {
    const char* message = sqlite3_errmsg(db);
    return message ? message : "unknown SQLite error";
}

void SqliteConnection::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

SqliteConnection::SqliteConnection(const std::string& path, int flags, const char* vfs) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, vfs);
    // SQLite hands out a handle even when the open fails; it carries the message and is closed.
    db_.reset(raw);
    if (rc != SQLITE_OK) throw DatabaseOpenError(raw ? SqliteMessage(raw) : sqlite3_errstr(rc));
}

void SqliteConnection::SetBusyTimeout(int milliseconds) {
    sqlite3_busy_timeout(db_.get(), milliseconds);
}

void SqliteConnection::Exec(const char* sql) {
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
}

int SqliteConnection::Changes() const { return sqlite3_changes(db_.get()); }

void SqliteConnection::Fail() const { throw DatabaseStatementError(Message()); }

}  // namespace orvanta
