#include "map/SceneMapWindow.h"

#include <QActionGroup>
#include <QCursor>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <stdexcept>

#include "map/MapBridge.h"
#include "map/MapPageFile.h"
#include "map/MarkerRows.h"
#include "platform/Logging.h"
#include "platform/Settings.h"
#include "session/ActiveScene.h"
#include "session/SceneSession.h"
#include "version/Version.h"

namespace orvanta {

namespace {

void PrepareProfile(QWebEngineProfile* profile) {
    // The page is a local file that loads the map service's script (or map tiles) over the network;
    // the engine refuses remote loads from local pages unless told otherwise.
    profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    // Leaflet's scripts and styles are local files too.
    profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);

    // Tile servers (OpenStreetMap's among them) ask applications to identify themselves.
    const QString ua = profile->httpUserAgent();
    if (!ua.contains(QLatin1StringView("Orvanta/")))
        profile->setHttpUserAgent(ua + QStringLiteral(" Orvanta/") +
                                  QStringLiteral(ORVANTA_VERSION));
}

}  // namespace

SceneMapWindow::SceneMapWindow(AppState& state, QWidget* parent)
    : QMainWindow(parent), state_(state) {
    setObjectName(QStringLiteral("sceneMap"));  // its remembered place is kept under this name
    setWindowTitle(tr("Scene map"));
    // A tool window: closing it hides it, and it never keeps the program running on its own.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* client = new QWidget(this);
    auto* layout = new QHBoxLayout(client);
    layout->setContentsMargins(4, 4, 0, 4);
    layout->setSpacing(4);

    browser = new QWebEngineView(client);
    browser->setObjectName(QStringLiteral("browser"));
    PrepareProfile(browser->page()->profile());
    // A right-click on the map is the map's own; the browser's menu (Back, Reload) has no use here.
    browser->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(browser, 1);
    bridge = new MapBridge(this);
    connect(bridge, &MapBridge::MarkerClicked, this, &SceneMapWindow::ChooseMarkerScene);
    connect(bridge, &MapBridge::RightClicked, this, &SceneMapWindow::OfferLocation);
    locationMenu = new QMenu(this);
    locationMenu->setObjectName(QStringLiteral("locationMenu"));
    setLocationAction = locationMenu->addAction(QString());
    setLocationAction->setObjectName(QStringLiteral("setLocationAction"));
    connect(setLocationAction, &QAction::triggered, this,
            [this] { emit locationChosen(offeredLatitude_, offeredLongitude_); });

    zoomBar = new QSlider(Qt::Vertical, client);
    zoomBar->setObjectName(QStringLiteral("zoomBar"));
    zoomBar->setRange(0, 21);
    zoomBar->setValue(17);
    zoomBar->setTickPosition(QSlider::TicksBothSides);
    zoomBar->setTickInterval(1);
    zoomBar->setFixedWidth(35);
    layout->addWidget(zoomBar);
    setCentralWidget(client);

    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    setStatusBar(statusBar);

    mapTypeMenu = menuBar()->addMenu(tr("&Map type"));
    mapTypes_ = new QActionGroup(this);
    mapTypes_->setExclusive(true);
    auto addItem = [&](const char* name, const QString& caption,
                       void (SceneMapWindow::*handler)()) {
        QAction* item = mapTypeMenu->addAction(caption);
        item->setObjectName(QLatin1StringView(name));
        item->setCheckable(true);
        mapTypes_->addAction(item);
        connect(item, &QAction::triggered, this, handler);
        return item;
    };
    roadmapAction = addItem("roadmapAction", tr("&Roadmap"), &SceneMapWindow::ShowRoadmap);
    satelliteAction = addItem("satelliteAction", tr("&Satellite"), &SceneMapWindow::ShowSatellite);
    hybridAction = addItem("hybridAction", tr("&Hybrid"), &SceneMapWindow::ShowHybrid);
    terrainAction = addItem("terrainAction", tr("&Terrain"), &SceneMapWindow::ShowTerrain);
    roadmapAction->setChecked(true);

    connect(zoomBar, &QSlider::valueChanged, this, &SceneMapWindow::ApplyZoom);

    // The client area is 579 x 467 below the menu bar.
    move(1000, 0);
    resize(579, 467 + menuBar()->sizeHint().height());
}

MapType SceneMapWindow::CheckedMapType() const {
    if (satelliteAction->isChecked()) return MapType::Satellite;
    if (hybridAction->isChecked()) return MapType::Hybrid;
    if (terrainAction->isChecked()) return MapType::Terrain;
    return MapType::Roadmap;
}

void SceneMapWindow::RebuildPage() {
    MapPageOptions options;
    options.zoom = zoomBar->value();
    options.type = CheckedMapType();
    options.serviceKey = Setting(QStringLiteral("MapServiceKey"));
    const std::optional<size_t> active = ActiveRow();
    WriteMapPageFile(state_.MapPageFile,
                     builder_.Build(*list_, active.value_or(list_->Size()), options));
    // Tests and the program may have replaced the page since the last rebuild.
    bridge->Attach(browser->page());
    bridge->SetCurrent(active ? MarkerOfRow(*list_, *active) : -1,
                       active ? list_->Text(SceneField::Id, *active) : QString());
    browser->setUrl(QUrl::fromLocalFile(state_.MapPageFile));
    loadedWhileHidden_ = !isVisible();
}

void SceneMapWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A page loaded while the window was hidden was laid out for a view without its real size:
    // the map service centred the map and its info box for that size. Loaded again now that the
    // view has its size, they are centred.
    if (loadedWhileHidden_) {
        loadedWhileHidden_ = false;
        browser->reload();
    }
}

std::optional<size_t> SceneMapWindow::ActiveRow() const {
    if (active_.id.isEmpty() && !active_.rowid) return std::nullopt;
    return list_->Find(active_);
}

void SceneMapWindow::ShowScenes(SceneListSnapshot list, const SceneKey& active) {
    list_ = list ? std::move(list) : std::make_shared<const SceneList>();
    active_ = active;
}

void SceneMapWindow::ChooseMarkerScene(int marker) {
    if (const std::optional<size_t> row = RowOfMarker(*list_, marker))
        emit sceneChosen(list_->Key(*row));
}

void SceneMapWindow::OfferLocation(double latitude, double longitude) {
    // Only a scene of an open database can be given a place.
    const std::optional<size_t> active = ActiveRow();
    if (!active) return;
    offeredLatitude_ = latitude;
    offeredLongitude_ = longitude;
    setLocationAction->setText(
        tr("Set location of scene %1 here").arg(list_->Text(SceneField::Id, *active)));
    locationMenu->popup(QCursor::pos());
}

void SceneMapWindow::Follow(SceneSession& session) {
    // The markers are those of the snapshot the session publishes; the active scene is the one
    // it activated last.
    connect(&session, &SceneSession::listChanged, this,
            [this, &session] { list_ = session.List(); });
    connect(&session, &SceneSession::sceneActivated, this, [this](const ActiveScene& scene) {
        ShowScenes(list_, scene.key);
        RebuildReportingFailure();
    });
    connect(&session, &SceneSession::sceneCleared, this, [this] { active_ = SceneKey(); });
    connect(&session, &SceneSession::sceneSaved, this, &SceneMapWindow::RebuildReportingFailure);
}

void SceneMapWindow::RebuildReportingFailure() {
    try {
        RebuildPage();
    } catch (const std::exception& e) {
        const QString message = QString::fromStdString(e.what());
        qCWarning(lcMap) << "map page not rebuilt:" << e.what();
        if (showFailure_)
            showFailure_(message);
        else
            statusBar->showMessage(message);
    }
}

void SceneMapWindow::Check(QAction* item) {
    item->setChecked(true);
    RebuildReportingFailure();
}

void SceneMapWindow::ShowRoadmap() { Check(roadmapAction); }
void SceneMapWindow::ShowSatellite() { Check(satelliteAction); }
void SceneMapWindow::ShowHybrid() { Check(hybridAction); }
void SceneMapWindow::ShowTerrain() { Check(terrainAction); }
void SceneMapWindow::ApplyZoom() { RebuildReportingFailure(); }

}  // namespace orvanta
