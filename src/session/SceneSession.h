#pragma once
// The scene session: the open scene database, its list of scenes and the active scene. The
// database's work (reading the list, writing a scene's clip out, Save, Delete, Undo, Redo) runs on
// the session's own database thread, one job after another; the windows call the session from the
// GUI thread and follow its signals, so every window shows the same scene after each change.
//
// One write step (Save, Delete, Undo, Redo) at a time: another is refused while one runs, and so
// is opening another database. An activation is never refused: a newer one supersedes an older one
// still writing its clip out (the newest wins).
//
// The list is published as an immutable snapshot, the active scene by its key; how the list is
// shown (order, selection) is the list window's. The active scene's unsaved edits live here too
// (SceneEdits), and "Save changes to scene N?" is asked here, once, before any move away from it.
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "session/ActiveScene.h"
#include "session/ReadLease.h"
#include "session/SceneEdits.h"
#include "store/SceneDatabase.h"
#include "store/SceneList.h"

namespace orvanta {

class DatabaseThread;
class Dialogs;

// Why the list was read again, and the scene the change is about.
struct ListChange {
    // Written: another connection (secto, another instance) changed the file.
    enum class Cause { Opened, Reread, Saved, Deleted, Undone, Redone, Written };
    Cause cause = Cause::Reread;
    SceneKey key;  // the scene saved, deleted, undone or redone
};

// What became of a move away from the active scene (LeaveActiveScene).
enum class Leaving {
    Free,    // nothing unsaved (or the user discarded it): the move happens now
    Saving,  // a save of the edits runs: the move happens once it has ended well
    Stays,   // the user keeps the scene (Cancel, or the save could not start)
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
    // Where the questions about unsaved edits are asked (without: none are, nothing is unsaved).
    void SetDialogs(Dialogs* dialogs) { dialogs_ = dialogs; }
    // A write step still running ends first (it is one transaction); queued work is dropped.
    ~SceneSession() override;

    // A database was opened and listed (stays true once it was).
    bool IsOpen() const { return open_; }
    const QString& DatabasePath() const { return path_; }
    // The open database can be read only (known once databaseOpened is emitted): Save, Delete,
    // Undo and Redo are refused, and the windows offer none of them.
    bool ReadOnly() const { return readOnly_; }
    // Why nothing can be written, for people (a tooltip, a message).
    QString ReadOnlyReason() const;
    // The order the list was read in last.
    SortKey Order() const { return order_; }
    // The list as read last, in the database's order; never null. A re-read publishes another.
    const SceneListSnapshot& List() const { return list_; }
    // The scene activated last, once its clip is out; null while none is (or it is on its way).
    const ActiveScene* Active() const { return active_ ? &*active_ : nullptr; }
    // The scene asked for last (it may still be on its way): the active scene for the windows.
    const SceneKey& Wanted() const { return wanted_; }
    // The active scene's unsaved edits; the description window fills and types into them.
    SceneEdits& Edits() { return edits_; }
    const SceneEdits& Edits() const { return edits_; }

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
    // while its lease lives no other database is opened.
    ReadLease LeaseForReading() const { return ReadLease(leases_); }
    bool Borrowed() const { return leases_.use_count() > 1; }

    // Before a move away from the active scene (another scene, an undo, another database, the
    // end of the program): with unsaved edits asks "Save changes to scene N?" once and does what
    // the answer says. Free: the caller moves now. Saving: `afterSave` runs once the save has
    // ended well (dropped when it fails or the user does not save over another's change).
    // Stays: the caller stays.
    Leaving LeaveActiveScene(std::function<void()> afterSave);
    // Saves the active scene's edits (the description's Save); false, with the user told why,
    // when it could not start, or when the user would not store a value that does not fit its
    // field (FieldCheck) as text. `afterSave` as above.
    bool SaveEdits(std::function<void()> afterSave = {});
    // The edits go back to the scene's fields as filled.
    void DiscardEdits();

    // Opens `path` and reads its list in `order`; the database open before stays in use when it
    // fails (openFailed, with the user told why through failed). False when refused now.
    bool Open(const QString& path, SortKey order);
    // Reads the open database's list again in `order`.
    bool ReadList(SortKey order);
    // Makes the scene `key` names the active one: sceneActivation at once, sceneActivated when
    // its clip is out. Nothing is asked: callers go through LeaveActiveScene first.
    void Activate(const SceneKey& key);
    // No scene is active (a database without scenes).
    void Deactivate();
    // Writes the edited fields of `key`'s row with their undo step, then reads the list again.
    // With `shown` (the fields as the user saw them), a row another writer changed meanwhile is
    // not written: saveConflict, then the user is asked whether to save over it, and a yes is a
    // new request without `shown`; saveFailed when it is not saved. Returns the request's id
    // (0: refused now).
    quint64 Save(const SceneKey& key, std::vector<FieldEdit> edits,
                 std::vector<ShownField> shown = {});
    // Deletes `key`'s row (with its undo step where there is a history), then reads the list.
    bool Delete(const SceneKey& key);
    bool Undo();
    bool Redo();

  signals:
    // A new snapshot of the list is published.
    void listChanged(const ListChange& change);
    // A File > Open (not a re-read) succeeded; emitted after its listChanged.
    void databaseOpened(const QString& path);
    void openFailed(const QString& path);
    // A scene is being activated: the pages drop the previous one.
    void sceneActivation(const SceneKey& key);
    // Its clip is out: the pages may load it.
    void sceneActivated(const ActiveScene& scene);
    // No scene is active any more.
    void sceneCleared();
    void sceneSaved(const SceneKey& key);
    void saveFailed(const SceneKey& key);
    // The row changed since it was shown; nothing was saved (yet: the user is asked next).
    void saveConflict(const SceneKey& key, quint64 request);
    // The edits were filled, saved or discarded (not typed): the editor shows them again.
    void editsReset();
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
    struct SaveRequest;

  private:
    // How often the file is looked at for other writers' commits.
    static constexpr int kWatchIntervalMs = 250;
    bool ReadList(SortKey order, ListChange::Cause cause);
    // On the database thread: whether another connection committed since the list was read; if
    // so, the list is read again (ListChange::Cause::Written) once nothing else is at hand.
    void LookForOtherWriters();
    // Asks about each edit that does not fit its field; true when all may be stored.
    bool StoreMisfitsAsked(const std::vector<FieldEdit>& edits);
    // Runs `job` on the database thread; `done` runs on this thread with its result.
    template <typename Result, typename Job, typename Done>
    void Post(Job job, Done done);
    bool ApplyHistoryStep(bool undo);
    bool StartStep(const QString& text);
    void EndStep(const Labels& labels);
    // Publishes rows read on the database thread as the new snapshot.
    void PlaceRows(SceneRows rows, const ListChange& change);
    quint64 StartSave(std::unique_ptr<SaveRequest> request, std::vector<ShownField> shown);
    // The running save's request when it is `id`'s (it is taken: the save has ended).
    std::unique_ptr<SaveRequest> TakeRequest(quint64 id);
    // A save found the row changed since it was shown: the user decides; a yes is a new request.
    void AskToSaveOver(quint64 id);
    // The list a step read after writing, or the user told why it could not be read.
    void PlaceListAfterStep(std::optional<ListResult>& list, ListChange::Cause cause,
                            const SceneKey& acted);

    Places places_;
    Dialogs* dialogs_ = nullptr;
    std::unique_ptr<DatabaseThread> thread_;
    SceneListSnapshot list_ = std::make_shared<const SceneList>();
    QString path_;
    SortKey order_ = SortKey::Id;
    bool open_ = false;
    bool readOnly_ = false;
    QTimer watch_;
    bool looking_ = false;
    std::optional<std::int64_t> listedVersion_;  // the data version the list was read at
    SceneEdits edits_;
    // The save of the edits running, if any: its id, what it writes, the editor's texts when it
    // started, and what waits for its end.
    std::unique_ptr<SaveRequest> saving_;
    quint64 lastRequest_ = 0;
    std::optional<ActiveScene> active_;
    SceneKey wanted_;
    // The newest activation; the database thread skips and abandons older ones.
    std::shared_ptr<std::atomic<quint64>> newestActivation_;
    QString stepText_;
    int jobs_ = 0;
    std::shared_ptr<const int> leases_ = std::make_shared<const int>(0);
    bool hasHistory_ = false;
    QString undoLabel_;
    QString redoLabel_;
};

}  // namespace orvanta
