#pragma once
// The scenes list window: lists the open database's scenes, re-sorts and navigates them, and
// activates the scene of every row that becomes current.
#include <QWidget>
#include <functional>
#include <memory>

#include "store/HistoryWorker.h"
#include "store/SceneDatabase.h"
#include "store/SceneFilter.h"
#include "store/SceneGrid.h"

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableView;

namespace orvanta {

struct AppState;
class Dialogs;
class SceneGridModel;
class SceneHistory;

// What became of the active scene's unsaved edits when they were asked about: none are left
// (there were none, or they were dropped), they were saved, or the user keeps editing (Cancel, or
// a Save that failed).
enum class UnsavedEdits { Clean, Saved, Kept };

// What an activation and an opened database do outside this window; wired by main.
struct SceneListHooks {
    std::function<void()> Stop;              // the main window's Stop command
    std::function<void()> FillDescription;   // the description window, from the current row
    std::function<void()> ClearDescription;  // a database without scenes
    std::function<void()> ClearPages;        // every activation, before anything is loaded
    std::function<void()> RebuildMap;        // the map window's rebuild
    std::function<void()> Play;              // the main window's Play command
    // File > Open or the command line, not a re-read: caption, source locations, scale.
    std::function<void(const QString& path)> DatabaseOpened;
    // Before another scene becomes active, another database opens or a step is undone.
    std::function<UnsavedEdits()> SettleEdits;
};

class ScenesListWindow : public QWidget {
    Q_OBJECT
  public:
    ScenesListWindow(AppState& state, Dialogs& dialogs, SceneGrid& grid, QWidget* parent = nullptr);
    ~ScenesListWindow() override;

    void SetHooks(SceneListHooks hooks) { hooks_ = std::move(hooks); }
    // The open database, or null before the first successful open.
    SceneDatabase* Database() const { return database_.get(); }
    const SceneGrid& Grid() const { return grid_; }
    SortKey MarkedSortKey() const;

    // File > Open: asks for a file, then opens it as OpenFile does.
    void ChooseAndOpen();
    // Where File > Open starts before a database was opened in this run.
    void SetStartFolder(const QString& folder) { startFolder_ = folder; }
    // Shows this window, reads `path` and activates its first scene. False when it failed (the
    // database that was open before stays open and in use).
    bool OpenFile(const QString& path);
    // (Re)reads the list of AppState::DatabasePath, or of `path` when given, in the marked order.
    bool ReadList(const QString& path = QString());
    void ResortAndActivateFirst();
    void ActivateCurrentRow();
    // Moves the current row as a program step: raises the click handling when the row changes.
    void SetRow(int row);
    // The data row whose Id cell is `id`, or 0.
    int RowOfId(const QString& id) const;
    // A click on a column header: the column's database order, or a sort in the list itself.
    void SortByColumn(int column);
    // The data row of the scene `key` names (by rowid where known), or 0.
    int RowOfKey(const SceneKey& key) const;
    // The key of the current row: the row Save, Delete and the clip act on.
    SceneKey CurrentKey() const;
    // The undo history of the open database, or null (none open, or it could not be made, or a
    // step runs on it now).
    SceneHistory* History() const { return historyWorker_ ? historyWorker_->History() : nullptr; }
    // What runs the history's slow steps (Delete, Undo, Redo), or null without a history.
    HistoryWorker* HistorySteps() const { return historyWorker_.get(); }
    // Whether a history step runs: edits, moves to another scene and re-reads wait for its end.
    bool StepRunning() const { return historyWorker_ && historyWorker_->Running(); }
    // Tells the menus that the history changed (a step recorded); emits HistoryChanged.
    void AnnounceHistory() { emit HistoryChanged(); }
    // Edit > Undo and Redo: after the unsaved edits are settled, the step is started on the
    // history's thread; when it ends, the list is re-read and the scene acted on made current and
    // activated. Nothing is done while another step runs.
    void UndoStep();
    void RedoStep();

    QLineEdit* filterEdit;  // Find scenes (Ctrl+F; Esc clears)
    QTableView* sceneTable;
    QStatusBar* statusBar;
    QMenu* sortMenu;
    QActionGroup* sortItems;
    QAction* sortById;
    QAction* sortByScene;
    QAction* sortByPriority;
    QAction* sortByDateTime;
    QAction* sortByTime;
    QAction* sortByLocation;
    QAction* sortByPersons;
    QAction* sortByFilePosition;
    QAction* sortByDuration;
    QPushButton* firstButton;     // First
    QPushButton* previousButton;  // Previous
    QPushButton* viewInfoButton;  // View info
    QPushButton* showMapButton;   // Show map
    QPushButton* nextButton;      // Next
    QPushButton* lastButton;      // Last

  signals:
    void ViewInfoRequested();  // "View info"
    void ShowMapRequested();   // "Show map"
    void HistoryChanged();     // a step was recorded, undone or redone, or a new history begun

  public slots:
    void GoToFirstRow();
    void GoToPreviousRow();
    void GoToNextRow();
    void GoToLastRow();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildSceneTable();
    void BuildSortMenu();
    void ConnectSceneTable();
    QWidget* BuildButtonPanel();
    void BuildStatusBar();
    void BuildFilterField();
    QAction* AddSortItem(const QString& caption, SortKey key);
    // Appends a row as read, numbered in the order read.
    static void PlaceRow(GridRows& rows, const SceneDatabase::FieldBytes& fields,
                         std::optional<std::int64_t> rowid);
    void PlaceRows(GridRows&& rows);
    void ApplyFilter();
    void ShowSortMark(int column);
    void ActivateFirstShownRow();
    // The grid row `step` shown rows away from the current one (first or last shown for
    // INT_MIN / INT_MAX), or 0.
    int ShownRow(int step) const;
    void SyncViewToGrid();
    void OnViewCurrentChanged(int viewRow, int column);
    void ClearActivation();
    // Writes the current scene's clip to the scene video file; false when the user was told it
    // could not be read.
    bool ExtractCurrentClip();
    void RunHook(const std::function<void()>& hook, const char* what);
    UnsavedEdits SettleEdits();
    // Before the current row's scene takes the active one's place; false when the user keeps
    // the active scene, whose row is then current again.
    bool MayLeaveActiveScene();
    // Makes the active scene's row current again without activating it.
    void ReturnToActiveScene();
    void StartHistory();
    void ShowStepRunning();
    // The sort menu and the header's clicks, off while a history step runs.
    void AllowSorting(bool allowed);
    void ApplyHistoryStep(bool undo);

    AppState& state_;
    Dialogs& dialogs_;
    SceneGrid& grid_;
    SceneGridModel* model_;
    QLabel* statusText_;
    QLabel* countText_;
    SceneFilter filter_;
    int listSortColumn_ = -1;  // a column sorted in the list itself, or -1 for the menu's order
    std::unique_ptr<SceneDatabase> database_;
    std::unique_ptr<HistoryWorker> historyWorker_;
    SceneKey activeKey_;  // the scene activated last
    SceneListHooks hooks_;
    int currentColumn_ = 1;
    bool syncing_ = false;  // the program moves the view; the grid already knows
    QString startFolder_;
};

}  // namespace orvanta
