#pragma once
// The composition root's object graph: the shared state, the five windows and the four pages,
// built in the program's start-up order and wired together. main builds one; the window tests
// build one with scripted dialogs.
#include <QString>
#include <memory>

#include "app/PageDispatch.h"
#include "platform/Workspace.h"
#include "state/AppState.h"
#include "store/SceneGrid.h"

namespace orvanta {

class Dialogs;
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
class HelpCommands;

class Composition {
  public:
    // `exeDir` is the folder of the running executable (where pellux, tessello and the manual lie).
    Composition(Dialogs& dialogs, DocumentOpener& opener, const QString& exeDir);
    ~Composition();
    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;

    AppState state;
    SceneGrid grid;
    Workspace workspace;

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
    std::unique_ptr<HelpCommands> help;

  private:
    void PrepareNames(const QString& exeDir);
    void WireMainWindow();
    void WireScenesList();

    Dialogs& dialogs_;
    DocumentOpener& opener_;
};

}  // namespace orvanta
