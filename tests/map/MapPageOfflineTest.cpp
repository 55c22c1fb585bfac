// The map page without the network: the tiles (or the map service's script) cannot be fetched,
// and the page says so over the grey map; when the tiles come, it says nothing.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineView>

#include "BrowserHarness.h"
#include "SceneRows.h"
#include "map/MapBridge.h"
#include "map/SceneMapWindow.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

// No server answers, except, when `tilesServed`, the tile server with a plain tile.
class ReachableNetwork : public QWebEngineUrlRequestInterceptor {
  public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) return;
        if (tilesServed && url.host() == QLatin1String("tile.openstreetmap.org")) {
            info.redirect(QUrl(QStringLiteral("fakemaps:/tile.png")));
            return;
        }
        info.block(true);
    }
    bool tilesServed = false;
};

class TileServer : public QWebEngineUrlSchemeHandler {
  public:
    void requestStarted(QWebEngineUrlRequestJob* job) override {
        QImage tile(256, 256, QImage::Format_RGB32);
        tile.fill(QColor(170, 211, 223));
        auto* body = new QBuffer(job);
        body->open(QIODevice::WriteOnly);
        tile.save(body, "PNG");
        body->close();
        job->reply("image/png", body);
    }
};

struct Case {
    const char* name;
    bool keyless;
    bool tilesServed;
    const char* unreachable;  // the server the note names; null: no note
};

class MapOffline : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        state_.MapPageFile = dir_.filePath("57.html");
        ScriptErrors().clear();
        qputenv("MapServiceKey", GetParam().keyless ? "" : "AIza-test_key");
        network_.tilesServed = GetParam().tilesServed;
        profile_.setUrlRequestInterceptor(&network_);
        profile_.installUrlSchemeHandler("fakemaps", &tiles_);
        // As the window prepares its own profile: a local page that loads remote things.
        profile_.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls,
                                          true);
        profile_.settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
        Fill(grid_,
             {Scene{"Berlin", "52.520008", "13.404954"}, Scene{"Munich", "48.137154", "11.575382"}},
             1);
        form_ = std::make_unique<SceneMapWindow>(state_);
        form_->ShowScenes(grid_.list, grid_.CurrentKey());
        form_->browser->setPage(new QWebEnginePage(&profile_, form_->browser));
        form_->resize(640, 520);
        form_->show();
    }
    void TearDown() override {
        form_.reset();
        qunsetenv("MapServiceKey");
    }
    QVariant Js(const QString& script) { return RunJavaScript(form_->browser->page(), script); }

    QTemporaryDir dir_;
    ReachableNetwork network_;
    TileServer tiles_;
    QWebEngineProfile profile_;  // after what it uses, before the page: destroyed in between
    AppState state_;
    TestList grid_;
    std::unique_ptr<SceneMapWindow> form_;
};

const QString kNote = QStringLiteral(
    "(function () { var n = document.getElementById('orvanta-offline');"
    " return n && n.offsetHeight > 0 ? n.textContent : ''; })()");

TEST_P(MapOffline, ThePageSaysWhenItsMapCannotBeLoaded) {
    const Case& c = GetParam();
    bool loaded = false;
    QObject::connect(form_->browser, &QWebEngineView::loadFinished, [&](bool) { loaded = true; });
    form_->RebuildPage();
    ASSERT_TRUE(WaitUntil([&] { return loaded; }));
    if (c.unreachable) {
        QString note;
        ASSERT_TRUE(WaitUntil([&] { return !(note = Js(kNote).toString()).isEmpty(); }))
            << "no note on a map that cannot load";
        EXPECT_EQ(note, MapBridge::OfflineNote().arg(c.unreachable));
    } else {
        ASSERT_TRUE(WaitUntil([&] {
            return Js("!!document.querySelector('.leaflet-tile-loaded')").toBool();
        })) << "the served tiles never showed";
        EXPECT_EQ(Js(kNote).toString(), "") << "a map with its tiles needs no note";
    }
    EXPECT_EQ(ScriptErrors(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Network, MapOffline,
    ::testing::Values(Case{"KeylessOffline", true, false, "tile.openstreetmap.org"},
                      Case{"MapServiceOffline", false, false, "maps.googleapis.com"},
                      Case{"KeylessWithTiles", true, true, nullptr}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
