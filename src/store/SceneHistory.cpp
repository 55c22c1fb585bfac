#include "store/SceneHistory.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>
#include <string>

#include "platform/FileNameBytes.h"
#include "platform/Logging.h"
#include "store/ReadAheadVfs.h"
#include "store/SqliteTransaction.h"

namespace orvanta {

namespace {

SqliteConnection OpenConnection(const QString& databasePath) {
    const QByteArray path = EncodeFileName(QFileInfo(databasePath).absoluteFilePath());
    try {
        return SqliteConnection(path.toStdString(), SQLITE_OPEN_READWRITE, ReadAheadVfsName());
    } catch (const DatabaseOpenError& e) {
        qCWarning(lcStore).noquote() << "Undo history cannot open" << databasePath << ":"
                                     << QString::fromStdString(e.what());
        throw;
    }
}

HistoryOutcome Outcome(bool done, const HistoryStep& step, QString notice = {}) {
    HistoryOutcome outcome;
    outcome.done = done;
    outcome.scene = SceneKey{step.before.key.rowid, step.id()};
    outcome.notice = std::move(notice);
    return outcome;
}

}  // namespace

SceneHistory::Pending::Pending() = default;
SceneHistory::Pending::~Pending() = default;
SceneHistory::Pending::Pending(Pending&&) noexcept = default;
SceneHistory::Pending& SceneHistory::Pending::operator=(Pending&&) noexcept = default;
SceneHistory::Pending::Pending(std::unique_ptr<HistoryStep> step) : step_(std::move(step)) {}

SceneHistory::SceneHistory(const QString& databasePath, const QString& spillFolder,
                           const QString& spillPrefix, Options options)
    : db_(OpenConnection(databasePath)) {
    QString folder = spillFolder;
    if (!folder.endsWith(u'/')) folder += u'/';
    spill_.pattern =
        QFile::encodeName(folder + spillPrefix + QStringLiteral("undo-XXXXXX")).toStdString();
    spill_.inlineBytes = options.inlineBytes;
    db_.SetBusyTimeout(options.busyTimeoutMs);
    // A deleted clip's pages are freed without being overwritten with zeros (Debian builds
    // SQLite to overwrite them): the history keeps the clip's bytes in its file anyway, and the
    // zeros would cost a second write of the clip and a journal copy of it. B-tree pages are
    // still cleared.
    db_.Exec("pragma secure_delete = fast");
}

SceneHistory::~SceneHistory() {
    // Steps first: their files do not need the connection, but nothing may outlive it.
    Clear();
}

std::unique_ptr<HistoryStep> SceneHistory::Snapshot(Kind kind, const RowKey& row,
                                                    const std::vector<QString>& columns,
                                                    std::int64_t* version) {
    // One read transaction, so that every column comes from the same state of the row.
    SqliteTransaction read(db_, SqliteTransaction::Lock::Read);
    auto step = ReadStep(kind, row, columns);
    if (version) *version = DataVersion(db_);
    read.Commit();
    return step;
}

std::unique_ptr<HistoryStep> SceneHistory::ReadStep(Kind kind, const RowKey& row,
                                                    const std::vector<QString>& columns) {
    auto step = std::make_unique<HistoryStep>();
    step->kind = kind;
    step->before = ReadRow(db_, row, columns, spill_);
    step->Relabel();
    return step;
}

SceneHistory::Pending SceneHistory::BeginSave(const SceneKey& row,
                                              const std::vector<QString>& columns) {
    try {
        return Pending(Snapshot(Kind::Save, row.Row(), columns));
    } catch (const std::exception& e) {
        qCWarning(lcStore) << "Undo history: no snapshot before a save:" << e.what();
        throw;
    }
}

SceneHistory::Pending SceneHistory::BeginDelete(const SceneKey& row) {
    try {
        return Pending(Snapshot(Kind::Delete, row.Row(), {}));
    } catch (const std::exception& e) {
        qCWarning(lcStore) << "Undo history: no snapshot before a delete:" << e.what();
        throw;
    }
}

HistoryOutcome SceneHistory::CommitSave(Pending pending) {
    redo_.clear();
    std::unique_ptr<HistoryStep> step = std::move(pending.step_);
    if (!step || step->kind != Kind::Save) throw std::logic_error("CommitSave without BeginSave");
    RowSnapshot& before = step->before;
    std::vector<QString> columns;
    for (const auto& name : before.columns) columns.push_back(QString::fromStdString(name));
    std::unique_ptr<HistoryStep> after;
    std::int64_t version = 0;
    try {
        after = Snapshot(Kind::Save, before.key, columns, &version);
    } catch (const std::exception& e) {
        qCWarning(lcStore) << "Undo history: the saved row cannot be read:" << e.what();
        throw;
    }
    if (after->before.columns != before.columns)
        throw DatabaseStatementError("The table scenes changed during the save");
    step->after = std::move(after->before.values);
    for (size_t i = 0; i < before.columns.size(); ++i) {
        if (!SameValue(before.values[i], step->after[i])) {
            step->changed.push_back(i);
        } else if (i != before.idColumn) {
            // Unchanged values are never written; their files go now. The id stays: an undo
            // checks that the row still has it.
            before.values[i] = RowValue();
            step->after[i] = RowValue();
        }
    }
    if (step->changed.empty()) return Outcome(false, *step);
    // The row holds the values after as of this version.
    step->settledAt = version;
    undo_.push_back(std::move(step));
    return Outcome(true, *undo_.back());
}

HistoryOutcome SceneHistory::CommitDelete(Pending pending) {
    redo_.clear();
    std::unique_ptr<HistoryStep> step = std::move(pending.step_);
    if (!step || step->kind != Kind::Delete)
        throw std::logic_error("CommitDelete without BeginDelete");
    // A delete that removed nothing is nothing to undo.
    try {
        if (RowExists(db_, step->before.table, step->before.key)) return Outcome(false, *step);
    } catch (const std::exception& e) {
        qCWarning(lcStore) << "Undo history: the deleted row cannot be checked:" << e.what();
        throw;
    }
    undo_.push_back(std::move(step));
    return Outcome(true, *undo_.back());
}

HistoryOutcome SceneHistory::Delete(const SceneKey& row) {
    std::unique_ptr<HistoryStep> step;
    try {
        // The copy and the delete in one write transaction: nothing changes the row between
        // them, and a failure anywhere leaves the row where it was.
        SqliteTransaction write(db_);
        step = ReadStep(Kind::Delete, row.Row(), {});
        RemoveRow(db_, *step);
        write.Commit();
    } catch (const std::exception& e) {
        qCWarning(lcStore) << "delete failed:" << e.what();
        throw;
    }
    redo_.clear();
    undo_.push_back(std::move(step));
    return Outcome(true, *undo_.back());
}

HistoryOutcome SceneHistory::Undo() { return ApplyNewest(undo_, redo_, true); }

HistoryOutcome SceneHistory::Redo() { return ApplyNewest(redo_, undo_, false); }

HistoryOutcome SceneHistory::ApplyNewest(Steps& from, Steps& to, bool undo) {
    if (from.empty()) return {};
    QString notice;
    try {
        notice = Apply(*from.back(), undo);
    } catch (const std::exception& e) {
        qCWarning(lcStore).noquote()
            << (undo ? "Undo of" : "Redo of") << from.back()->label << "failed:" << e.what();
        throw;
    }
    to.push_back(std::move(from.back()));
    from.pop_back();
    return Outcome(true, *to.back(), std::move(notice));
}

QString SceneHistory::Apply(HistoryStep& step, bool undo) {
    SqliteTransaction write(db_);
    // Nobody else has written since the row was last seen as this step expects it: it still is.
    const std::int64_t version = DataVersion(db_);
    const bool settled = step.settledAt == version;
    std::optional<Reinsertion> back;
    if (step.kind == Kind::Save)
        ApplySave(db_, step, undo, settled);
    else if (undo)
        back = Reinsert(db_, step);
    else
        RemoveAgain(db_, step, settled);
    write.Commit();
    // The connection's own commit leaves the version where it was: the row is as this step left
    // it as of `version`.
    step.settledAt = version;
    return back && back->moved ? Rename(step, *back) : QString();
}

QString SceneHistory::Rename(HistoryStep& step, const Reinsertion& where) {
    const RowKey oldKey = step.before.key;
    const QString oldId = step.id();
    const QString newId = where.newId ? QString::number(*where.newId) : oldId;
    const auto integer = [](std::int64_t value) {
        StoredValue id;
        id.type = StoredValue::Type::Integer;
        id.integer = value;
        return id;
    };
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
        HistoryStep& older = **it;
        if (&older == &step) continue;
        RowSnapshot& row = older.before;
        if (row.key.rowid != oldKey.rowid || (!oldKey.rowid && row.key.id != oldKey.id)) continue;
        if (older.kind == Kind::Delete) break;  // a row before that delete was another one
        row.key = where.key;
        // Its values now name another row: they are compared again before it applies.
        older.settledAt.reset();
        if (where.newId && row.idColumn) {
            for (auto* values : {&row.values, &older.after}) {
                if (values->size() <= *row.idColumn) continue;
                StoredValue& id = (*values)[*row.idColumn].stored;
                if (TextOf(id) == oldId.toStdString()) id = integer(*where.newId);
            }
            row.id = newId;
            older.Relabel();
        }
    }
    step.before.key = where.key;
    if (!where.newId) return {};
    step.before.values[*step.before.idColumn] = RowValue();
    step.before.values[*step.before.idColumn].stored = integer(*where.newId);
    step.before.id = newId;
    step.Relabel();
    return QCoreApplication::translate("orvanta::SceneHistory",
                                       "Scene %1 came back as scene %2: another scene has "
                                       "taken the id %1 meanwhile.")
        .arg(oldId, newId);
}

QString SceneHistory::UndoLabel() const { return undo_.empty() ? QString() : undo_.back()->label; }

QString SceneHistory::RedoLabel() const { return redo_.empty() ? QString() : redo_.back()->label; }

void SceneHistory::Clear() {
    undo_.clear();
    redo_.clear();
}

}  // namespace orvanta
