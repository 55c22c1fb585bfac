#include "store/SqliteTransaction.h"

#include <sqlite3.h>

#include "store/SqliteConnection.h"

namespace orvanta {

SqliteTransaction::SqliteTransaction(SqliteConnection& db, Lock lock) : db_(db) {
    db_.Exec(lock == Lock::Write ? "begin immediate" : "begin");
}

SqliteTransaction::~SqliteTransaction() {
    // A failed COMMIT can leave the transaction open as well as never committing it.
    if (!sqlite3_get_autocommit(db_.get()))
        sqlite3_exec(db_.get(), "rollback", nullptr, nullptr, nullptr);
}

void SqliteTransaction::Commit() { db_.Exec("commit"); }

}  // namespace orvanta
