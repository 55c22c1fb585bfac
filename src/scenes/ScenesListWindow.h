#pragma once
// The scenes list window: lists the open database's scenes, re-sorts and navigates them, and
// activates the scene of every row that becomes current.
#include <QWidget>
#include <functional>
#include <memory>

#include "session/SceneSession.h"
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

class Dialogs;
class SceneGridModel;

// What became of the active scene's unsaved edits when they were asked about: none are left
// (there were none, or they were dropped), a save of them was started (what was asked for waits
// for its end), or the user keeps editing (Cancel, or a save that could not start).
enum class UnsavedEdits { Clean, Saved, Kept };

// Whoever holds the active scene's unsaved edits (the description window): asked before another
// scene becomes active, another database opens or a step is undone.
class EditsSettler {
  public:
    virtual ~EditsSettler() = default;
    virtual UnsavedEdits SettleEdits() = 0;
};

class ScenesListWindow : public QWidget {
    Q_OBJECT
  public:
    ScenesListWindow(SceneSession& session, Dialogs& dialogs, QWidget* parent = nullptr);
    ~ScenesListWindow() override;

    void SetEditsSettler(EditsSettler* settler) { settler_ = settler; }
    SortKey MarkedSortKey() const;

    // File > Open: asks for a file, then opens it as OpenFile does.
    void ChooseAndOpen();
    // Where File > Open starts before a database was opened in this run.
    void SetStartFolder(const QString& folder) { startFolder_ = folder; }
    // Shows this window and has the session open `path`; its first scene is activated when the
    // list is in. False when refused now (a step runs, an export reads the database, or the user
    // keeps editing); a file that fails to open is reported by the session, and the database
    // open before stays open and in use.
    bool OpenFile(const QString& path);
    // Reads the list again in the marked order and activates its first shown row.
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
    const SceneGrid& Grid() const;
    // Edit > Undo and Redo: after the unsaved edits are settled, the session runs the step; when
    // it ends, the scene acted on is made current and activated.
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
    void viewInfoRequested();  // "View info"
    void showMapRequested();   // "Show map"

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
    void ConnectSession();
    QWidget* BuildButtonPanel();
    void BuildStatusBar();
    void BuildFilterField();
    QAction* AddSortItem(const QString& caption, SortKey key);
    void TakeList(const ListChange& change);
    void ApplyFilter();
    // Shows the list's order on its column's header and remembers it for the next click.
    void ShowSortMark(int column, bool descending);
    void ActivateFirstShownRow();
    // The grid row `step` shown rows away from the current one (first or last shown for
    // INT_MIN / INT_MAX), or 0.
    int ShownRow(int step) const;
    void SyncViewToGrid();
    void OnViewCurrentChanged(int viewRow, int column);
    void ClearActivation();
    UnsavedEdits SettleEdits();
    // Before the current row's scene takes the active one's place; false when the user keeps
    // the active scene (whose row is then current again) or a save of its edits runs first.
    bool MayLeaveActiveScene();
    // Makes the active scene's row current again without activating it.
    void ReturnToActiveScene();
    // Makes `row` current and activates it even if it was the active one's row.
    void ActivateRow(int row);
    void ShowStepRunning(const QString& text);
    void ShowStepEnded();
    // The sort menu and the header's clicks, off while a step runs.
    void AllowSorting(bool allowed);
    // What was asked for while the active scene's edits are being saved: done when the save
    // has ended well, dropped when it failed.
    void AfterSave(std::function<void()> then);

    SceneSession& session_;
    Dialogs& dialogs_;
    SceneGrid& grid_;
    EditsSettler* settler_ = nullptr;
    SceneGridModel* model_;
    QLabel* statusText_;
    QLabel* countText_;
    SceneFilter filter_;
    SceneKey activeKey_;       // the scene activated last
    int activatedRow_ = -1;    // its row; -1 makes the next activation happen whatever the row
    int rowBeforeChange_ = 1;  // the current row before the list was read again
    std::function<void()> afterSave_;
    int currentColumn_ = 1;
    int sortColumn_ = 1;           // the column whose header shows the list's order
    bool sortDescending_ = false;  // and which way it runs
    bool syncing_ = false;         // the program moves the view; the grid already knows
    QString startFolder_;
};

}  // namespace orvanta
