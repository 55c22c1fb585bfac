#pragma once
// The one row a scene is, and the one rule that finds it: by its rowid where the table has row
// ids, else by its id compared as text, which must then name exactly one row.
#include <cstdint>
#include <optional>
#include <string>

namespace orvanta {

class SqliteConnection;
class SqliteStatement;
struct SceneTable;

struct RowKey {
    std::optional<std::int64_t> rowid;
    // The id as the list shows it, UTF-8 bytes.
    std::string id;

    // " where ..." picking the key's row, with the parameters ?1 to ?3 (bound by Bind). Without a
    // rowid, the rows whose id reads as the key's text, compared in the id's own storage class:
    // a REAL 2.0 shows "2.0" and matches neither the text "2.0" nor the integer 2; a NULL id
    // shows "". Throws DatabaseStatementError when the key is a rowid and the table has none.
    std::string Where(const SceneTable& table) const;
    void Bind(SqliteStatement& statement) const;
    // The first parameter free for the caller's values after Where's.
    static constexpr int kFirstFreeParameter = 4;

    // Throws AmbiguousSceneError when the key is an id that several rows hold: any change would
    // hit rows the user never saw. A rowid names one row at most.
    void RefuseSharedId(SqliteConnection& db, const SceneTable& table) const;
};

}  // namespace orvanta
