#include "map/MapBridge.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <cmath>
#include <mutex>

#include "platform/Logging.h"
#include "text/NearbyTowns.h"

// The resources are compiled into a static library; nothing else would pull them into the program.
static void InitBridgeResources() {
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(MapBridge); });
}

namespace orvanta {

namespace {

QString ResourceText(const QString& name) {
    InitBridgeResources();
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcMap) << "map bridge resource missing:" << name << file.errorString();
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

}  // namespace

MapBridge::MapBridge(QObject* parent) : QObject(parent) {
    // A place chosen on the map is named after the nearest town: the towns are read meanwhile.
    StartReadingTownList();
}

void MapBridge::Attach(QWebEnginePage* page) {
    if (page == page_) return;
    page_ = page;
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("orvanta"), this);
    // The main world: the bridge script reaches the map and markers that the page's scripts made.
    page->setWebChannel(channel, QWebEngineScript::MainWorld);
    QWebEngineScript script;
    script.setName(QStringLiteral("orvanta-map-bridge"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(ResourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
                         QLatin1Char('\n') +
                         ResourceText(QStringLiteral(":/mapbridge/MapBridge.js")));
    page->scripts().insert(script);
}

void MapBridge::SetCurrent(int marker, const QString& scene) {
    if (marker == currentMarker_ && scene == currentScene_) return;
    currentMarker_ = marker;
    currentScene_ = scene;
    emit currentChanged();
}

QString MapBridge::OfflineNote() {
    return tr("The map cannot be loaded: %1 cannot be reached. Is this computer offline?");
}

void MapBridge::markerClicked(int marker) { emit MarkerClicked(marker); }

void MapBridge::mapRightClicked(double latitude, double longitude) {
    if (std::isfinite(latitude) && std::isfinite(longitude)) emit RightClicked(latitude, longitude);
}

QString CoordinateText(double degrees) {
    QString text = QString::number(degrees, 'f', 6);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

}  // namespace orvanta
