#pragma once
// The composition root's object graph: the shared state, the five windows and the four pages,
// built in the program's start-up order and wired together. main builds one; the window tests
// build one with scripted dialogs.
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/PageDispatch.h"
#include "platform/Workspace.h"
#include "state/AppState.h"

namespace orvanta {

class Dialogs;
class SceneSession;
class DocumentOpener;
class MainWindow;
class ScenesListWindow;
class SceneDescriptionWindow;
class SceneMapWindow;
class AboutDialog;
class ScenePage;
class SourcePage;
class PlaybackPages;
class FramesPage;
class TablesPage;
class ReportExport;
class SceneExport;
class NewDatabaseDialog;
class HelpCommands;
class RememberedState;
class PlayerKeys;
class DatabaseDrop;
struct ActiveScene;

class Composition {
  public:
    // `exeDir` is the folder of the running executable (where pellux, tessello and the manual lie).
    Composition(Dialogs& dialogs, DocumentOpener& opener, const QString& exeDir);
    ~Composition();
    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;

    // At start: `named` (from the command line) when given, else the last database when the
    // settings want it reopened.
    void OpenAtStart(const QString& named = QString());
    // The windows whose places are remembered, the main window first.
    std::vector<QWidget*> PlacedWindows() const;

    AppState state;
    Workspace workspace;
    std::unique_ptr<SceneSession> session;

    std::unique_ptr<PageDispatch> dispatch;
    std::unique_ptr<MainWindow> mainWindow;
    ScenePage* scenePage = nullptr;  // owned by mainWindow's page control
    SourcePage* sourcePage = nullptr;
    FramesPage* framesPage = nullptr;
    TablesPage* tablesPage = nullptr;
    std::unique_ptr<PlaybackPages> playback;
    std::unique_ptr<ScenesListWindow> scenesList;
    std::unique_ptr<SceneDescriptionWindow> description;
    std::unique_ptr<SceneMapWindow> sceneMap;
    std::unique_ptr<AboutDialog> aboutDialog;
    std::unique_ptr<ReportExport> report;
    std::unique_ptr<SceneExport> sceneExport;  // File > Export scenes as...
    std::unique_ptr<HelpCommands> help;
    std::unique_ptr<RememberedState> remembered;
    std::unique_ptr<PlayerKeys> keys;
    std::unique_ptr<DatabaseDrop> drops;
    std::unique_ptr<NewDatabaseDialog> newDatabase;  // made on first use

  private:
    void PrepareNames(const QString& exeDir);
    void WireSession();
    void WireMainWindow();
    void WireWindows();
    void ClearPages();
    void ShowNewDatabaseDialog();
    void ExportScenes();
    void WireDesktopHabits();
    void OpenRecent(const QString& path);
    void ShowSceneOnPages(const ActiveScene* scene);

    Dialogs& dialogs_;
    DocumentOpener& opener_;
};

}  // namespace orvanta
