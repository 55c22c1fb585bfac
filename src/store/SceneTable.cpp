#include "store/SceneTable.h"

#include "store/DatabaseErrors.h"
#include "store/SqliteConnection.h"
#include "store/SqliteStatement.h"

namespace orvanta {

namespace {

// Case-insensitive, as SQLite matches column names, so a column "ROWID" takes the name rowid.
bool SameName(const std::string& a, const std::string& b) {
    return sqlite3_stricmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

std::string QuotedName(const std::string& name) {
    // Each double quote is doubled: a"b becomes "a""b".
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + '"';
}

SceneTable SceneTable::Read(SqliteConnection& db) {
    SceneTable table;
    std::vector<std::string> every;
    SqliteStatement info(db, "select name, hidden from pragma_table_xinfo('scenes')");
    while (info.Next()) {
        every.emplace_back(info.Text(0));
        // A nonzero hidden value marks a generated column, which is kept only in `every`.
        if (info.Int64(1) == 0) table.columns.push_back(every.back());
    }
    if (every.empty()) throw DatabaseStatementError("no such table: scenes");
    // A column may take any of the rowid's names; the first name left free reaches the rowid.
    for (const char* name : {"rowid", "_rowid_", "oid"}) {
        bool taken = false;
        for (const auto& column : every) taken = taken || SameName(column, name);
        if (taken) continue;
        try {
            // Only prepared, never run; a prepare that fails means the table has no rowid.
            SqliteStatement probe(db, std::string("select ") + name + " from scenes limit 0");
            table.rowidName = name;
        } catch (const DatabaseStatementError&) {
            // a table WITHOUT ROWID
        }
        // Only the first free name is tried.
        break;
    }
    return table;
}

int UpdateRow(SqliteConnection& db, const SceneTable& table, const RowKey& key,
              const std::vector<std::string>& columns,
              const std::function<void(SqliteStatement&, int index, size_t i)>& bind) {
    key.RefuseSharedId(db, table);
    if (columns.empty()) return 0;
    std::string sets;
    for (size_t i = 0; i < columns.size(); ++i)
        sets += (i > 0 ? ", " : "") + QuotedName(columns[i]) + " = ?" +
                std::to_string(RowKey::kFirstFreeParameter + static_cast<int>(i));
    SqliteStatement update(db, "update scenes set " + sets + key.Where(table));
    key.Bind(update);
    for (size_t i = 0; i < columns.size(); ++i)
        bind(update, RowKey::kFirstFreeParameter + static_cast<int>(i), i);
    update.Next();
    return db.Changes();
}

int DeleteRow(SqliteConnection& db, const SceneTable& table, const RowKey& key) {
    key.RefuseSharedId(db, table);
    SqliteStatement remove(db, "delete from scenes" + key.Where(table));
    key.Bind(remove);
    remove.Next();
    return db.Changes();
}

}  // namespace orvanta
