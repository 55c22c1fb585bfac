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

struct AppState;

// Menu commands whose work belongs to other windows; wired by main.
struct MainWindowCommands {
    std::function<void()> Open;                           // File > Open
    std::function<void(const QString& path)> OpenRecent;  // File > Open Recent > path
    std::function<void()> NewDatabase;   // File > New scene database from videos...
    std::function<void()> ExportToHtml;  // File > Export to HTML
    std::function<void()> ShowScenesList;
    std::function<void()> Manual, Online, About;
    std::function<void()> CloseQuery;  // the main window is about to close
    std::function<bool()> MayClose;    // before the close query: false keeps the program open
    std::function<void()> Undo, Redo;  // Edit > Undo, Edit > Redo
    std::function<void()> FitVideo;    // the window was resized
    // The hidden command menu's page commands beyond Play and Stop, by caption.
    std::function<void()> OpenFrameServer, CloseFrameServer, ShowFrame, ScaleFrame, MakeTables,
        ShowTablePage, ScaleTable, StopScene, StopSource;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    MainWindow(AppState& state, PageDispatch& dispatch, QWidget* parent = nullptr);

    // Puts the four pages' contents into their tabs and their status bars under the pages.
    void SetPages(const std::array<QWidget*, 4>& pages,
                  const std::array<QStatusBar*, 4>& statusBars);
    void SetCommands(MainWindowCommands commands) { commands_ = std::move(commands); }
    // File > Open Recent lists `files`, the newest first, numbered for the keyboard.
    void SetRecentFiles(const QStringList& files);
    QStatusBar* PageStatusBar(int page) const { return statusBars_[static_cast<size_t>(page)]; }
    // Edit > Undo and Redo name the step they would take ("Undo Save of scene 12"); an empty
    // label disables the item.
    void ShowHistorySteps(const QString& undoLabel, const QString& redoLabel);

    QTabWidget* pageTabs;
    std::array<QWidget*, 4> pageSheets{};
    QMenu* commandMenu;  // the named commands; attached to no control
    QAction* openAction;
    QAction* newDatabaseAction;
    QMenu* recentMenu;
    QAction* exportAction;
    QAction* exitAction;
    QMenu* editMenu;
    QAction* undoAction;
    QAction* redoAction;
    QAction* scenesListAction;
    QAction* manualAction;
    QAction* onlineHelpAction;
    QAction* aboutAction;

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
    void BuildCommandMenu();
    void BuildPageTabs();
    void LeavePage(int leaving);
    QAction* AddCommand(const QString& caption, std::function<void()> run);
    static void Run(const std::function<void()>& command) {
        if (command) command();
    }

    AppState& state_;
    PageDispatch& dispatch_;
    MainWindowCommands commands_;
    std::array<QStatusBar*, 4> statusBars_{};
    int shownPage_ = 0;
    bool askBeforeClosing_ = true;
};

}  // namespace orvanta
