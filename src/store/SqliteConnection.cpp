#include "store/SqliteConnection.h"

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <optional>

#include "store/DatabaseErrors.h"
#include "store/MovedDatabase.h"

namespace orvanta {
namespace {

// The file each open connection's main database was when it was opened, so that a write refused
// because it was moved can say where it went. Any thread may fail a statement.
std::mutex g_openedMutex;
std::map<sqlite3*, FileIdentity> g_opened;

void RememberOpenedFile(sqlite3* db) {
    const char* path = sqlite3_db_filename(db, "main");
    if (!path || !*path) return;  // in memory or temporary: no file to lose
    if (const std::optional<FileIdentity> identity = IdentityOfPath(path)) {
        const std::lock_guard lock(g_openedMutex);
        g_opened[db] = *identity;
    }
}

std::optional<FileIdentity> OpenedFile(sqlite3* db) {
    const std::lock_guard lock(g_openedMutex);
    const auto found = g_opened.find(db);
    if (found == g_opened.end()) return std::nullopt;
    return found->second;
}

void ForgetOpenedFile(sqlite3* db) {
    const std::lock_guard lock(g_openedMutex);
    g_opened.erase(db);
}

}  // namespace

std::string SqliteMessage(sqlite3* db) {
    // "attempt to write a readonly database" names neither the cause nor where the file went.
    if (sqlite3_extended_errcode(db) == SQLITE_READONLY_DBMOVED) {
        const char* path = sqlite3_db_filename(db, "main");
        return MovedDatabaseMessage(path ? path : "", OpenedFile(db));
    }
    const char* message = sqlite3_errmsg(db);
    return message ? message : "unknown SQLite error";
}

void SqliteConnection::Closer::operator()(sqlite3* db) const {
    ForgetOpenedFile(db);
    sqlite3_close_v2(db);
}

SqliteConnection::SqliteConnection(const std::string& path, int flags, const char* vfs) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, vfs);
    // SQLite hands out a handle even when the open fails; it carries the message and is closed.
    db_.reset(raw);
    if (rc != SQLITE_OK) throw DatabaseOpenError(raw ? SqliteMessage(raw) : sqlite3_errstr(rc));
    RememberOpenedFile(raw);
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
