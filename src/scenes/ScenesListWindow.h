#pragma once
// The scenes list window: lists the session's snapshot of the scenes in an order of its own (a
// database order, or a sort by a column in the list itself), keeps its own selection (several rows
// may be chosen; the current row is the active scene) and activates the scene of every row the user
// makes current. The order and the selection survive a re-read: they are kept by the scenes' keys.
#include <QWidget>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

#include "scenes/ListColumns.h"
#include "session/SceneSession.h"
#include "store/SceneDatabase.h"
#include "store/SceneFilter.h"
#include "store/SceneList.h"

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
class ShownScenesProxy;

class ScenesListWindow : public QWidget {
    Q_OBJECT
  public:
    ScenesListWindow(SceneSession& session, Dialogs& dialogs, QWidget* parent = nullptr);
    ~ScenesListWindow() override;

    SortKey MarkedSortKey() const;

    // File > Open: asks for a file, then opens it as OpenFile does.
    void ChooseAndOpen();
    // Where File > Open starts before a database was opened in this run.
    void SetStartFolder(const QString& folder) { startFolder_ = folder; }
    // Shows this window and has the session open `path` once the active scene's unsaved edits
    // are settled; its first scene is activated when the list is in. False when refused now (a
    // step runs, an export reads the database, or the user keeps editing); a file that fails to
    // open is reported by the session, and the database open before stays open and in use.
    bool OpenFile(const QString& path);
    // Reads the list again in the marked order; the selected scenes stay selected.
    void ResortByMarkedOrder();
    // Makes the shown row `shownRow` (from 0, in the list's order as the find field keeps it)
    // current as a click would, activating its scene.
    void GoToShownRow(int shownRow);
    // Activates the scene `key` names (a marker click on the map) as a click on its row would.
    void ActivateScene(const SceneKey& key);
    // A click on a column header: the column's database order, or a sort in the list itself. The
    // column sorted by is reversed by a second click.
    void SortByColumn(ListColumn column);
    // The key of the current row: the active scene.
    SceneKey CurrentKey() const;
    // The scenes of the selected rows, in the list's order.
    std::vector<SceneKey> SelectedKeys() const;
    // The snapshot shown and the list's order (for the report).
    OrderedScenes ShownScenes() const;
    // The scenes an export takes, in the list's order: the chosen rows when more than one is
    // chosen, else the rows the find text keeps, else all of them.
    struct ExportRows {
        enum class Kind { Chosen, Found, All };
        OrderedScenes scenes;
        Kind kind = Kind::All;
    };
    ExportRows RowsToExport() const;
    // The rows as shown: the list's order and the rows the find field keeps.
    const ShownScenesProxy& Shown() const { return *model_; }
    // The shown row of the current scene, or -1.
    int CurrentShownRow() const;
    // Edit > Undo and Redo: after the unsaved edits are settled, the session runs the step; when
    // it ends, the scene acted on is made current and activated.
    void UndoStep();
    void RedoStep();

    QLineEdit* filterEdit;  // Find scenes (Ctrl+F; Esc clears)
    QTableView* sceneTable;
    QStatusBar* statusBar;
    QMenu* sortMenu;  // the Sort menu; the table's context menu is the same menu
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
    // Shows `list` in the window's order, keeping the rows the find text finds.
    void Place(const SceneListSnapshot& list);
    // The window's order of `list`: its own column sort, or the database's (reversed when
    // descending).
    std::vector<size_t> OrderOf(const SceneList& list) const;
    void ApplyFilter();
    // Shows the list's order on its column's header and remembers it for the next click.
    void ShowSortMark(ListColumn column, bool descending);
    void MarkSortItem(std::optional<SortKey> key);
    // Makes the active scene's row current and the scenes `selected` selected, without
    // activating anything.
    void ShowActiveScene(const std::vector<SceneKey>& selected);
    void ActivateFirstShownRow();
    // The shown row `step` rows from the active scene's place in the list's order (the first or
    // last shown for INT_MIN / INT_MAX), or -1.
    int ShownRowFrom(int step) const;
    void OnViewCurrentChanged(int shownRow, ListColumn column);
    void ShowStatusText();
    // The user made another row current: its scene becomes the active one once the active
    // scene's unsaved edits are settled.
    void LeaveFor(const SceneKey& key);
    // Activates `key` at once, its row current.
    void Activate(const SceneKey& key);
    // The view back on the active scene's row (the user keeps it, or a save of its edits runs
    // first).
    void ReturnToActiveScene();
    void ShowStepRunning(const QString& text);
    void ShowStepEnded();
    // The sort menu and the header's clicks, off while a step runs.
    void AllowSorting(bool allowed);

    SceneSession& session_;
    Dialogs& dialogs_;
    ShownScenesProxy* model_;
    QLabel* statusText_;
    QLabel* countText_;
    SceneFilter filter_;
    std::vector<size_t> order_;  // the window's order of the shown snapshot (empty: as read)
    ListColumn currentColumn_ = ListColumn::Id;
    ListColumn sortColumn_ = ListColumn::Id;  // the column whose header shows the list's order
    bool sortDescending_ = false;             // and which way it runs
    bool ownSort_ = false;                    // sorted in the list itself, not by the database
    bool syncing_ = false;                    // the program moves the view: nothing is activated
    bool viewMoving_ = false;                 // the view moved its current row itself
    QString startFolder_;
};

}  // namespace orvanta
