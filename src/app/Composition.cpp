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
#include "interchange/SceneExport.h"
#include "map/MapBridge.h"
#include "map/SceneMapWindow.h"
#include "platform/FileNameBytes.h"
#include "platform/Logging.h"
#include "playback/PlaybackPages.h"
#include "playback/ScenePage.h"
#include "playback/SourcePage.h"
#include "report/ReportExport.h"
#include "scenemaker/NewDatabaseDialog.h"
#include "scenes/SceneDescriptionWindow.h"
#include "scenes/ScenesListWindow.h"
#include "session/SceneSession.h"
#include "tables/TablesPage.h"
#include "text/TextRoutines.h"
#include "ui/Dialogs.h"

namespace orvanta {

Composition::Composition(Dialogs& dialogs, DocumentOpener& opener, const QString& exeDir)
    : dialogs_(dialogs), opener_(opener) {
    // The main window first; its pages need the workspace names.
    dispatch = std::make_unique<PageDispatch>();
    mainWindow = std::make_unique<MainWindow>(*dispatch);
    PrepareNames(exeDir);
    session = std::make_unique<SceneSession>(SceneSession::Places{
        state.SceneVideoFile, state.WorkDir,
        state.WorkDir.isEmpty() ? QString()
                                : IntegerText(state.InstanceNumber) + QStringLiteral("_")});

    scenePage = new ScenePage(dialogs_);
    framesPage = new FramesPage(state, dialogs_);
    tablesPage = new TablesPage(state);
    sourcePage = new SourcePage(dialogs_);
    mainWindow->SetPages({scenePage, framesPage, tablesPage, sourcePage},
                         {scenePage->statusBar, framesPage->statusBar, tablesPage->statusBar,
                          sourcePage->statusBar});
    playback = std::make_unique<PlaybackPages>(*scenePage, *sourcePage);

    dispatch->SetPages({scenePage, framesPage, tablesPage, sourcePage});

    // Speed and volume once, so that their texts and the level are right before anything plays;
    // then the page handler, which shows the first page's status bar and loads nothing yet.
    scenePage->ApplySpeed();
    scenePage->ApplyVolume();
    mainWindow->ShowCurrentPage();

    scenesList = std::make_unique<ScenesListWindow>(*session, dialogs_);
    description = std::make_unique<SceneDescriptionWindow>(*session, dialogs_);
    // Unsaved edits are asked about by the session, once, before any move away from the scene.
    session->SetDialogs(&dialogs_);
    mainWindow->SetSession(session.get());
    sceneMap = std::make_unique<SceneMapWindow>(state);
    sceneMap->Follow(*session);
    // Rebuilds started by the map window's own controls report their failures here.
    sceneMap->SetFailureDisplay([this](const QString& message) { dialogs_.ShowMessage(message); });
    aboutDialog = std::make_unique<AboutDialog>(opener_);
    report = std::make_unique<ReportExport>(dialogs_, opener_, mainWindow.get());
    sceneExport = std::make_unique<SceneExport>(dialogs_, mainWindow.get());
    help = std::make_unique<HelpCommands>(state, opener_, dialogs_);

    WireSession();
    WireMainWindow();
    WireWindows();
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
    // The windows observe the session: they go first, then a step at hand ends with it.
    newDatabase.reset();
    sceneExport.reset();
    report.reset();
    sceneMap.reset();
    description.reset();
    scenesList.reset();
    mainWindow.reset();
    session.reset();
    EndWorkspace(workspace);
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

void Composition::WireSession() {
    SceneSession* s = session.get();
    // A failure inside the session reaches the user once, here.
    QObject::connect(s, &SceneSession::failed, mainWindow.get(),
                     [this](const QString& message) { dialogs_.ShowMessage(message); });
    // Every activation stops the pages and drops the previous scene before anything is loaded;
    // the pages load the new one once its clip is out.
    QObject::connect(s, &SceneSession::sceneActivation, mainWindow.get(), [this] { ClearPages(); });
    QObject::connect(s, &SceneSession::sceneCleared, mainWindow.get(), [this] { ClearPages(); });
    QObject::connect(s, &SceneSession::sceneActivated, mainWindow.get(),
                     [this](const ActiveScene& scene) {
                         ShowSceneOnPages(&scene);
                         mainWindow->PlayCurrentPage();
                     });
    QObject::connect(
        s, &SceneSession::databaseOpened, mainWindow.get(), [this](const QString& path) {
            mainWindow->setWindowTitle(QStringLiteral("Orvanta - ") + path);
            mainWindow->ShowReadOnly(session->ReadOnly() ? session->ReadOnlyReason() : QString());
            remembered->DatabaseOpened(path);
            mainWindow->SetRecentFiles(remembered->Recent().Files());
            // What belongs to the opened file lasts until the next opening.
            sourcePage->ClearSourceLocations();
            framesPage->ResetScaleToFit();
        });
    // The map shows another writer's change too (its markers come from the new list).
    QObject::connect(s, &SceneSession::listChanged, mainWindow.get(),
                     [this](const ListChange& change) {
                         if (change.cause == ListChange::Cause::Written && session->Active())
                             sceneMap->RebuildReportingFailure();
                     });
    QObject::connect(s, &SceneSession::historyChanged, mainWindow.get(), [this] {
        mainWindow->ShowHistorySteps(session->StepRunning() ? QString() : session->UndoLabel(),
                                     session->StepRunning() ? QString() : session->RedoLabel());
    });
    // The menus offer no undo or redo while a step runs.
    QObject::connect(s, &SceneSession::stepStarted, mainWindow.get(),
                     [this] { mainWindow->ShowHistorySteps(QString(), QString()); });
}

void Composition::ClearPages() {
    mainWindow->StopAllPages();
    ShowSceneOnPages(nullptr);
}

void Composition::ShowSceneOnPages(const ActiveScene* scene) {
    scenePage->ShowScene(scene);
    sourcePage->ShowScene(scene);
    framesPage->ShowScene(scene);
    tablesPage->ShowScene(scene);
}

void Composition::WireMainWindow() {
    MainWindow* m = mainWindow.get();
    QObject::connect(m, &MainWindow::openRequested, scenesList.get(),
                     &ScenesListWindow::ChooseAndOpen);
    QObject::connect(m, &MainWindow::newDatabaseRequested, m, [this] { ShowNewDatabaseDialog(); });
    QObject::connect(m, &MainWindow::openRecentRequested, m,
                     [this](const QString& path) { OpenRecent(path); });
    QObject::connect(m, &MainWindow::exportRequested, m, [this] {
        // The export reads the open database to its end: its lease keeps another from opening.
        if (session->IsOpen())
            report->Export(session->DatabasePath(), scenesList->ShownScenes(),
                           session->LeaseForReading());
    });
    QObject::connect(m, &MainWindow::exportScenesRequested, m, [this] { ExportScenes(); });
    const auto bringForward = [](QWidget* window) {
        window->show();
        window->raise();
        window->activateWindow();
    };
    QObject::connect(m, &MainWindow::scenesListRequested, scenesList.get(),
                     [this, bringForward] { bringForward(scenesList.get()); });
    QObject::connect(m, &MainWindow::descriptionRequested, description.get(),
                     [this, bringForward] { bringForward(description.get()); });
    QObject::connect(m, &MainWindow::mapRequested, sceneMap.get(),
                     [this, bringForward] { bringForward(sceneMap.get()); });
    QObject::connect(m, &MainWindow::manualRequested, m, [this] { help->OpenManual(); });
    QObject::connect(m, &MainWindow::onlineHelpRequested, m, [this] { help->OpenOnlineHelp(); });
    QObject::connect(m, &MainWindow::aboutRequested, m, [this] {
        aboutDialog->move(mainWindow->frameGeometry().center() - aboutDialog->rect().center());
        aboutDialog->exec();
    });
    QObject::connect(m, &MainWindow::closing, m, [this] { framesPage->SendExit(); });
    QObject::connect(m, &MainWindow::undoRequested, scenesList.get(), &ScenesListWindow::UndoStep);
    QObject::connect(m, &MainWindow::redoRequested, scenesList.get(), &ScenesListWindow::RedoStep);
    QObject::connect(m, &MainWindow::resized, m, [this] {
        scenePage->FitVideo();
        sourcePage->FitVideo();
    });
}

void Composition::WireWindows() {
    QObject::connect(scenesList.get(), &ScenesListWindow::viewInfoRequested, description.get(),
                     [this] {
                         description->show();
                         description->raise();
                     });
    // The map answers: a marker click activates its scene as a click in the list does; a place
    // chosen on the map goes into the description for the user to Save.
    QObject::connect(sceneMap.get(), &SceneMapWindow::sceneChosen, scenesList.get(),
                     [this](const SceneKey& key) { scenesList->ActivateScene(key); });
    QObject::connect(
        sceneMap.get(), &SceneMapWindow::locationChosen, description.get(),
        [this](double latitude, double longitude) {
            if (!description->PlaceAt(CoordinateText(latitude), CoordinateText(longitude))) return;
            description->show();
            description->raise();
        });
    QObject::connect(scenesList.get(), &ScenesListWindow::showMapRequested, sceneMap.get(), [this] {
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

    keys = std::make_unique<PlayerKeys>(*mainWindow, *mainWindow->pageTabs,
                                        PlayerKeys::Pages{scenePage, framesPage, sourcePage});
    drops = std::make_unique<DatabaseDrop>(
        PlacedWindows(), [this](const QString& path) { scenesList->OpenFile(path); });
    NameControlsForScreenReaders(*this);
}

void Composition::ExportScenes() {
    if (!session->IsOpen()) return;
    ScenesListWindow::ExportRows rows = scenesList->RowsToExport();
    using Kind = ScenesListWindow::ExportRows::Kind;
    if (rows.kind == Kind::Found && rows.scenes.order.empty()) {
        dialogs_.ShowMessage(QCoreApplication::translate(
            "orvanta::Composition", "The find text finds no scenes; there is nothing to export."));
        return;
    }
    const SceneExport::Rows which = rows.kind == Kind::Chosen  ? SceneExport::Rows::Chosen
                                    : rows.kind == Kind::Found ? SceneExport::Rows::Found
                                                               : SceneExport::Rows::All;
    // The export reads the clips to its end: its lease keeps another database from opening.
    sceneExport->Export(session->DatabasePath(), std::move(rows.scenes), which,
                        session->LeaseForReading());
}

void Composition::OpenRecent(const QString& path) {
    if (!IsRegularFile(path)) {
        qCInfo(lcApp).noquote() << "Recent database" << path << "is gone";
        remembered->ForgetRecent(path);
        mainWindow->SetRecentFiles(remembered->Recent().Files());
        dialogs_.ShowMessage(QCoreApplication::translate("orvanta::Composition",
                                                         "The database \"%1\" no longer exists. "
                                                         "It was removed from the recent files.")
                                 .arg(path));
        return;
    }
    scenesList->OpenFile(path);
}

void Composition::OpenAtStart(const QString& named) {
    // The description and the map come back as they were left; the list follows the database.
    for (QWidget* window : remembered->OpenAtExit({description.get(), sceneMap.get()}))
        window->show();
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
        QObject::connect(newDatabase.get(), &NewDatabaseDialog::openDatabaseRequested,
                         scenesList.get(),
                         [this](const QString& path) { scenesList->OpenFile(path); });
    }
    newDatabase->show();
    newDatabase->raise();
}

}  // namespace orvanta
