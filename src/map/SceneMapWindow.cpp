#include "map/SceneMapWindow.h"

#include "map/MapPageFile.h"
#include "platform/Settings.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <stdexcept>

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
        profile->setHttpUserAgent(ua + QStringLiteral(" Orvanta/") + QStringLiteral(QT_STRINGIFY(ORVANTA_VERSION)));
}

}  // namespace

SceneMapWindow::SceneMapWindow(AppState& state, const SceneGrid& grid, QWidget* parent)
    : QMainWindow(parent), state_(state), grid_(grid) {
    setWindowTitle(QStringLiteral("Scene map"));
    // A tool window: closing it hides it, and it never keeps the program running on its own.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* client = new QWidget(this);
    auto* layout = new QHBoxLayout(client);
    layout->setContentsMargins(4, 4, 0, 4);
    layout->setSpacing(4);

    WebBrowser1 = new QWebEngineView(client);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    PrepareProfile(WebBrowser1->page()->profile());
    layout->addWidget(WebBrowser1, 1);

    TrackBar1 = new QSlider(Qt::Vertical, client);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar1->setRange(0, 21);
    TrackBar1->setValue(17);
    TrackBar1->setTickPosition(QSlider::TicksBothSides);
    TrackBar1->setTickInterval(1);
    TrackBar1->setFixedWidth(35);
    layout->addWidget(TrackBar1);
    setCentralWidget(client);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);

    MapType1 = menuBar()->addMenu(QStringLiteral("Map type"));
    mapTypes_ = new QActionGroup(this);
    mapTypes_->setExclusive(true);
    auto addItem = [&](const char* name, const QString& caption, void (SceneMapWindow::*handler)()) {
        QAction* item = MapType1->addAction(caption);
        item->setObjectName(QLatin1StringView(name));
        item->setCheckable(true);
        mapTypes_->addAction(item);
        connect(item, &QAction::triggered, this, handler);
        return item;
    };
    Roadmap1 = addItem("Roadmap1", QStringLiteral("Roadmap"), &SceneMapWindow::ShowRoadmap);
    Satellite1 = addItem("Satellite1", QStringLiteral("Satellite"), &SceneMapWindow::ShowSatellite);
    Hybrid1 = addItem("Hybrid1", QStringLiteral("Hybrid"), &SceneMapWindow::ShowHybrid);
    Terrain1 = addItem("Terrain1", QStringLiteral("Terrain"), &SceneMapWindow::ShowTerrain);
    Roadmap1->setChecked(true);

    connect(TrackBar1, &QSlider::valueChanged, this, &SceneMapWindow::ApplyZoom);

    // The client area is 579 x 467 below the menu bar.
    move(1000, 0);
    resize(579, 467 + menuBar()->sizeHint().height());
}

MapType SceneMapWindow::CheckedMapType() const {
    if (Satellite1->isChecked()) return MapType::Satellite;
    if (Hybrid1->isChecked()) return MapType::Hybrid;
    if (Terrain1->isChecked()) return MapType::Terrain;
    return MapType::Roadmap;
}

void SceneMapWindow::RebuildPage() {
    MapPageOptions options;
    options.zoom = TrackBar1->value();
    options.type = CheckedMapType();
    options.serviceKey = Setting(QStringLiteral("MapServiceKey"));
    WriteMapPageFile(state_.MapPageFile, builder_.Build(grid_, options));
    WebBrowser1->setUrl(QUrl::fromLocalFile(state_.MapPageFile));
}

void SceneMapWindow::RebuildReportingFailure() {
    try {
        RebuildPage();
    } catch (const std::exception& e) {
        const QString message = QString::fromStdString(e.what());
        if (showFailure_) showFailure_(message);
        else StatusBar1->showMessage(message);
    }
}

void SceneMapWindow::Check(QAction* item) {
    item->setChecked(true);
    RebuildReportingFailure();
}

void SceneMapWindow::ShowRoadmap() { Check(Roadmap1); }
void SceneMapWindow::ShowSatellite() { Check(Satellite1); }
void SceneMapWindow::ShowHybrid() { Check(Hybrid1); }
void SceneMapWindow::ShowTerrain() { Check(Terrain1); }
void SceneMapWindow::ApplyZoom() { RebuildReportingFailure(); }

}  // namespace orvanta
