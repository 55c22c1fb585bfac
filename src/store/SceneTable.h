#pragma once
// The table `scenes` as one connection sees it now, and the one way a row of it is changed or
// deleted by its key: the store's Save and Delete and the undo history's steps all go through
// UpdateRow and DeleteRow.
#include <functional>
#include <string>
#include <vector>

#include "store/ColumnList.h"
#include "store/RowKey.h"

namespace orvanta {

class SqliteConnection;
class SqliteStatement;

struct SceneTable {
    // How the rowid is reached here: "rowid", or "_rowid_" or "oid" where a column took that
    // name; empty in a table WITHOUT ROWID.
    std::string rowidName;
    // The stored columns in the table's order; generated ones are left to SQLite.
    std::vector<std::string> columns;

    bool HasRowids() const { return !rowidName.empty(); }
    // Throws DatabaseStatementError with SQLite's message ("no such table: scenes").
    static SceneTable Read(SqliteConnection& db);
};

// Sets `columns` of the key's row, inside the caller's transaction; `bind(statement, index, i)`
// binds the value of columns[i] at `index`. Refuses a shared id (AmbiguousSceneError). Returns the
// number of rows changed, 0 when no row is the key.
int UpdateRow(SqliteConnection& db, const SceneTable& table, const RowKey& key,
              const std::vector<std::string>& columns,
              const std::function<void(SqliteStatement&, int index, size_t i)>& bind);

// Deletes the key's row, inside the caller's transaction. Refuses a shared id
// (AmbiguousSceneError). Returns the number deleted, 0 when no row is the key.
int DeleteRow(SqliteConnection& db, const SceneTable& table, const RowKey& key);

// A name as an SQL identifier, quoted.
std::string QuotedName(const std::string& name);

}  // namespace orvanta
