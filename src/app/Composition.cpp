#include "app/Composition.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QScreen>
#include <QTabWidget>

#include "app/AccessibleNames.h"
#include "app/DatabaseDrop.h"
#include "app/MainWindow.h"
#include "app/PlayerKeys.h"
#include "app/RememberedState.h"
#include "frames/FramesPage.h"
#include "help/AboutDialog.h"
#include "help/HelpCommands.h"
#include "map/MapBridge.h"
#include "map/SceneMapWindow.h"
#include "platform/Dialogs.h"
#include "platform/Logging.h"
#include "playback/PlaybackPages.h"
#include "playback/ScenePage.h"
#include "playback/SourcePage.h"
#include "report/ReportExport.h"
#include "scenemaker/NewDatabaseDialog.h"
#include "store/SceneDescriptionWindow.h"
#include "store/SceneHistory.h"
#include "store/ScenesListWindow.h"
#include "tables/TablesPage.h"
#include "text/TextRoutines.h"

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
                         {scenePage->statusBar, framesPage->statusBar, tablesPage->statusBar,
                          sourcePage->statusBar});
    playback = std::make_unique<PlaybackPages>(*scenePage, *sourcePage);

    dispatch->SetCommands(
        PageCommands{[this] { scenePage->PlayScene(); }, [this] { scenePage->PauseScene(); },
                     [this] { scenePage->StopScene(); }, [this] { framesPage->OpenClip(); },
                     [this] { framesPage->CloseClip(); }, [this] { tablesPage->MakeTables(); },
                     [this] { sourcePage->PlaySource(); }, [this] { sourcePage->PauseSource(); },
                     [this] { sourcePage->StopSource(); }, [this] { tablesPage->StopMaking(); }});

    // Speed and volume once, so that their texts and the level are right before anything plays;
    // then the page handler, which shows the first page's status bar and loads nothing yet.
    scenePage->ApplySpeed();
    scenePage->ApplyVolume();
    mainWindow->ShowCurrentPage();

    scenesList = std::make_unique<ScenesListWindow>(state, dialogs_, grid);
    description = std::make_unique<SceneDescriptionWindow>(state, dialogs_, *scenesList);
    sceneMap = std::make_unique<SceneMapWindow>(state, grid);
    // Rebuilds started by the map window's own controls report their failures here.
    sceneMap->SetFailureDisplay([this](const QString& message) { dialogs_.ShowMessage(message); });
    aboutDialog = std::make_unique<AboutDialog>(opener_);
    report = std::make_unique<ReportExport>(dialogs_, opener_, mainWindow.get());
    help = std::make_unique<HelpCommands>(state, opener_, dialogs_);

    WireMainWindow();
    WireScenesList();
    WireDesktopHabits();
    if (!workspace.error.isEmpty()) {
        qCWarning(lcPlatform) << "workspace unusable:" << workspace.error;
        dialogs_.ShowMessage(workspace.error);
    }
}

namespace {

RememberedState::Controls RememberedControls(Composition& w) {
    RememberedState::Controls c;
    c.volume = w.scenePage->volumeBar;
    // Named for the settings file.
    w.framesPage->scaleBox->setObjectName(QStringLiteral("FrameScale"));
    w.tablesPage->scaleBox->setObjectName(QStringLiteral("TableScale"));
    w.tablesPage->columnsBox->setObjectName(QStringLiteral("TableColumns"));
    w.tablesPage->rowsBox->setObjectName(QStringLiteral("TableRows"));
    w.tablesPage->pagesBox->setObjectName(QStringLiteral("TablePages"));
    c.choices = {w.framesPage->scaleBox, w.tablesPage->scaleBox, w.tablesPage->columnsBox,
                 w.tablesPage->rowsBox, w.tablesPage->pagesBox};
    c.mapZoom = w.sceneMap->zoomBar;
    c.mapTypes = {w.sceneMap->roadmapAction, w.sceneMap->satelliteAction, w.sceneMap->hybridAction,
                  w.sceneMap->terrainAction};
    return c;
}

}  // namespace

Composition::~Composition() {
    // What the user arranged and chose is kept for the next start.
    if (remembered) {
        remembered->SaveWindows(PlacedWindows());
        remembered->SaveControls(RememberedControls(*this));
    }
    drops.reset();
    keys.reset();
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
    c.Open = [this] { scenesList->ChooseAndOpen(); };
    c.NewDatabase = [this] { ShowNewDatabaseDialog(); };
    c.OpenRecent = [this](const QString& path) { OpenRecent(path); };
    c.ExportToHtml = [this] { report->Export(state.DatabasePath, grid); };
    c.ShowScenesList = [this] {
        scenesList->show();
        scenesList->raise();
    };
    c.Manual = [this] { help->OpenManual(); };
    c.Online = [this] { help->OpenOnlineHelp(); };
    c.About = [this] {
        aboutDialog->move(mainWindow->frameGeometry().center() - aboutDialog->rect().center());
        aboutDialog->exec();
    };
    c.CloseQuery = [this] { framesPage->SendExit(); };
    c.MayClose = [this] { return description->SettleEdits() != UnsavedEdits::Kept; };
    c.Undo = [this] { scenesList->UndoStep(); };
    c.Redo = [this] { scenesList->RedoStep(); };
    c.FitVideo = [this] {
        if (state.SceneGraphReady) scenePage->FitVideo();
        if (state.SourceGraphReady) sourcePage->FitVideo();
    };
    c.StopScene = [this] { scenePage->StopScene(); };
    c.StopSource = [this] { sourcePage->StopSource(); };
    c.OpenFrameServer = [this] { framesPage->OpenClip(); };
    c.CloseFrameServer = [this] { framesPage->CloseClip(); };
    c.ShowFrame = [this] { framesPage->ShowFrame(); };
    c.ScaleFrame = [this] { framesPage->ApplyScale(); };
    c.MakeTables = [this] { tablesPage->MakeTables(); };
    c.ShowTablePage = [this] { tablesPage->ShowTablePage(); };
    c.ScaleTable = [this] { tablesPage->ApplyScale(); };
    mainWindow->SetCommands(std::move(c));
}

void Composition::WireScenesList() {
    SceneListHooks hooks;
    hooks.Stop = [this] { mainWindow->StopAllPages(); };
    hooks.FillDescription = [this] { description->FillFromCurrentRow(); };
    hooks.ClearDescription = [this] { description->Clear(); };
    hooks.ClearPages = [this] {
        scenePage->ClearScene();
        sourcePage->ClearScene();
        framesPage->ClearScene();
        tablesPage->ClearScene();
    };
    hooks.RebuildMap = [this] { sceneMap->RebuildReportingFailure(); };
    hooks.Play = [this] { mainWindow->PlayCurrentPage(); };
    hooks.SettleEdits = [this] { return description->SettleEdits(); };
    hooks.DatabaseOpened = [this](const QString& path) {
        mainWindow->setWindowTitle(QStringLiteral("Orvanta - ") + path);
        remembered->DatabaseOpened(path);
        mainWindow->SetRecentFiles(remembered->Recent().Files());
        sourcePage->ClearSourceLocations();
        framesPage->ResetScaleToFit();
    };
    scenesList->SetHooks(std::move(hooks));
    QObject::connect(scenesList.get(), &ScenesListWindow::HistoryChanged, mainWindow.get(), [this] {
        const SceneHistory* history = scenesList->History();
        mainWindow->ShowHistorySteps(history ? history->UndoLabel() : QString(),
                                     history ? history->RedoLabel() : QString());
    });
    QObject::connect(scenesList.get(), &ScenesListWindow::ViewInfoRequested, description.get(),
                     [this] {
                         description->show();
                         description->raise();
                     });
    // The map answers: a marker click activates its scene as a click in the list does; a place
    // chosen on the map goes into the description for the user to Save.
    QObject::connect(sceneMap.get(), &SceneMapWindow::SceneChosen, scenesList.get(),
                     [this](int row) { scenesList->SetRow(row); });
    QObject::connect(
        sceneMap.get(), &SceneMapWindow::LocationChosen, description.get(),
        [this](double latitude, double longitude) {
            if (!description->PlaceAt(CoordinateText(latitude), CoordinateText(longitude))) return;
            description->show();
            description->raise();
        });
    QObject::connect(scenesList.get(), &ScenesListWindow::ShowMapRequested, sceneMap.get(), [this] {
        sceneMap->show();
        sceneMap->raise();
    });
}

std::vector<QWidget*> Composition::PlacedWindows() const {
    return {mainWindow.get(), scenesList.get(), description.get(), sceneMap.get()};
}

void Composition::WireDesktopHabits() {
    remembered = std::make_unique<RememberedState>();
    remembered->PlaceWindows(PlacedWindows());
    remembered->RestoreControls(RememberedControls(*this));
    mainWindow->SetRecentFiles(remembered->Recent().Files());
    if (const QString last = remembered->LastDatabase(); !last.isEmpty())
        scenesList->SetStartFolder(QFileInfo(last).absolutePath());

    keys = std::make_unique<PlayerKeys>(*mainWindow, *mainWindow->pageTabs, state,
                                        PlayerKeys::Pages{scenePage, framesPage, sourcePage});
    drops = std::make_unique<DatabaseDrop>(
        PlacedWindows(), [this](const QString& path) { scenesList->OpenFile(path); });
    NameControlsForScreenReaders(*this);
}

void Composition::OpenRecent(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        qCInfo(lcApp).noquote() << "Recent database" << path << "is gone";
        remembered->ForgetRecent(path);
        mainWindow->SetRecentFiles(remembered->Recent().Files());
        dialogs_.ShowMessage(QStringLiteral("The database \"%1\" no longer exists. It was removed "
                                            "from the recent files.")
                                 .arg(path));
        return;
    }
    scenesList->OpenFile(path);
}

void Composition::OpenAtStart(const QString& named) {
    if (!named.isEmpty()) {
        scenesList->OpenFile(QFileInfo(named).absoluteFilePath());
        return;
    }
    if (const QString last = remembered->DatabaseToReopen(); !last.isEmpty())
        scenesList->OpenFile(last);
}

void Composition::ShowNewDatabaseDialog() {
    if (!newDatabase) {
        newDatabase = std::make_unique<NewDatabaseDialog>(dialogs_);
        // The database made (or added to) opens as File > Open would open it.
        QObject::connect(newDatabase.get(), &NewDatabaseDialog::OpenDatabaseRequested,
                         scenesList.get(),
                         [this](const QString& path) { scenesList->OpenFile(path); });
    }
    newDatabase->show();
    newDatabase->raise();
}

}  // namespace orvanta
