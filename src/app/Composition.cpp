#include "app/Composition.h"

#include "app/MainWindow.h"
#include "frames/FramesPage.h"
#include "help/HelpCommands.h"
#include "help/AboutDialog.h"
#include "map/SceneMapWindow.h"
#include "platform/Dialogs.h"
#include "playback/PlaybackPages.h"
#include "playback/ScenePage.h"
#include "playback/SourcePage.h"
#include "report/ReportExport.h"
#include "store/ScenesListWindow.h"
#include "store/SceneDescriptionWindow.h"
#include "tables/TablesPage.h"
#include "text/TextRoutines.h"

#include <QApplication>
#include <QScreen>
#include <QTabWidget>

namespace orvanta {

Composition::Composition(Dialogs& dialogs, DocumentOpener& opener, const QString& exeDir)
    : dialogs_(dialogs), opener_(opener) {
    // The main window first; its pages need the workspace names and the flags.
    dispatch = std::make_unique<PageDispatch>(state, PageCommands{});
    mainWindow = std::make_unique<MainWindow>(state, *dispatch);
    PrepareNames(exeDir);

    scenePage = new ScenePage(state, dialogs_);
    framesPage = new FramesPage(state, dialogs_);
    tablesPage = new TablesPage(state);
    sourcePage = new SourcePage(state, dialogs_, grid);
    mainWindow->SetPages({scenePage, framesPage, tablesPage, sourcePage},
                    {scenePage->StatusBar1, framesPage->StatusBar2, tablesPage->StatusBar3, sourcePage->StatusBar4});
    playback = std::make_unique<PlaybackPages>(*scenePage, *sourcePage);

    dispatch->SetCommands(PageCommands{
        [this] { scenePage->BitBtn3Click(); }, [this] { scenePage->BitBtn4Click(); },
        [this] { scenePage->Stopscene1Click(); }, [this] { framesPage->OpenPellux1Click(); },
        [this] { framesPage->ClosePellux1Click(); }, [this] { tablesPage->MakeTables1Click(); },
        [this] { sourcePage->BitBtn7Click(); }, [this] { sourcePage->BitBtn8Click(); },
        [this] { sourcePage->Stopsource1Click(); }});

    // Speed and volume once, so that their texts and the level are right before anything plays;
    // then the page handler, which shows the first page's status bar and loads nothing yet.
    scenePage->TrackBar4Change();
    scenePage->TrackBar5Change();
    mainWindow->PageControl1Change();

    scenesList = std::make_unique<ScenesListWindow>(state, dialogs_, grid);
    description = std::make_unique<SceneDescriptionWindow>(state, dialogs_, *scenesList);
    sceneMap = std::make_unique<SceneMapWindow>(state, grid);
    // Rebuilds started by the map window's own controls report their failures here.
    sceneMap->SetFailureDisplay([this](const QString& message) { dialogs_.ShowMessage(message); });
    aboutDialog = std::make_unique<AboutDialog>(opener_);
    report = std::make_unique<ReportExport>(state, dialogs_, opener_, grid, [this] { return scenesList->Database(); });
    help = std::make_unique<HelpCommands>(state, opener_);

    WireMainWindow();
    WireScenesList();
    if (!workspace.error.isEmpty()) dialogs_.ShowMessage(workspace.error);
}

Composition::~Composition() {
    // The pages belong to mainWindow; the playback wiring must go before them.
    playback.reset();
}

void Composition::PrepareNames(const QString& exeDir) {
    state.ExeDir = exeDir;
    workspace = PrepareWorkspace();
    state.WorkDir = workspace.dir;
    state.InstanceNumber = workspace.instanceNumber;
    const QString n = IntegerText(state.InstanceNumber);
    // With an unusable workspace the names stay empty and every write into it fails visibly.
    if (!state.WorkDir.isEmpty()) {
        state.SceneVideoFile = state.WorkDir + n + QStringLiteral(".ogv");
        state.MapPageFile = state.WorkDir + n + QStringLiteral(".html");
        state.TableImageBase = state.WorkDir + n + QStringLiteral("_.jpg");
    }
    state.IpcBaseName = QStringLiteral("ORVANTA_") + n;
}

void Composition::WireMainWindow() {
    MainWindowCommands c;
    c.Open = [this] { scenesList->Open1Click(); };
    c.ExportToHtml = [this] { report->ExporttoHTML1Click(); };
    c.ShowScenesList = [this] {
        scenesList->show();
        scenesList->raise();
    };
    c.Manual = [this] { help->Manual1Click(); };
    c.Online = [this] { help->Online1Click(); };
    c.About = [this] {
        aboutDialog->move(mainWindow->frameGeometry().center() - aboutDialog->rect().center());
        aboutDialog->exec();
    };
    c.CloseQuery = [this] { framesPage->SendExit(); };
    c.FitVideo = [this] {
        if (state.SceneGraphReady) scenePage->FitVideo();
        if (state.SourceGraphReady) sourcePage->FitVideo();
    };
    c.Stopscene = [this] { scenePage->Stopscene1Click(); };
    c.Stopsource = [this] { sourcePage->Stopsource1Click(); };
    c.OpenPellux = [this] { framesPage->OpenPellux1Click(); };
    c.ClosePellux = [this] { framesPage->ClosePellux1Click(); };
    c.Showframe = [this] { framesPage->Showframe1Click(); };
    c.Imagescale = [this] { framesPage->Imagescale1Click(); };
    c.MakeTables = [this] { tablesPage->MakeTables1Click(); };
    c.Showscenetable = [this] { tablesPage->Showscenetable1Click(); };
    c.Tableimagescale = [this] { tablesPage->Tableimagescale1Click(); };
    mainWindow->SetCommands(std::move(c));
}

void Composition::WireScenesList() {
    SceneListHooks hooks;
    hooks.Stop = [this] { mainWindow->Stop1Click(); };
    hooks.FillDescription = [this] { description->FillFromCurrentRow(); };
    hooks.ClearDescription = [this] { description->Clear(); };
    hooks.RebuildMap = [this] { sceneMap->Show1Click(); };
    hooks.Play = [this] { mainWindow->Play1Click(); };
    hooks.DatabaseOpened = [this](const QString& path) {
        mainWindow->setWindowTitle(QStringLiteral("Orvanta - ") + path);
        sourcePage->ClearSourceLocations();
        framesPage->ResetScaleToFit();
    };
    scenesList->SetHooks(std::move(hooks));
    QObject::connect(scenesList.get(), &ScenesListWindow::ViewInfoRequested, description.get(), [this] {
        description->show();
        description->raise();
    });
    QObject::connect(scenesList.get(), &ScenesListWindow::ShowMapRequested, sceneMap.get(), [this] {
        sceneMap->show();
        sceneMap->raise();
    });
}

}  // namespace orvanta
