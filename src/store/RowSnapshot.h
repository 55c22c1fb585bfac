#pragma once
// One row of the table scenes as the undo history copies it before a change: every column asked
// for, each with its storage class and its bytes as stored (RowValue), a long text or blob
// streamed into a SpillFile by blob I/O, so that the copy of a 300 MB clip costs no memory.
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "store/RowKey.h"
#include "store/RowValue.h"
#include "store/SceneTable.h"

namespace orvanta {

class SqliteConnection;

struct RowSnapshot {
    SceneTable table;  // as the snapshot found it
    int encoding = 0;  // of TEXT bytes, as the database stores them (an SQLITE_UTF* value)
    RowKey key;        // its rowid where the table has them, else the id it was found by
    std::vector<std::string> columns;
    std::vector<RowValue> values;    // one for each of `columns`
    std::optional<size_t> idColumn;  // where the id is among `columns`
    QString id;                      // the scene's id as text (its key's when it has none)

    // Every column index, for a check or a write of the whole row.
    std::vector<size_t> AllColumns() const;
};

// Where and from what size long values go to files.
struct SpillPlace {
    std::string pattern;  // a file name ending in XXXXXX
    int inlineBytes = 0;  // TEXT and BLOB values longer than this go to a file
};

// Reads the key's row inside the caller's transaction (so that every column comes from one state
// of the file). `columns` narrows it to those columns (matched without regard to case), the id
// column always taken as it names the scene; empty means every column. Refuses a shared id
// (AmbiguousSceneError) and an unknown column, and throws DatabaseStatementError when no row is
// the key, DatabaseReadError when a value or its file fails.
RowSnapshot ReadRow(SqliteConnection& db, const RowKey& key, const std::vector<QString>& columns,
                    const SpillPlace& spill);

// Whether any row is the key.
bool RowExists(SqliteConnection& db, const SceneTable& table, const RowKey& key);

// Column names as an SQL list, each quoted and wrapped in `before` ... `after`.
std::string NameList(const std::vector<std::string>& columns, const char* before = "",
                     const char* after = "");

}  // namespace orvanta
