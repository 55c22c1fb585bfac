#include "session/SceneSession.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <exception>

#include "platform/Logging.h"
#include "session/DatabaseThread.h"
#include "session/FieldCheck.h"
#include "session/ListRead.h"
#include "ui/Dialogs.h"

namespace orvanta {

// A list read on the database thread, or the user's message of why it was not.
struct SceneSession::ListResult {
    SceneRows rows;
    std::optional<QString> message;
    std::optional<std::int64_t> version;  // the file's data version the rows were read at
};

struct SceneSession::SaveRequest {
    quint64 id = 0;
    SceneKey key;
    std::vector<FieldEdit> edits;
    bool fromEdits = false;   // a save of the edit model's edits
    SceneEdits::Texts texts;  // the editor's texts when it started: what the scene then holds
    std::function<void()> afterSave;
};

struct SceneSession::Labels {
    bool hasHistory = false;
    QString undo;
    QString redo;
};

namespace {

using Labels = SceneSession::Labels;

bool SameScene(const SceneKey& a, const SceneKey& b) { return a.rowid == b.rowid && a.id == b.id; }

Labels LabelsOf(const DatabaseConnections& c) {
    if (!c.history) return {};
    return {true, c.history->UndoLabel(), c.history->RedoLabel()};
}

// The columns a save writes: the undo snapshot takes only these, never the clip.
std::vector<QString> EditedColumns(const std::vector<FieldEdit>& edits) {
    std::vector<QString> columns;
    for (const FieldEdit& edit : edits) columns.push_back(SceneDatabase::FieldColumn(edit.field));
    return columns;
}

// A list read on the database thread, or the user's message of why it was not.
using ListResult = SceneSession::ListResult;

ListResult ReadListOf(SceneDatabase& database, SortKey order, const SceneRows& sizeHint) {
    ListResult result;
    const QString& path = database.Path();
    try {
        // Read first: a commit of another writer during the read shows as a change next time.
        result.version = database.DataVersion();
        result.rows = ReadSceneRows(database, order, sizeHint);
    } catch (const DatabaseStatementError& e) {
        qCWarning(lcStore) << "no scene list in" << path << ":" << e.what();
        result.message = QCoreApplication::translate("orvanta::SceneSession",
                                                     "The file holds no readable scene table:\n"
                                                     "%1\n\n%2")
                             .arg(path, QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        qCWarning(lcStore) << "scene list of" << path << "not read:" << e.what();
        result.message =
            QCoreApplication::translate("orvanta::SceneSession", "Can't read information");
    }
    return result;
}

struct OpenResult {
    ListResult list;
    Labels labels;
    bool readOnly = false;
};

struct ActivationResult {
    bool skipped = false;  // a newer activation came first
    bool hasClip = false;
    std::optional<QString> message;
};

// The outcome of a write step: what the user is told, and the list read after it.
struct StepResult {
    bool done = false;
    std::optional<QString> message;  // why nothing was written
    std::optional<QString> warning;  // written, but with something to tell
    bool conflict = false;           // a Save found the row changed since it was shown
    SceneKey acted;                  // the scene acted on
    std::optional<ListResult> list;  // read again after a step that wrote
    Labels labels;
};

}  // namespace

SceneSession::SceneSession(Places places, QObject* parent)
    : QObject(parent),
      places_(std::move(places)),
      thread_(std::make_unique<DatabaseThread>()),
      newestActivation_(std::make_shared<std::atomic<quint64>>(0)) {
    // Another program (secto, another instance) may write the file while it is open: its
    // commits are looked for a few times a second and the list is read again after one.
    watch_.setInterval(kWatchIntervalMs);
    connect(&watch_, &QTimer::timeout, this, &SceneSession::LookForOtherWriters);
}

void SceneSession::LookForOtherWriters() {
    if (!open_ || StepRunning() || jobs_ > 0 || looking_) return;
    looking_ = true;
    DatabaseConnections* connections = thread_->worker();
    // Not a job of Post's: a look that finds nothing leaves the session idle.
    QMetaObject::invokeMethod(
        connections,
        [this, connections] {
            std::optional<std::int64_t> version;
            try {
                if (connections->database) version = connections->database->DataVersion();
            } catch (const std::exception& e) {
                qCWarning(lcStore) << "cannot look for other writers:" << e.what();
            }
            QMetaObject::invokeMethod(
                this,
                [this, version] {
                    looking_ = false;
                    if (!version || version == listedVersion_ || !open_ || StepRunning() ||
                        jobs_ > 0)
                        return;
                    ReadList(order_, ListChange::Cause::Written);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

SceneSession::~SceneSession() {
    // While this object is whole: the step at hand ends, nothing queued after it runs.
    newestActivation_->fetch_add(1);
    thread_.reset();
}

template <typename Result, typename Job, typename Done>
void SceneSession::Post(Job job, Done done) {
    ++jobs_;
    DatabaseConnections* connections = thread_->worker();
    QMetaObject::invokeMethod(
        connections,
        [this, connections, job = std::move(job), done = std::move(done)]() mutable {
            Result result = job(*connections);
            // Back on the GUI thread; dropped with this object if it is gone by then.
            QMetaObject::invokeMethod(
                this,
                [this, result = std::move(result), done = std::move(done)]() mutable {
                    --jobs_;
                    done(std::move(result));
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

bool SceneSession::Open(const QString& path, SortKey order) {
    if (StepRunning() || Borrowed()) return false;
    const Places places = places_;
    Post<OpenResult>(
        [path, order, places](DatabaseConnections& c) {
            OpenResult result;
            // The same file is read again on its own connection, keeping its history.
            const bool same = c.database && c.database->Path() == path;
            std::unique_ptr<SceneDatabase> opened;
            SceneDatabase* database = same ? c.database.get() : nullptr;
            if (!database) {
                try {
                    opened = SceneDatabase::Open(path);
                } catch (const std::exception& e) {
                    qCWarning(lcStore) << "cannot open" << path << ":" << e.what();
                    result.list.message =
                        tr("Can't open file\n%1: %2").arg(path, QString::fromUtf8(e.what()));
                    return result;
                }
                database = opened.get();
            }
            result.list = ReadListOf(*database, order, SceneRows());
            if (result.list.message) return result;
            if (opened) {
                // The file read well: it replaces the one open before, with a history of its own.
                c.history.reset();
                c.database = std::move(opened);
                if (places.spillFolder.isEmpty()) {
                    // Deleted clips are kept in the workspace; without one nothing can be undone.
                    qCWarning(lcStore) << "no undo history: the workspace folder is unusable";
                } else {
                    try {
                        c.history = std::make_unique<SceneHistory>(path, places.spillFolder,
                                                                   places.spillPrefix);
                    } catch (const std::exception& e) {
                        qCWarning(lcStore) << "no undo history for" << path << ":" << e.what();
                    }
                }
            }
            result.labels = LabelsOf(c);
            result.readOnly = c.database->ReadOnly();
            return result;
        },
        [this, path, order](OpenResult result) {
            if (result.list.message) {
                emit failed(*result.list.message);
                emit openFailed(path);
                return;
            }
            path_ = path;
            order_ = order;
            open_ = true;
            readOnly_ = result.readOnly;
            listedVersion_ = result.list.version;
            watch_.start();
            hasHistory_ = result.labels.hasHistory;
            undoLabel_ = result.labels.undo;
            redoLabel_ = result.labels.redo;
            PlaceRows(std::move(result.list.rows), ListChange{ListChange::Cause::Opened, {}});
            emit databaseOpened(path);
            emit historyChanged();
        });
    return true;
}

bool SceneSession::ReadList(SortKey order) { return ReadList(order, ListChange::Cause::Reread); }

bool SceneSession::ReadList(SortKey order, ListChange::Cause cause) {
    if (!open_ || StepRunning()) return false;
    Post<ListResult>(
        [order](DatabaseConnections& c) {
            if (!c.database) return ListResult{{}, tr("Can't read information"), std::nullopt};
            return ReadListOf(*c.database, order, SceneRows());
        },
        [this, order, cause](ListResult result) {
            if (result.message) {
                // A look that found another writer's change tells once, not at every look.
                listedVersion_ = result.version;
                emit failed(*result.message);
                return;
            }
            order_ = order;
            listedVersion_ = result.version;
            PlaceRows(std::move(result.rows), ListChange{cause, {}});
        });
    return true;
}

void SceneSession::PlaceRows(SceneRows rows, const ListChange& change) {
    list_ = std::make_shared<const SceneList>(std::move(rows));
    emit listChanged(change);
}

void SceneSession::PlaceListAfterStep(std::optional<ListResult>& list, ListChange::Cause cause,
                                      const SceneKey& acted) {
    if (!list) return;
    if (list->message) {
        emit failed(*list->message);
        return;
    }
    listedVersion_ = list->version;
    PlaceRows(std::move(list->rows), ListChange{cause, acted});
}

void SceneSession::Activate(const SceneKey& key) {
    const quint64 generation = newestActivation_->fetch_add(1) + 1;
    wanted_ = key;
    active_.reset();
    // The editor fills the edits anew from the scene's row.
    edits_.Clear();
    emit sceneActivation(key);
    const std::optional<size_t> index = list_->Find(key);
    ActiveScene scene;
    scene.key = key;
    scene.clipFile = places_.clipFile;
    if (index) {
        scene.sourceFile = list_->Text(SceneField::File, *index);
        scene.sourcePosition = list_->Text(SceneField::Position, *index);
    }
    scene.databasePath = path_;
    const auto newest = newestActivation_;
    const QString clipFile = places_.clipFile;
    Post<ActivationResult>(
        [key, clipFile, generation, newest](DatabaseConnections& c) {
            ActivationResult result;
            const auto superseded = [&] { return newest->load() != generation; };
            if (superseded()) {
                result.skipped = true;
                return result;
            }
            if (!c.database) return result;
            try {
                // A newer activation abandons this copy between two pieces.
                if (!c.database->ExtractClip(key, clipFile, [&] { return !superseded(); }))
                    throw DatabaseReadError("the scene is no longer in the database");
            } catch (const ClipExtractionAbandoned&) {
                result.skipped = true;
                return result;
            } catch (const std::exception& e) {
                if (superseded()) {
                    result.skipped = true;
                    return result;
                }
                // The old clip is gone, so nothing plays rather than another scene's clip.
                qCWarning(lcStore) << "clip of scene" << key.id << "not read:" << e.what();
                result.message = tr("Can't read video data from file\n\nThe clip of "
                                    "scene %1 could not be read: %2")
                                     .arg(key.id, QString::fromUtf8(e.what()));
                return result;
            }
            // A NULL or empty video: the clip pages say so instead of failing to render it.
            result.hasClip = QFileInfo(clipFile).size() > 0;
            return result;
        },
        [this, generation, scene = std::move(scene)](ActivationResult result) mutable {
            if (result.skipped || newestActivation_->load() != generation) return;
            if (result.message) {
                emit failed(*result.message);
                return;
            }
            scene.hasClip = result.hasClip;
            active_ = std::move(scene);
            emit sceneActivated(*active_);
        });
}

void SceneSession::Deactivate() {
    newestActivation_->fetch_add(1);
    wanted_ = SceneKey();
    active_.reset();
    edits_.Clear();
    emit sceneCleared();
}

bool SceneSession::StartStep(const QString& text) {
    if (StepRunning()) return false;
    if (readOnly_) {
        // The windows offer no write here; this is the last word for any caller that does.
        emit failed(ReadOnlyReason());
        return false;
    }
    stepText_ = text;
    emit stepStarted(text);
    return true;
}

void SceneSession::EndStep(const Labels& labels) {
    stepText_.clear();
    hasHistory_ = labels.hasHistory;
    undoLabel_ = labels.undo;
    redoLabel_ = labels.redo;
    emit stepFinished();
    emit historyChanged();
}

Leaving SceneSession::LeaveActiveScene(std::function<void()> afterSave) {
    if (!dialogs_ || !edits_.Unsaved()) return Leaving::Free;
    if (saving_ && saving_->fromEdits && saving_->texts == edits_.Current()) {
        // These edits are being saved already: the move waits for that save, unasked.
        saving_->afterSave = [before = std::move(saving_->afterSave), then = std::move(afterSave)] {
            if (before) before();
            if (then) then();
        };
        return Leaving::Saving;
    }
    switch (dialogs_->AskSaveDiscardCancel(tr("Save changes to scene %1?").arg(edits_.Key().id))) {
        case Dialogs::SaveAnswer::Save:
            return SaveEdits(std::move(afterSave)) ? Leaving::Saving : Leaving::Stays;
        case Dialogs::SaveAnswer::Discard:
            DiscardEdits();
            return Leaving::Free;
        case Dialogs::SaveAnswer::Cancel:
            break;
    }
    return Leaving::Stays;
}

bool SceneSession::SaveEdits(std::function<void()> afterSave) {
    if (!open_ || !edits_.HasScene()) {
        emit failed(tr("No scene is open to save."));
        return false;
    }
    if (StepRunning()) {
        // The step's connection is busy, and the save would be recorded after it.
        emit failed(tr("%1 has not ended yet; nothing was saved").arg(stepText_));
        return false;
    }
    std::vector<FieldEdit> changed = edits_.Changed();
    if (!StoreMisfitsAsked(changed)) return false;
    auto request = std::make_unique<SaveRequest>();
    request->key = edits_.Key();
    request->edits = std::move(changed);
    request->fromEdits = true;
    request->texts = edits_.Current();
    request->afterSave = std::move(afterSave);
    std::vector<ShownField> shown = edits_.ShownOf(request->edits);
    return StartSave(std::move(request), std::move(shown)) != 0;
}

QString SceneSession::ReadOnlyReason() const {
    return tr("%1 is read-only: nothing can be saved, deleted or undone in it.").arg(path_);
}

bool SceneSession::StoreMisfitsAsked(const std::vector<FieldEdit>& edits) {
    // A database may hold any text in any column, so a misfit is stored when the person says so;
    // nobody to ask (no dialogs) stores it as typed.
    if (!dialogs_) return true;
    for (const FieldEdit& misfit : FieldCheck::Misfits(edits)) {
        const QString question =
            tr("Store '%1' as text in %2?\n\n%3.")
                .arg(misfit.text, FieldCheck::Name(misfit.field), FieldCheck::Takes(misfit.field));
        if (!dialogs_->AskYesNo(question, tr("Confirmation"))) return false;
    }
    return true;
}

void SceneSession::DiscardEdits() {
    edits_.Discard();
    emit editsReset();
}

quint64 SceneSession::Save(const SceneKey& key, std::vector<FieldEdit> edits,
                           std::vector<ShownField> shown) {
    auto request = std::make_unique<SaveRequest>();
    request->key = key;
    request->edits = std::move(edits);
    return StartSave(std::move(request), std::move(shown));
}

quint64 SceneSession::StartSave(std::unique_ptr<SaveRequest> request,
                                std::vector<ShownField> shown) {
    if (!open_) return 0;
    const SceneKey key = request->key;
    if (!StartStep(tr("Saving scene %1...").arg(key.id))) return 0;
    request->id = ++lastRequest_;
    const quint64 id = request->id;
    std::vector<FieldEdit> edits = request->edits;
    saving_ = std::move(request);
    const SortKey order = order_;
    Post<StepResult>(
        [key, edits = std::move(edits), shown = std::move(shown), order](DatabaseConnections& c) {
            StepResult result;
            result.acted = key;
            result.labels = LabelsOf(c);
            if (!c.database) {
                result.message = tr("No scene is open to save.");
                return result;
            }
            SceneHistory* history = edits.empty() ? nullptr : c.history.get();
            SceneHistory::Pending pending;
            if (history) {
                try {
                    pending = history->BeginSave(key, EditedColumns(edits));
                } catch (const std::exception& e) {
                    // Without the values before, the save could not be undone (logged there).
                    result.message = tr("%1; nothing was saved").arg(QString::fromUtf8(e.what()));
                    return result;
                }
            }
            SaveResult saved;
            try {
                saved = c.database->SaveScene(key, edits, shown);
            } catch (const AmbiguousSceneError& e) {
                qCWarning(lcStore) << "save refused:" << e.what();
                result.message = tr("%1; nothing was saved").arg(QString::fromUtf8(e.what()));
                return result;
            } catch (const std::exception& e) {
                qCWarning(lcStore) << "save failed:" << e.what();
                result.message = QString::fromUtf8(e.what());
                return result;
            }
            if (!saved.found) {
                result.message = tr("The scene was not found in the database; nothing was saved");
                return result;
            }
            if (!saved.changedSinceShown.empty()) {
                qCInfo(lcStore) << "save of scene" << key.id
                                << "held back: the row changed since it was shown";
                result.conflict = true;
                return result;
            }
            result.done = true;
            if (history) {
                try {
                    history->CommitSave(std::move(pending));
                } catch (const std::exception& e) {
                    qCWarning(lcStore) << "save not recorded for undo:" << e.what();
                    result.warning =
                        tr("The save cannot be undone: %1").arg(QString::fromUtf8(e.what()));
                }
            }
            result.labels = LabelsOf(c);
            result.list = ReadListOf(*c.database, order, SceneRows());
            return result;
        },
        [this, id](StepResult result) {
            EndStep(result.labels);
            if (result.conflict) {
                emit saveConflict(result.acted, id);
                AskToSaveOver(id);
                return;
            }
            std::unique_ptr<SaveRequest> request = TakeRequest(id);
            if (!result.done) {
                emit failed(*result.message);
                emit saveFailed(result.acted);
                return;
            }
            if (result.warning) emit failed(*result.warning);
            // The saved scene's cells, and perhaps its place in the order, changed.
            PlaceListAfterStep(result.list, ListChange::Cause::Saved, result.acted);
            if (request && request->fromEdits && edits_.HasScene() &&
                SameScene(edits_.Key(), request->key)) {
                edits_.Saved(request->edits, request->texts);
                emit editsReset();
            }
            emit sceneSaved(result.acted);
            // Last: what waited for the save finds every window up to date.
            if (request && request->afterSave) request->afterSave();
        });
    return id;
}

std::unique_ptr<SceneSession::SaveRequest> SceneSession::TakeRequest(quint64 id) {
    if (!saving_ || saving_->id != id) return nullptr;
    return std::move(saving_);
}

void SceneSession::AskToSaveOver(quint64 id) {
    std::unique_ptr<SaveRequest> request = TakeRequest(id);
    if (!request) return;
    const SceneKey key = request->key;
    const bool over =
        dialogs_ && dialogs_->AskYesNo(tr("Scene %1 was changed by another program since it was "
                                          "shown. Save over it?")
                                           .arg(key.id),
                                       tr("Confirmation"));
    // Told to: a new request with the same edits, unchecked; else the edits stay unsaved.
    if (!over || StartSave(std::move(request), {}) == 0) emit saveFailed(key);
}

bool SceneSession::Delete(const SceneKey& key) {
    if (!open_) return false;
    if (!StartStep(tr("Deleting scene %1...").arg(key.id))) return false;
    const SortKey order = order_;
    Post<StepResult>(
        [key, order](DatabaseConnections& c) {
            StepResult result;
            result.acted = key;
            result.labels = LabelsOf(c);
            if (!c.database) {
                result.message = tr("No scene is open to delete.");
                return result;
            }
            try {
                if (c.history) {
                    // The copy of the row (its clip included) and the delete are one transaction.
                    c.history->Delete(key);
                } else if (c.database->DeleteScene(key) == 0) {
                    result.message =
                        tr("The scene was not found in the database; nothing was deleted");
                    return result;
                }
            } catch (const AmbiguousSceneError& e) {
                qCWarning(lcStore) << "delete refused:" << e.what();
                result.message = tr("%1; nothing was deleted").arg(QString::fromUtf8(e.what()));
                return result;
            } catch (const std::exception& e) {
                qCWarning(lcStore) << "delete failed:" << e.what();
                result.message =
                    c.history ? tr("%1; nothing was deleted").arg(QString::fromUtf8(e.what()))
                              : QString::fromUtf8(e.what());
                return result;
            }
            result.done = true;
            result.labels = LabelsOf(c);
            result.list = ReadListOf(*c.database, order, SceneRows());
            return result;
        },
        [this](StepResult result) {
            EndStep(result.labels);
            if (!result.done) {
                emit failed(*result.message);
                return;
            }
            // Before the list is placed: the deleted scene's unsaved edits are dropped before the
            // scene that takes its place is activated (they are not asked about).
            if (edits_.HasScene() && SameScene(edits_.Key(), result.acted)) DiscardEdits();
            emit sceneDeleted(result.acted);
            PlaceListAfterStep(result.list, ListChange::Cause::Deleted, result.acted);
        });
    return true;
}

bool SceneSession::Undo() { return ApplyHistoryStep(true); }

bool SceneSession::Redo() { return ApplyHistoryStep(false); }

bool SceneSession::ApplyHistoryStep(bool undo) {
    const QString label = undo ? undoLabel_ : redoLabel_;
    if (!open_ || !hasHistory_ || label.isEmpty()) return false;
    if (!StartStep((undo ? tr("Undoing %1...") : tr("Redoing %1...")).arg(label))) return false;
    const SortKey order = order_;
    Post<StepResult>(
        [undo, order, label](DatabaseConnections& c) {
            StepResult result;
            result.labels = LabelsOf(c);
            if (!c.history || !c.database) return result;
            try {
                const HistoryOutcome outcome = undo ? c.history->Undo() : c.history->Redo();
                result.acted = outcome.scene;
                if (!outcome.notice.isEmpty()) result.warning = outcome.notice;
            } catch (const std::exception& e) {
                // The history logged SQLite's words.
                result.message = (undo ? tr("Can't undo %1:\n%2") : tr("Can't redo %1:\n%2"))
                                     .arg(label, QString::fromUtf8(e.what()));
                return result;
            }
            result.done = true;
            result.labels = LabelsOf(c);
            result.list = ReadListOf(*c.database, order, SceneRows());
            return result;
        },
        [this, undo](StepResult result) {
            EndStep(result.labels);
            if (!result.done) {
                if (result.message) emit failed(*result.message);
                return;
            }
            PlaceListAfterStep(result.list,
                               undo ? ListChange::Cause::Undone : ListChange::Cause::Redone,
                               result.acted);
            if (result.warning) emit failed(*result.warning);
        });
    return true;
}

}  // namespace orvanta
