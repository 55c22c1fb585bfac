#pragma once
// The scene session: the open scene database, its list of scenes and the active scene. The
// database's work (reading the list, writing a scene's clip out, Save, Delete, Undo, Redo) runs on
// the session's own database thread, one job after another; the windows call the session from the
// GUI thread and follow its signals, so every window shows the same scene after each change.
//
// One write step (Save, Delete, Undo, Redo) at a time: another is refused while one runs, and so
// is opening another database. An activation is never refused: a newer one supersedes an older one
// still writing its clip out (the newest wins).
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "session/ActiveScene.h"
#include "store/SceneDatabase.h"
#include "store/SceneGrid.h"

namespace orvanta {

class DatabaseThread;

// Why the list was read again, and the scene the change is about.
struct ListChange {
    enum class Cause { Opened, Reread, Saved, Deleted, Undone, Redone };
    Cause cause = Cause::Reread;
    SceneKey key;       // the scene saved, deleted, undone or redone
    int formerRow = 0;  // where that scene stood in the list before it was read again (or 0)
};

class SceneSession : public QObject {
    Q_OBJECT
  public:
    struct Places {
        QString clipFile;     // where the active scene's clip is written
        QString spillFolder;  // where the undo history keeps deleted clips (empty: no history)
        QString spillPrefix;  // the history's files' prefix there
    };

    explicit SceneSession(Places places, QObject* parent = nullptr);
    // A write step still running ends first (it is one transaction); queued work is dropped.
    ~SceneSession() override;

    // A database was opened and listed (stays true once it was).
    bool IsOpen() const { return open_; }
    const QString& DatabasePath() const { return path_; }
    // The order the list was read in last.
    SortKey Order() const { return order_; }
    // The list as read last. The list window reorders it for a sort of its own and moves its
    // current row; the session replaces its rows when the list is read again.
    SceneGrid& Grid() { return grid_; }
    const SceneGrid& Grid() const { return grid_; }
    // The scene activated last, once its clip is out; null while none is (or it is on its way).
    const ActiveScene* Active() const { return active_ ? &*active_ : nullptr; }
    // The scene asked for last (it may still be on its way).
    const SceneKey& Wanted() const { return wanted_; }

    // A write step runs: its text ("Deleting scene 3...") is shown while it does.
    bool StepRunning() const { return !stepText_.isEmpty(); }
    const QString& StepText() const { return stepText_; }
    // Nothing is queued or running on the database thread.
    bool Idle() const { return jobs_ == 0; }
    // Whether there is an undo history, and what its next steps are ("Save of scene 12").
    bool HasHistory() const { return hasHistory_; }
    const QString& UndoLabel() const { return undoLabel_; }
    const QString& RedoLabel() const { return redoLabel_; }

    // A long job (the report's export) reads the open database on a connection of its own:
    // meanwhile no other database is opened.
    void Borrow() { ++borrowers_; }
    void GiveBack() {
        if (borrowers_ > 0) --borrowers_;
    }
    bool Borrowed() const { return borrowers_ > 0; }

    // Opens `path` and reads its list in `order`; the database open before stays in use when it
    // fails (openFailed, with the user told why through failed). False when refused now.
    bool Open(const QString& path, SortKey order);
    // Reads the open database's list again in `order`, turned upside down when `descending`.
    bool ReadList(SortKey order, bool descending = false);
    // Makes the scene `key` names (listed in grid row `row`) the active one: sceneActivation at
    // once, sceneActivated when its clip is out.
    void Activate(const SceneKey& key, int row);
    // No scene is active (a database without scenes).
    void Deactivate();
    // Writes the edited fields of `key`'s row with their undo step, then reads the list again.
    // With `shown` (the fields as the user saw them), a row another writer changed meanwhile is
    // not written: saveConflict asks the windows, and saveFailed follows unless a Save was started
    // from there (without `shown`, to save over it).
    bool Save(const SceneKey& key, std::vector<FieldEdit> edits,
              std::vector<ShownField> shown = {});
    // Deletes `key`'s row (with its undo step where there is a history), then reads the list.
    bool Delete(const SceneKey& key);
    bool Undo();
    bool Redo();
    // A sort of the list's own by one column (a header click), kept through re-reads until the
    // list is read in another order.
    void SortByColumn(int column, bool descending = false);
    // The column the list is sorted by itself, or -1 for the database's order.
    int ListColumn() const { return listColumn_; }
    // Whether the list's order (the database's or its own) runs descending.
    bool Descending() const { return descending_; }

  signals:
    // Around every replacement of the grid's rows.
    void listAboutToChange();
    void listChanged(const ListChange& change);
    // A File > Open (not a re-read) succeeded; emitted after its listChanged.
    void databaseOpened(const QString& path);
    void openFailed(const QString& path);
    // A scene is being activated: the pages drop the previous one.
    void sceneActivation(const SceneKey& key, int row);
    // Its clip is out: the pages may load it.
    void sceneActivated(const ActiveScene& scene);
    // No scene is active any more.
    void sceneCleared();
    void sceneSaved(const SceneKey& key);
    void saveFailed(const SceneKey& key);
    // The row changed since it was shown; nothing was saved.
    void saveConflict(const SceneKey& key);
    // Before the listChanged that leaves the scene out.
    void sceneDeleted(const SceneKey& key);
    void historyChanged();
    void stepStarted(const QString& text);
    void stepFinished();
    // A failure the user is to be told of, once, with the file and the reason.
    void failed(const QString& message);

  public:
    struct Labels;
    struct ListResult;

  private:
    // Runs `job` on the database thread; `done` runs on this thread with its result.
    template <typename Result, typename Job, typename Done>
    void Post(Job job, Done done);
    bool ApplyHistoryStep(bool undo);
    bool StartStep(const QString& text);
    void EndStep(const Labels& labels);
    // Puts rows read on the database thread into the grid.
    void PlaceRows(GridRows rows, const ListChange& change);
    // The list a step read after writing, or the user told why it could not be read.
    void PlaceListAfterStep(std::optional<ListResult>& list, ListChange::Cause cause,
                            const SceneKey& acted);
    int RowOfKey(const SceneKey& key) const;

    Places places_;
    std::unique_ptr<DatabaseThread> thread_;
    SceneGrid grid_;
    QString path_;
    SortKey order_ = SortKey::Id;
    int listColumn_ = -1;
    bool descending_ = false;
    bool open_ = false;
    std::optional<ActiveScene> active_;
    SceneKey wanted_;
    // The newest activation; the database thread skips and abandons older ones.
    std::shared_ptr<std::atomic<quint64>> newestActivation_;
    QString stepText_;
    int jobs_ = 0;
    int borrowers_ = 0;
    bool hasHistory_ = false;
    QString undoLabel_;
    QString redoLabel_;
};

}  // namespace orvanta
