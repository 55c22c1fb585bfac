// The written map pages in the real browser engine: the escaping is proven by what the page's
// script hands to the map library, not by the page text.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <map>

#include "BrowserHarness.h"
#include "SceneRows.h"
#include "map/SceneMapWindow.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

// HTML parsing turns CR LF into LF; everything else of a text shows as typed.
QString AsHtmlText(QString text) { return text.replace("\r\n", "\n"); }

const QString kTrickyTitle =
    QStringLiteral("O'Neil said \"hi\" at C:\\clips\\\r\nnext line </script><script>x()</script>");

class MapInBrowser : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        state_.MapPageFile = dir_.filePath("57.html");
        Network().Clear();
        ScriptErrors().clear();
    }
    void TearDown() override { qunsetenv("MapServiceKey"); }

    // Rebuilds through the window, as a scene activation does, and waits for the page to load.
    bool RebuildAndLoad(SceneMapWindow& form) {
        bool finished = false, ok = false;
        const auto connection =
            QObject::connect(form.browser, &QWebEngineView::loadFinished, [&](bool good) {
                finished = true;
                ok = good;
            });
        form.RebuildPage();
        WaitUntil([&] { return finished; });
        QObject::disconnect(connection);
        return ok;
    }

    QJsonArray Json(SceneMapWindow& form, const QString& expression) {
        return QJsonDocument::fromJson(
                   RunJavaScript(form.browser->page(), "JSON.stringify(" + expression + ")")
                       .toString()
                       .toUtf8())
            .array();
    }

    std::vector<Scene> Scenes() {
        Scene selected{kTrickyTitle, "48.137154", "11.575382"};
        selected.location = "<b>bold</b> & co";
        return {Scene{"It's", "52.520008", "13.404954"},
                Scene{"No place", "0", "13.4"},
                selected,
                Scene{"say \"hi\"", "-33.8688", "151.2093"},
                Scene{"back\\slash", "40.4168", "-3.7038"},
                Scene{"two\nlines", "35.6762", "139.6503"},
                Scene{"[ZOOM] [INFO]", "1e-3", "2E1"}};
    }
    QStringList LocatedTitles() {
        return {"It's", kTrickyTitle, "say \"hi\"", "back\\slash", "two\nlines", "[ZOOM] [INFO]"};
    }

    QTemporaryDir dir_;
    AppState state_;
    TestList grid_;
};

}  // namespace

TEST_F(MapInBrowser, MapServicePageRunsInitMapAndPassesEveryTextAsTyped) {
    qputenv("MapServiceKey", "AIza-test_key");
    Fill(grid_, Scenes(), 3);
    SceneMapWindow form(state_);
    form.ShowScenes(grid_.list, grid_.CurrentKey());
    form.browser->setPage(WatchedPage(form.browser));
    // The window stays hidden: activations rebuild the map whether it is shown or not.
    ASSERT_TRUE(RebuildAndLoad(form));
    ASSERT_TRUE(WaitUntil([&] {
        return RunJavaScript(form.browser->page(),
                             "!!window.mapCalls && mapCalls.some(function (c) { return c.call == "
                             "'callbackReturned'; })")
            .toBool();
    })) << ScriptErrors().join('\n').toStdString();
    EXPECT_EQ(ScriptErrors(), QStringList());

    ASSERT_EQ(Network().MapScriptRequests().size(), 1);
    EXPECT_TRUE(Network().MapScriptRequests()[0].endsWith(
        "/maps/api/js?key=AIza-test_key&signed_in=true&callback=initMap"));
    EXPECT_EQ(RunJavaScript(form.browser->page(), "window.mapServiceKey").toString(),
              "AIza-test_key");

    QStringList titles;
    QJsonObject map, content;
    int opened = 0;
    std::vector<std::pair<double, double>> positions;
    for (const auto& value : Json(form, "mapCalls")) {
        const QJsonObject call = value.toObject();
        const QString name = call["call"].toString();
        if (name == "Map") map = call;
        if (name == "setContent") content = call;
        if (name == "open") opened += call["onMap"].toBool();
        if (name == "Marker") {
            titles << call["title"].toString();
            positions.emplace_back(call["lat"].toDouble(), call["lng"].toDouble());
            EXPECT_TRUE(call["onMap"].toBool());
        }
    }
    EXPECT_EQ(titles, LocatedTitles());
    ASSERT_EQ(positions.size(), 6u);
    EXPECT_EQ(positions[1], std::make_pair(48.137154, 11.575382));
    EXPECT_EQ(positions[5], std::make_pair(0.001, 20.0));

    EXPECT_EQ(map["element"].toString(), "map");
    EXPECT_EQ(map["lat"].toDouble(), 48.1372);
    EXPECT_EQ(map["lng"].toDouble(), 11.5754);
    EXPECT_EQ(map["zoom"].toInt(), 17);
    EXPECT_EQ(map["mapTypeId"].toString(), "roadmap");
    EXPECT_EQ(opened, 1);

    // The info window parses its content as HTML: the labels are bold, the record's "<b>" is text.
    const QString shown = content["text"].toString();
    EXPECT_TRUE(shown.contains("Location <b>bold</b> & co")) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("Title" + AsHtmlText(kTrickyTitle))) << shown.toStdString();
    EXPECT_EQ(content["bold"].toInt(), 5);
    EXPECT_EQ(content["cells"].toInt(), 15);
}

TEST_F(MapInBrowser, KeylessPageGivesLeafletTheSameSceneDataWithoutFetchingTiles) {
    qputenv("MapServiceKey", "");
    Fill(grid_, Scenes(), 3);
    SceneMapWindow form(state_);
    form.ShowScenes(grid_.list, grid_.CurrentKey());
    form.browser->setPage(WatchedPage(form.browser));
    form.show();  // Leaflet lays the map out in the visible area
    ASSERT_TRUE(RebuildAndLoad(form));
    ASSERT_TRUE(WaitUntil([&] {
        return RunJavaScript(form.browser->page(),
                             "typeof scenes != 'undefined' ? scenes.getLayers().length : -1")
                   .toInt() == 6;
    })) << ScriptErrors().join('\n').toStdString();

    // The cluster group keeps its markers in its own order.
    std::map<QString, std::pair<double, double>> positions;
    for (const auto& value :
         Json(form,
              "scenes.getLayers().map(function (m) {"
              "  return [m.getLatLng().lat, m.getLatLng().lng, m.options.title]; })")) {
        const QJsonArray marker = value.toArray();
        positions[marker[2].toString()] = {marker[0].toDouble(), marker[1].toDouble()};
    }
    QStringList titles;
    for (const auto& [title, position] : positions) titles << title;
    QStringList expected = LocatedTitles();
    expected.sort();
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(positions["It's"], std::make_pair(52.520008, 13.404954));
    EXPECT_EQ(positions[kTrickyTitle], std::make_pair(48.137154, 11.575382));
    EXPECT_EQ(positions["[ZOOM] [INFO]"], std::make_pair(0.001, 20.0));

    const QJsonArray view = Json(form, "[map.getCenter().lat, map.getCenter().lng, map.getZoom()]");
    EXPECT_EQ(view[0].toDouble(), 48.1372);
    EXPECT_EQ(view[1].toDouble(), 11.5754);
    EXPECT_EQ(view[2].toInt(), 17);

    const QJsonArray popup = Json(form,
                                  "[document.querySelector('.leaflet-popup-content').textContent,"
                                  " document.querySelectorAll('.leaflet-popup-content b').length]");
    EXPECT_TRUE(popup[0].toString().contains("Location <b>bold</b> & co"))
        << popup[0].toString().toStdString();
    EXPECT_TRUE(popup[0].toString().startsWith("Title" + AsHtmlText(kTrickyTitle)));
    EXPECT_EQ(popup[1].toInt(), 5);

    const QJsonArray credit =
        Json(form,
             "[document.querySelector('.leaflet-control-attribution').textContent,"
             " document.querySelector('.leaflet-control-attribution "
             "a[href=\"https://www.openstreetmap.org/copyright\"]')"
             "   .textContent]");
    EXPECT_TRUE(credit[0].toString().contains(QString::fromUtf8("© OpenStreetMap contributors")))
        << credit[0].toString().toStdString();
    EXPECT_EQ(credit[1].toString(), "OpenStreetMap");

    // Tiles were asked for and none was fetched; nothing else went to the network.
    ASSERT_TRUE(WaitUntil([] { return !Network().Blocked().isEmpty(); }));
    const QStringList blocked = Network().Blocked();
    for (const QString& url : blocked)
        EXPECT_TRUE(url.startsWith("https://tile.openstreetmap.org/")) << url.toStdString();
    EXPECT_TRUE(Network().MapScriptRequests().isEmpty());
    for (const QString& error : ScriptErrors())
        EXPECT_TRUE(error.contains("ERR_BLOCKED_BY_CLIENT")) << error.toStdString();
}
