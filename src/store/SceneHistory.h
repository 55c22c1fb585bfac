#pragma once
// Undo and redo of the store's Save and Delete on one open scene database, working beside
// SceneDatabase on the same file through a connection of its own, on the same SQLite layer: the
// same row key and rule (SceneKey, RowKey), the same update and delete (UpdateRow, DeleteRow).
//
// The caller's order for each change:
//
//     auto pending = history.BeginSave(key);  // snapshot before
//     database.SaveScene(key, ...);           // the change
//     history.CommitSave(std::move(pending)); // values after
//
// and the same with BeginDelete / CommitDelete. When the change throws, the caller drops the
// pending snapshot (and with it any file it made); nothing is recorded.
//
// A snapshot holds every column of the row with its storage class: NULL, INTEGER, REAL, TEXT as
// the bytes stored (invalid UTF-8 included) and BLOB. TEXT and BLOB values longer than
// Options::inlineBytes (a clip) are streamed out of the database into a file in the spill folder
// and back, in 1 MiB pieces, so that a 300 MB clip costs no memory; the file is removed when its
// step leaves the history (redo steps cleared, Clear, destruction). Only a long TEXT value is read
// whole when it is written back, since SQLite cannot write text in pieces.
//
// Undo of a Save writes back the values before in the columns the Save changed, redo the values
// after; undo of a Delete inserts the whole row again with its rowid, redo deletes it again. Each
// is one BEGIN IMMEDIATE ... COMMIT on the history's connection; on any failure it is rolled back,
// the step stays where it was, and the message is logged and thrown: SQLite's own as
// DatabaseStatementError (AmbiguousSceneError when an id names several rows, DatabaseReadError
// when a stored value cannot be read), the system's as DatabaseReadError when a value's file
// fails.
//
// A step applies only to the row it left, as it left it: undo of a Save (redo) only while the row
// still holds the values after (before) in the columns the Save changed and its id, redo of a
// Delete only while the row holds every value it was put back with. Otherwise another program
// (or another instance) changed or replaced the row since; nothing is written and
// StepConflictError says why. Undo of a Delete whose rowid or id another row took meanwhile puts
// the row back whole under the next free integer id (and a new rowid), and Notice() says so; the
// step and the older steps of that scene then name it there.
//
// A history belongs to one database: the caller makes a new one (or calls Clear) when another
// database opens. Not thread-safe: one thread at a time (the scene session's database thread runs
// every step).
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "store/SceneDatabase.h"
#include "store/SqliteConnection.h"

namespace orvanta {

class SqliteTransaction;

// An undo or redo refused because the row is no longer as the step left it. Nothing was written.
struct StepConflictError : DatabaseStatementError {
    using DatabaseStatementError::DatabaseStatementError;
};

class SceneHistory {
  public:
    struct Options {
        int busyTimeoutMs = 3000;
        // TEXT and BLOB values longer than this are kept in a file, not in memory.
        int inlineBytes = 64 * 1024;
    };

    enum class Kind { Save, Delete };
    struct Step;

    // A snapshot taken before a change, handed back to CommitSave/CommitDelete. Dropping it
    // records nothing and removes its files.
    class Pending {
      public:
        Pending();
        ~Pending();
        Pending(Pending&&) noexcept;
        Pending& operator=(Pending&&) noexcept;

      private:
        friend class SceneHistory;
        explicit Pending(std::unique_ptr<Step> step);
        std::unique_ptr<Step> step_;
    };

    // Opens its own read-write connection to the database file (never creating one). Files of
    // deleted clips go into `spillFolder` named `spillPrefix` + "undo-XXXXXX": the program passes
    // its workspace and "<instance number>_", so that the files of a crashed run are removed by
    // the workspace's start-up cleanup. Throws DatabaseOpenError with SQLite's message.
    SceneHistory(const QString& databasePath, const QString& spillFolder,
                 const QString& spillPrefix, Options options);
    SceneHistory(const QString& databasePath, const QString& spillFolder,
                 const QString& spillPrefix)
        : SceneHistory(databasePath, spillFolder, spillPrefix, Options()) {}
    ~SceneHistory();
    SceneHistory(const SceneHistory&) = delete;
    SceneHistory& operator=(const SceneHistory&) = delete;

    // The row a change is about is a SceneKey: its rowid, or its id, which must then name exactly
    // one row (RowKey's rule; AmbiguousSceneError otherwise, DatabaseStatementError when none).

    // Snapshot of the row before a Save. `columns` narrows it to the columns the Save may write
    // (the description window's thirteen), so that a Save never copies the row's clip; empty
    // means every column. Throws DatabaseStatementError when the row cannot be read.
    Pending BeginSave(const SceneKey& row, const std::vector<QString>& columns = {});
    // Reads the values after and records the step when any column changed (returns whether it
    // did). Clears the redo steps in any case: the database moved on. Throws like BeginSave.
    bool CommitSave(Pending pending);

    // Snapshot of the whole row before a Delete, its clip streamed to a file.
    Pending BeginDelete(const SceneKey& row);
    // Records the step when the row is gone (returns whether it was). Clears the redo steps.
    bool CommitDelete(Pending pending);

    // Copies the row (its clip to a file) and deletes it in one write transaction, recording the
    // step and clearing the redo steps; returns the id (as text) of the deleted scene. On failure
    // nothing is deleted or recorded, and the error is thrown as by Undo.
    QString Delete(const SceneKey& row);

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // What the next undo or redo would act on, for the menu ("Save of scene 12"); empty when none.
    QString UndoLabel() const;
    QString RedoLabel() const;

    // Apply the newest step of their list and move it to the other one, returning the id (as
    // text) of the scene acted on, for the list to make current; empty when the list was empty.
    // On failure the step stays where it was and the error is thrown (see above).
    QString Undo();
    QString Redo();
    // The rowid of the row the last Undo or Redo acted on, which names it where ids repeat; none
    // in a table without row ids (or before any).
    std::optional<std::int64_t> ActedRowid() const { return actedRowid_; }
    // What the user is to be told of the last Undo or Redo that went through otherwise than asked
    // ("Scene 20 came back as scene 21: ..."); empty when nothing.
    const QString& Notice() const { return notice_; }

    // Drops every step and its files.
    void Clear();

  private:
    std::unique_ptr<Step> Snapshot(Kind kind, const RowKey& row,
                                   const std::vector<QString>& columns);
    // Snapshot inside the caller's transaction.
    std::unique_ptr<Step> ReadStep(Kind kind, const RowKey& row,
                                   const std::vector<QString>& columns);
    void Apply(Step& step, bool undo);
    // Undo of a Delete inside `write`, which it commits.
    void Reinsert(Step& step, SqliteTransaction& write);
    using Steps = std::vector<std::unique_ptr<Step>>;
    // Applies the newest step of `from` (undone when `undo`) and moves it to `to`; returns its id.
    QString ApplyNewest(Steps& from, Steps& to, bool undo);

    SqliteConnection db_;
    QString spillTemplate_;
    Options options_;
    Steps undo_;
    Steps redo_;
    std::optional<std::int64_t> actedRowid_;
    QString notice_;
};

}  // namespace orvanta
