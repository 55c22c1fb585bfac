#include "BrowserHarness.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonValue>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <memory>

namespace orvanta::test {

namespace {

const QByteArray kScheme = "fakemaps";

// The stand-in for the map service's API: the classes the page uses, each recording its calls.
const char* const kFakeMapsApi = R"JS(
window.mapCalls = [];
(function () {
  function record(call) { window.mapCalls.push(call); }
  function LatLng(lat, lng) { this.latValue = lat; this.lngValue = lng; }
  LatLng.prototype.lat = function () { return this.latValue; };
  LatLng.prototype.lng = function () { return this.lngValue; };
  function Point(x, y) { this.x = x; this.y = y; }
  // Handlers are kept so that a test can raise the events the map service would.
  function listen(object, event, handler) {
    (object.listeners[event] = object.listeners[event] || []).push(handler);
  }
  function Map(element, options) {
    this.zoom = options.zoom;
    this.listeners = {};
    window.fakeMap = this;
    record({call: 'Map', element: element ? element.id : null, lat: options.center.lat(),
            lng: options.center.lng(), zoom: options.zoom, mapTypeId: options.mapTypeId});
  }
  Map.prototype.getZoom = function () { return this.zoom; };
  Map.prototype.addListener = function (event, handler) {
    record({call: 'addListener', event: event});
    listen(this, event, handler);
  };
  function InfoWindow(options) { record({call: 'InfoWindow', content: options.content, maxWidth: options.maxWidth}); }
  InfoWindow.prototype.setContent = function (html) {
    // Shown as the info window shows it: parsed as HTML.
    var shown = document.createElement('div');
    shown.innerHTML = html;
    record({call: 'setContent', html: html, text: shown.textContent,
            bold: shown.getElementsByTagName('b').length, cells: shown.getElementsByTagName('td').length});
  };
  InfoWindow.prototype.setPosition = function (p) { record({call: 'setPosition', lat: p.lat(), lng: p.lng()}); };
  InfoWindow.prototype.open = function (map) { record({call: 'open', onMap: map instanceof Map}); };
  window.fakeMarkers = [];
  function Marker(options) {
    record({call: 'Marker', lat: options.position.lat, lng: options.position.lng, title: options.title,
            onMap: options.map instanceof Map});
    this.title = options.title;
    this.listeners = {};
    window.fakeMarkers.push(this);
  }
  Marker.prototype.addListener = function (event, handler) { listen(this, event, handler); };
  Marker.prototype.setIcon = function (icon) {
    record({call: 'setIcon', title: this.title, path: icon.path, fillColor: icon.fillColor});
  };
  Marker.prototype.setZIndex = function (z) { record({call: 'setZIndex', title: this.title, z: z}); };
  window.google = {maps: {LatLng: LatLng, Map: Map, Point: Point, InfoWindow: InfoWindow, Marker: Marker,
                          SymbolPath: {CIRCLE: 0},
                          MapTypeId: {ROADMAP: 'roadmap', SATELLITE: 'satellite', HYBRID: 'hybrid', TERRAIN: 'terrain'}}};
})();
)JS";

class ConsoleWatchingPage : public QWebEnginePage {
  public:
    using QWebEnginePage::QWebEnginePage;

  protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                  int line, const QString& source) override {
        if (level == ErrorMessageLevel)
            ScriptErrors() << QStringLiteral("%1:%2: %3").arg(source).arg(line).arg(message);
    }
};

FakeMapsScript& MapsScript() {
    static FakeMapsScript script;
    return script;
}

}  // namespace

void RegisterFakeMapsScheme() {
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                    QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
}

FakeNetwork& Network() {
    static FakeNetwork network;
    return network;
}

void InstallFakeNetwork() {
    QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
    profile->setUrlRequestInterceptor(&Network());
    profile->installUrlSchemeHandler(kScheme, &MapsScript());
}

void FakeNetwork::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return;
    QMutexLocker lock(&mutex_);
    if (url.host() == QLatin1String("maps.googleapis.com") &&
        url.path() == QLatin1String("/maps/api/js")) {
        mapScripts_ << url.toString();
        QUrl fake;
        fake.setScheme(QString::fromLatin1(kScheme));
        fake.setPath(QStringLiteral("/maps/api/js"));
        fake.setQuery(url.query(QUrl::FullyEncoded), QUrl::StrictMode);
        info.redirect(fake);
        return;
    }
    blocked_ << url.toString();
    info.block(true);
}

QStringList FakeNetwork::Blocked() const {
    QMutexLocker lock(&mutex_);
    return blocked_;
}

QStringList FakeNetwork::MapScriptRequests() const {
    QMutexLocker lock(&mutex_);
    return mapScripts_;
}

void FakeNetwork::Clear() {
    QMutexLocker lock(&mutex_);
    blocked_.clear();
    mapScripts_.clear();
}

void FakeMapsScript::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrlQuery query(job->requestUrl());
    QByteArray script(kFakeMapsApi);
    // What the page asked of the service, and then its callback, as the real loader calls it.
    script +=
        "window.mapServiceKey = " +
        QJsonDocument::fromVariant(QVariantList{query.queryItemValue("key", QUrl::FullyDecoded)})
            .toJson(QJsonDocument::Compact) +
        "[0];\n";
    script += "window.mapServiceQuery = " +
              QJsonDocument::fromVariant(QVariantList{job->requestUrl().query(QUrl::FullyEncoded)})
                  .toJson(QJsonDocument::Compact) +
              "[0];\n";
    const QString callback = query.queryItemValue(QStringLiteral("callback"));
    script += "window['" + callback.toLatin1() +
              "']();\nwindow.mapCalls.push({call: 'callbackReturned'});\n";
    auto* body = new QBuffer(job);
    body->setData(script);
    job->reply("text/javascript", body);
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QVariant RunJavaScript(QWebEnginePage* page, const QString& script) {
    // The answer may come after the wait gave up (a page busy navigating): it must land in memory
    // that is still there.
    struct Answer {
        QVariant result;
        bool finished = false;
    };
    auto answer = std::make_shared<Answer>();
    page->runJavaScript(script, [answer](const QVariant& value) {
        answer->result = value;
        answer->finished = true;
    });
    WaitUntil([&] { return answer->finished; }, 30000);
    return answer->result;
}

QStringList& ScriptErrors() {
    static QStringList errors;
    return errors;
}

QWebEnginePage* WatchedPage(QObject* parent) {
    return new ConsoleWatchingPage(QWebEngineProfile::defaultProfile(), parent);
}

}  // namespace orvanta::test
