#pragma once
// One change the undo history can take back and make again, and how each direction is written
// on the history's connection. A Save keeps the values before and after in the columns it
// changed (and the id); a Delete keeps the whole row.
//
// A step applies only to the row it left, as it left it: undo of a Save (redo) only while the row
// still holds the values after (before) in the columns the Save changed and its id, redo of a
// Delete only while the row holds every value it was put back with; otherwise StepConflictError,
// nothing written. Undo of a Delete puts the row back with its rowid, or, when another row took
// its rowid or id meanwhile, under a new rowid and the next free integer id.
//
// Each function runs inside the caller's write transaction and throws on failure (SQLite's words
// as DatabaseStatementError, a value's file as DatabaseReadError); the caller rolls back.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "store/DatabaseErrors.h"
#include "store/RowSnapshot.h"

namespace orvanta {

class SqliteConnection;

// An undo or redo refused because the row is no longer as the step left it. Nothing was written.
struct StepConflictError : DatabaseStatementError {
    using DatabaseStatementError::DatabaseStatementError;
};

struct HistoryStep {
    enum class Kind { Save, Delete };
    Kind kind = Kind::Save;
    // The row's shape and its values before the change. After an undo of a Delete that came back
    // elsewhere, its key and id name the row where it is now.
    RowSnapshot before;
    std::vector<RowValue> after;  // a Save's values after, in the same columns
    std::vector<size_t> changed;  // the columns a Save changed
    QString label;                // for the Edit menu: "Save of scene 12"
    // The file's data version at which the row was last seen as this step's next application
    // expects it. While DataVersion still gives it, no other connection has written since, so the
    // row is as the history left it and its values need no comparison (a clip's 300 MB).
    std::optional<std::int64_t> settledAt;

    const QString& id() const { return before.id; }
    // Sets the label from the kind and the id.
    void Relabel();
};

// A counter of the file's changes as `db` sees them: it moves whenever another connection (of
// this process or another) commits, never for the connection's own commits. Read inside a
// transaction, it names the state that transaction sees.
std::int64_t DataVersion(SqliteConnection& db);

// Undo (values before) or redo (values after) of a Save. `settled`: the row is known to be as the
// step left it (see settledAt), so it is not compared.
void ApplySave(SqliteConnection& db, const HistoryStep& step, bool undo, bool settled);

// A Delete, or its redo after the step's check (skipped when `settled`).
void RemoveRow(SqliteConnection& db, const HistoryStep& step);
void RemoveAgain(SqliteConnection& db, const HistoryStep& step, bool settled);

// Undo of a Delete. When the row could not come back in its place, `moved` and the key it has
// now; `newId` when its id was taken and it came back under another.
struct Reinsertion {
    bool moved = false;
    RowKey key;
    std::optional<std::int64_t> newId;
};
Reinsertion Reinsert(SqliteConnection& db, const HistoryStep& step);

}  // namespace orvanta
