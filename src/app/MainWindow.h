#pragma once
// The main window: menus, the four pages with their status bars, and the dispatch of Play, Stop
// and page changes. The pages and the other windows are handed in by main.
#include <QMainWindow>
#include <array>
#include <functional>

#include "app/PageDispatch.h"

class QAction;
class QMenu;
class QStatusBar;
class QTabWidget;

namespace orvanta {

class SceneSession;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(PageDispatch& dispatch, QWidget* parent = nullptr);

    // Puts the four pages' contents into their tabs and their status bars under the pages.
    void SetPages(const std::array<QWidget*, 4>& pages,
                  const std::array<QStatusBar*, 4>& statusBars);
    // Asked before the program closes: unsaved edits kept by the user keep it open, and a save
    // of them ends before it closes.
    void SetSession(SceneSession* session) { session_ = session; }
    // File > Open Recent lists `files`, the newest first, numbered for the keyboard.
    void SetRecentFiles(const QStringList& files);
    QStatusBar* PageStatusBar(int page) const { return statusBars_[static_cast<size_t>(page)]; }
    // Edit > Undo and Redo name the step they would take ("Undo Save of scene 12"); an empty
    // label disables the item.
    void ShowHistorySteps(const QString& undoLabel, const QString& redoLabel);
    // The open database is read-only for `reason` (empty: it can be written): the title says so
    // after the database's name, and Undo and Redo are off and say why.
    void ShowReadOnly(const QString& reason);

    QTabWidget* pageTabs;
    std::array<QWidget*, 4> pageSheets{};
    QAction* openAction;
    QAction* newDatabaseAction;
    QMenu* recentMenu;
    QAction* exportAction;
    QAction* exportScenesAction;
    QAction* exitAction;
    QMenu* editMenu;
    QAction* undoAction;
    QAction* redoAction;
    QAction* scenesListAction;
    QAction* descriptionAction;
    QAction* mapAction;
    QAction* manualAction;
    QAction* onlineHelpAction;
    QAction* aboutAction;

  signals:
    void openRequested();                           // File > Open
    void openRecentRequested(const QString& path);  // File > Open Recent > path
    void newDatabaseRequested();                    // File > New scene database from videos...
    void exportRequested();                         // File > Export to HTML
    void exportScenesRequested();                   // File > Export scenes as...
    void scenesListRequested();                     // Window > Scenes list
    void descriptionRequested();                    // Window > Scene description
    void mapRequested();                            // Window > Scene map
    void manualRequested();
    void onlineHelpRequested();
    void aboutRequested();
    void undoRequested();  // Edit > Undo
    void redoRequested();  // Edit > Redo
    void closing();        // the main window is about to close
    void resized();

  public slots:
    void PlayCurrentPage();
    void StopAllPages();
    void ShowCurrentPage();
    void ExitProgram();

    // Closes for a termination signal: the session is ending, so no question may hold it up.
    void CloseWithoutAsking();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void BuildMenus();
    void BuildEditMenu();
    void BuildPageTabs();
    void LeavePage(int leaving);
    // Whether the program may end now; with a save of the edits first, `afterSave` ends it then.
    bool MayClose(std::function<void()> afterSave);

    PageDispatch& dispatch_;
    QString readOnlyReason_;
    SceneSession* session_ = nullptr;
    std::array<QStatusBar*, 4> statusBars_{};
    int shownPage_ = 0;
    bool askBeforeClosing_ = true;
};

}  // namespace orvanta
