#include "store/HistoryStep.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <algorithm>
#include <string>

#include "store/ReadAheadVfs.h"
#include "store/SceneTable.h"
#include "store/SqliteConnection.h"
#include "store/SqliteStatement.h"

namespace orvanta {

namespace {

void ExpectOneChange(int changes) {
    if (changes != 1) throw DatabaseStatementError("The scene is no longer there");
}

// An undo or redo applies only to the row it left: the same row, still holding `values` in
// `columns`. Anything else was written by someone else since, and is not overwritten.
void RefuseChangedRow(SqliteConnection& db, const RowSnapshot& row,
                      const std::vector<RowValue>& values, const std::vector<size_t>& columns) {
    if (!RowExists(db, row.table, row.key))
        throw StepConflictError(QCoreApplication::translate(
                                    "orvanta::SceneHistory",
                                    "Scene %1 is no longer in the database; nothing was changed")
                                    .arg(row.id)
                                    .toStdString());
    std::string differing;
    for (size_t column : columns)
        if (!RowHolds(db, row.table, row.key, row.columns[column], values[column]))
            differing += (differing.empty() ? "" : ", ") + row.columns[column];
    if (!differing.empty())
        throw StepConflictError(
            QCoreApplication::translate(
                "orvanta::SceneHistory",
                "Scene %1 was changed by another program since (%2); nothing was changed")
                .arg(row.id, QString::fromStdString(differing))
                .toStdString());
}

void FillBlobs(SqliteConnection& db, const RowSnapshot& row, const std::vector<RowValue>& values,
               const std::vector<size_t>& columns, std::int64_t rowid) {
    for (size_t column : columns) FillBlob(db, row.columns[column], rowid, values[column]);
}

}  // namespace

void HistoryStep::Relabel() {
    label = (kind == Kind::Save
                 ? QCoreApplication::translate("orvanta::SceneHistory", "Save of scene %1")
                 : QCoreApplication::translate("orvanta::SceneHistory", "Delete of scene %1"))
                .arg(id());
}

std::int64_t DataVersion(SqliteConnection& db) {
    SqliteStatement pragma(db, "pragma data_version");
    if (!pragma.Next()) pragma.Fail();
    return pragma.Int64(0);
}

void ApplySave(SqliteConnection& db, const HistoryStep& step, bool undo, bool settled) {
    const RowSnapshot& row = step.before;
    const std::vector<RowValue>& values = undo ? row.values : step.after;
    if (!settled) {
        std::vector<size_t> checked = step.changed;
        if (row.idColumn &&
            std::find(checked.begin(), checked.end(), *row.idColumn) == checked.end())
            checked.push_back(*row.idColumn);
        RefuseChangedRow(db, row, undo ? step.after : row.values, checked);
    }
    std::vector<std::string> names;
    for (size_t column : step.changed) names.push_back(row.columns[column]);
    ExpectOneChange(
        UpdateRow(db, row.table, row.key, names, [&](SqliteStatement& update, int index, size_t i) {
            BindRowValue(update, index, values[step.changed[i]], row.encoding);
        }));
    if (row.key.rowid) FillBlobs(db, row, values, step.changed, *row.key.rowid);
}

void RemoveRow(SqliteConnection& db, const HistoryStep& step) {
    // Freeing a clip walks its chain of overflow pages: read in large windows, not page by page.
    // The write lock held throughout keeps every other writer out.
    ReadAheadScope readAhead(db.get());
    ExpectOneChange(DeleteRow(db, step.before.table, step.before.key));
}

void RemoveAgain(SqliteConnection& db, const HistoryStep& step, bool settled) {
    if (!settled) RefuseChangedRow(db, step.before, step.before.values, step.before.AllColumns());
    RemoveRow(db, step);
}

Reinsertion Reinsert(SqliteConnection& db, const HistoryStep& step) {
    const RowSnapshot& row = step.before;
    const bool withRowid = row.table.HasRowids();
    // Whether another row took the deleted one's place meanwhile: its rowid, or its id.
    const bool rowTaken = RowExists(db, row.table, row.key);
    const auto idHeld = [&](const StoredValue& id) {
        SqliteStatement count(db, "select count(*) from scenes where " +
                                      QuotedName(row.columns[*row.idColumn]) + " = ?1");
        count.BindValue(1, id, row.encoding);
        if (!count.Next()) count.Fail();
        return count.Int64(0) != 0;
    };
    const bool idTaken = row.idColumn && idHeld(row.values[*row.idColumn].stored);
    const auto insert = [&](bool keepRowid, std::optional<std::int64_t> newId) {
        const bool rowidColumn = withRowid && keepRowid;
        std::string marks = rowidColumn ? "?" : "";
        for (size_t i = 0; i < row.columns.size(); ++i) marks += marks.empty() ? "?" : ",?";
        SqliteStatement statement(
            db, "insert into scenes (" + (rowidColumn ? row.table.rowidName + "," : std::string()) +
                    NameList(row.columns) + ") values (" + marks + ")");
        int index = 1;
        if (rowidColumn) statement.BindInt64(index++, *row.key.rowid);
        for (size_t i = 0; i < row.values.size(); ++i) {
            if (newId && i == row.idColumn)
                statement.BindInt64(index++, *newId);
            else
                BindRowValue(statement, index++, row.values[i], row.encoding);
        }
        statement.Next();
        if (withRowid)
            FillBlobs(db, row, row.values, row.AllColumns(),
                      keepRowid ? *row.key.rowid : sqlite3_last_insert_rowid(db.get()));
    };
    if (!rowTaken) {
        try {
            insert(true, std::nullopt);
            return {};
        } catch (const DatabaseStatementError&) {
            // A failed insert undoes itself; with the id taken it is tried again under another.
            if (!idTaken) throw;
        }
    }
    if (!idTaken && !withRowid) throw StepConflictError("The scene's place is taken");
    // Another scene holds the id: the scene comes back under the next free one, never lost.
    Reinsertion moved;
    moved.moved = true;
    if (idTaken) {
        const std::string id = QuotedName(row.columns[*row.idColumn]);
        SqliteStatement largest(
            db, "select max(" + id + ") from scenes where typeof(" + id + ") = 'integer'");
        if (!largest.Next()) largest.Fail();
        StoredValue candidate;
        candidate.type = StoredValue::Type::Integer;
        for (candidate.integer = largest.Int64(0) + 1; idHeld(candidate); ++candidate.integer) {
        }
        moved.newId = candidate.integer;
    }
    insert(false, moved.newId);
    moved.key.rowid =
        withRowid ? std::optional<std::int64_t>(sqlite3_last_insert_rowid(db.get())) : std::nullopt;
    moved.key.id = moved.newId ? std::to_string(*moved.newId) : row.key.id;
    return moved;
}

}  // namespace orvanta
