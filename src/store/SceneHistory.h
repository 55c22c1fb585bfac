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
// A snapshot holds every column of the row with its storage class (RowSnapshot); TEXT and BLOB
// values longer than Options::inlineBytes (a clip) are streamed out of the database into a file
// in the spill folder (SpillFile) and back in pieces, so that a 300 MB clip costs no memory; the
// file is removed when its step leaves the history (redo steps cleared, Clear, destruction).
//
// Undo of a Save writes back the values before in the columns the Save changed, redo the values
// after; undo of a Delete inserts the whole row again with its rowid, redo deletes it again, each
// only on the row as the step left it (HistoryStep says how). Each is one BEGIN IMMEDIATE ...
// COMMIT on the history's connection; on any failure it is rolled back, the step stays where it
// was, and the message is logged and thrown: SQLite's own as DatabaseStatementError
// (AmbiguousSceneError when an id names several rows, DatabaseReadError when a stored value
// cannot be read, StepConflictError when another program changed the row since), the system's
// as DatabaseReadError when a value's file fails. Undo of a Delete whose rowid or id another row
// took meanwhile puts the row back whole under the next free integer id, and the outcome's
// notice says so; the step and the older steps of that scene then name it there.
//
// Every call that changes the history hands back a HistoryOutcome: what it did, to which scene,
// and what the user is to be told.
//
// A clip costs about one durable copy of its bytes each way. The history's connection frees a
// deleted clip's pages without overwriting them (secure_delete "fast"; the bytes are in the spill
// file anyway), so a Delete writes the clip once, to its file, and journals only b-tree pages; an
// Undo makes the clip's space as zeros in pages from the free list (which need no journal copy)
// and fills it in place, so the disk sees the clip once; a step applied right after the
// history's own last write, on a file no other connection wrote since, compares no bytes.
//
// A history belongs to one database: the caller makes a new one (or calls Clear) when another
// database opens. Not thread-safe: one thread at a time (the scene session's database thread runs
// every step).
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "store/HistoryStep.h"
#include "store/SceneDatabase.h"
#include "store/SqliteConnection.h"

namespace orvanta {

// What a call that changes the history did.
struct HistoryOutcome {
    // Undo, Redo: a step was applied (false: there was none). CommitSave, CommitDelete: a step was
    // recorded (false: the change changed nothing). Delete: always.
    bool done = false;
    // The scene acted on, for the list to make current: its rowid where the table has them (which
    // names it where ids repeat) and its id as text.
    SceneKey scene;
    // What the user is to be told when it went otherwise than asked ("Scene 20 came back as scene
    // 21: ..."); empty when nothing.
    QString notice;

    explicit operator bool() const { return done; }
};

class SceneHistory {
  public:
    struct Options {
        int busyTimeoutMs = 3000;
        // TEXT and BLOB values longer than this are kept in a file, not in memory.
        int inlineBytes = 64 * 1024;
    };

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
        explicit Pending(std::unique_ptr<HistoryStep> step);
        std::unique_ptr<HistoryStep> step_;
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
    // Reads the values after and records the step when any column changed (`done` says whether
    // it did). Clears the redo steps in any case: the database moved on. Throws like BeginSave.
    HistoryOutcome CommitSave(Pending pending);

    // Snapshot of the whole row before a Delete, its clip streamed to a file.
    Pending BeginDelete(const SceneKey& row);
    // Records the step when the row is gone (`done` says whether it was). Clears the redo steps.
    HistoryOutcome CommitDelete(Pending pending);

    // Copies the row (its clip to a file) and deletes it in one write transaction, recording the
    // step and clearing the redo steps; the outcome names the deleted scene. On failure nothing
    // is deleted or recorded, and the error is thrown as by Undo.
    HistoryOutcome Delete(const SceneKey& row);

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // What the next undo or redo would act on, for the menu ("Save of scene 12"); empty when none.
    QString UndoLabel() const;
    QString RedoLabel() const;

    // Apply the newest step of their list and move it to the other one; the outcome names the
    // scene acted on, for the list to make current (not done when the list was empty). On
    // failure the step stays where it was and the error is thrown (see above).
    HistoryOutcome Undo();
    HistoryOutcome Redo();

    // Drops every step and its files.
    void Clear();

  private:
    using Kind = HistoryStep::Kind;
    using Steps = std::vector<std::unique_ptr<HistoryStep>>;
    // A snapshot in a read transaction of its own, with the data version it was read at.
    std::unique_ptr<HistoryStep> Snapshot(Kind kind, const RowKey& row,
                                          const std::vector<QString>& columns,
                                          std::int64_t* version = nullptr);
    // A snapshot inside the caller's transaction.
    std::unique_ptr<HistoryStep> ReadStep(Kind kind, const RowKey& row,
                                          const std::vector<QString>& columns);
    // Applies the newest step of `from` (undone when `undo`) and moves it to `to`.
    HistoryOutcome ApplyNewest(Steps& from, Steps& to, bool undo);
    // Writes the step in one write transaction; returns the notice for the user, if any.
    QString Apply(HistoryStep& step, bool undo);
    // After an undo of `step`'s Delete that came back elsewhere: the step, and the older steps of
    // the same scene, name the row where it is now. Returns the notice for the user, if any.
    QString Rename(HistoryStep& step, const Reinsertion& where);

    SqliteConnection db_;
    SpillPlace spill_;
    Steps undo_;
    Steps redo_;
};

}  // namespace orvanta
