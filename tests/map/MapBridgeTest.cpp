// The map answers, in the real browser engine: a marker click chooses its scene, the current
// scene's marker stands out, a right-click offers to place the current scene there. Both the map
// service's page (against the local stand-in) and the keyless Leaflet page.
#include <gtest/gtest.h>

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include "BrowserHarness.h"
#include "SceneRows.h"
#include "map/MapBridge.h"
#include "map/MarkerRows.h"
#include "map/SceneMapWindow.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

class MapAnswers : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        state_.MapPageFile = dir_.filePath("57.html");
        ScriptErrors().clear();
        qputenv("MapServiceKey", keyless() ? "" : "AIza-test_key");
        // Rows 2 and 5 have no place: markers 0..3 stand for rows 1, 3, 4 and 6.
        Fill(grid_,
             {Scene{"Berlin", "52.520008", "13.404954"}, Scene{"Nowhere", "", ""},
              Scene{"Munich", "48.137154", "11.575382"}, Scene{"Sydney", "-33.8688", "151.2093"},
              Scene{"Null", "0", "0"}, Scene{"Madrid", "40.4168", "-3.7038"}},
             3);
        form_ = std::make_unique<SceneMapWindow>(state_);
        form_->ShowScenes(grid_.list, grid_.CurrentKey());
        form_->browser->setPage(WatchedPage(form_->browser));
        form_->resize(640, 520);
        form_->show();
    }
    void TearDown() override { qunsetenv("MapServiceKey"); }
    bool keyless() const { return GetParam(); }

    QVariant Js(const QString& script) { return RunJavaScript(form_->browser->page(), script); }

    // Rebuilds as an activation does and waits for the page to load.
    bool RebuildAndLoad() {
        bool finished = false;
        const auto connection = QObject::connect(form_->browser, &QWebEngineView::loadFinished,
                                                 [&](bool) { finished = true; });
        form_->RebuildPage();
        const bool loaded = WaitUntil([&] { return finished; }, 30000);
        QObject::disconnect(connection);
        return loaded;
    }
    // Rebuilds as an activation does; true once the page's map is connected to the window.
    bool RebuildAndConnect() {
        if (!RebuildAndLoad()) return false;
        const QString ready = keyless() ? "!!document.querySelector('.orvanta-current-scene')"
                                        : "!!window.mapCalls && mapCalls.some(function (c) {"
                                          " return c.call == 'setIcon'; })";
        return WaitUntil([&] { return Js(ready).toBool(); }, 30000);
    }
    // Clicks marker `index` as the map library delivers a click.
    void ClickMarker(int index) {
        // The script's value is handed back: a marker object would be serialised whole.
        Js(keyless() ? QString("sceneMarkers[%1].fire('click'); true").arg(index)
                     : QString("fakeMarkers[%1].listeners.click.forEach(function (h) { h(); })")
                           .arg(index));
    }

    QTemporaryDir dir_;
    AppState state_;
    TestList grid_;
    std::unique_ptr<SceneMapWindow> form_;
};

}  // namespace

TEST_P(MapAnswers, MarkerClicksChooseTheirSceneAndTheCurrentMarkerStandsOut) {
    ASSERT_TRUE(RebuildAndConnect()) << ScriptErrors().join('\n').toStdString();
    // Exactly the current scene's marker is drawn apart.
    const QJsonArray marked =
        QJsonDocument::fromJson(
            Js(keyless()
                   ? "JSON.stringify(sceneMarkers.filter(function (m) {"
                     "  return m.getElement() && m.getElement().classList.contains("
                     "'orvanta-current-scene') && map.hasLayer(m); })"
                     ".map(function (m) { return m.options.title; }))"
                   : "JSON.stringify(mapCalls.filter(function (c) { return c.call == 'setIcon'"
                     " || c.call == 'setZIndex'; }).map(function (c) { return c.title; }))")
                .toString()
                .toUtf8())
            .array();
    EXPECT_EQ(marked, keyless() ? QJsonArray({"Munich"}) : QJsonArray({"Munich", "Munich"}));

    QSignalSpy chosen(form_.get(), &SceneMapWindow::sceneChosen);
    for (const auto& [marker, row] : {std::pair{0, 1}, {2, 4}, {3, 6}, {1, 3}}) {
        SCOPED_TRACE(marker);
        ClickMarker(marker);
        ASSERT_TRUE(WaitUntil([&] { return !chosen.isEmpty(); }, 30000));
        EXPECT_EQ(chosen.takeFirst().at(0).value<SceneKey>().id, QString::number(100 + row));
    }
    EXPECT_EQ(ScriptErrors(), QStringList());
}

TEST_P(MapAnswers, RightClickOffersToPlaceTheCurrentSceneThere) {
    ASSERT_TRUE(RebuildAndConnect()) << ScriptErrors().join('\n').toStdString();
    QSignalSpy placed(form_.get(), &SceneMapWindow::locationChosen);
    if (keyless()) {
        // A real right-click in the middle of the map, where the current scene is centred.
        QWidget* surface = form_->browser->focusProxy();
        ASSERT_NE(surface, nullptr);
        QTest::mouseClick(surface, Qt::RightButton, {}, surface->rect().center() + QPoint(30, 40));
    } else {
        Js("fakeMap.listeners.rightclick.forEach(function (h) {"
           " h({latLng: new google.maps.LatLng(47.25, 8.5)}); })");
    }
    ASSERT_TRUE(WaitUntil([&] { return form_->locationMenu->isVisible(); }, 30000));
    EXPECT_EQ(form_->setLocationAction->text(), "Set location of scene 103 here");
    form_->setLocationAction->trigger();
    ASSERT_EQ(placed.size(), 1);
    const double latitude = placed[0][0].toDouble(), longitude = placed[0][1].toDouble();
    if (keyless()) {
        // Below and right of the centre (48.1372, 11.5754) at zoom 17: a few metres away.
        EXPECT_LT(latitude, 48.1372);
        EXPECT_GT(latitude, 48.1362);
        EXPECT_GT(longitude, 11.5754);
        EXPECT_LT(longitude, 11.5764);
    } else {
        EXPECT_EQ(latitude, 47.25);
        EXPECT_EQ(longitude, 8.5);
    }
    form_->locationMenu->hide();

    // No scene active (no database): nothing to place.
    form_->ShowScenes(grid_.list, SceneKey());
    placed.clear();
    form_->bridge->mapRightClicked(1, 2);
    EXPECT_FALSE(form_->locationMenu->isVisible());
}

// A scene without coordinates (as many a phone's are) still shows every located scene, says it
// has no place, and a right-click offers to place it.
TEST_P(MapAnswers, ASceneWithoutPlaceShowsTheOthersAndCanBePlaced) {
    grid_.SetCurrentRow(2);
    form_->ShowScenes(grid_.list, grid_.CurrentKey());
    ASSERT_TRUE(RebuildAndLoad());
    const QString markers = keyless() ? "typeof sceneMarkers == 'undefined' ? -1 :"
                                        " sceneMarkers.length"
                                      : "window.fakeMarkers ? fakeMarkers.length : -1";
    ASSERT_TRUE(WaitUntil([&] { return Js(markers).toInt() == 4; }, 30000))
        << Js(markers).toInt() << "\n"
        << ScriptErrors().join('\n').toStdString();
    if (keyless()) {
        EXPECT_TRUE(WaitUntil(
            [&] {
                return Js("document.body.textContent.indexOf('Scene 102 has no location') >= 0")
                    .toBool();
            },
            30000))
            << "the info box says so";
    }
    EXPECT_EQ(Js("document.getElementById('orvanta-no-location')").toString(), QString());

    QSignalSpy placed(form_.get(), &SceneMapWindow::locationChosen);
    if (keyless()) {
        QWidget* surface = form_->browser->focusProxy();
        ASSERT_NE(surface, nullptr);
        QTest::mouseClick(surface, Qt::RightButton, {}, surface->rect().center());
    } else {
        Js("fakeMap.listeners.rightclick.forEach(function (h) {"
           " h({latLng: new google.maps.LatLng(47.25, 8.5)}); })");
    }
    ASSERT_TRUE(WaitUntil([&] { return form_->locationMenu->isVisible(); }, 30000));
    EXPECT_EQ(form_->setLocationAction->text(), "Set location of scene 102 here");
    form_->setLocationAction->trigger();
    ASSERT_EQ(placed.size(), 1);
    if (keyless()) {
        // The map opened on the first located scene, Berlin.
        EXPECT_NEAR(placed[0][0].toDouble(), 52.520008, 0.01);
        EXPECT_NEAR(placed[0][1].toDouble(), 13.404954, 0.01);
    } else {
        EXPECT_EQ(placed[0][0].toDouble(), 47.25);
    }
    form_->locationMenu->hide();
    EXPECT_EQ(ScriptErrors(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Pages, MapAnswers, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Leaflet" : "MapService"; });

TEST(MarkerRows, MarkersCountOnlyLocatedRows) {
    TestList grid;
    Fill(grid, {Scene{"a", "52.5", "13.4"}, Scene{"b", "", ""}, Scene{"c", "0", "1"},
                Scene{"d", "1e1", " 2 "}, Scene{"e", "48", "11"}});
    const SceneList& list = *grid.list;
    const int markerOfRow[] = {0, -1, -1, 1, 2};
    for (size_t row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(MarkerOfRow(list, row), markerOfRow[row]);
        if (markerOfRow[row] >= 0) {
            EXPECT_EQ(RowOfMarker(list, markerOfRow[row]), row);
        }
    }
    EXPECT_EQ(RowOfMarker(list, 3), std::nullopt);
    EXPECT_EQ(RowOfMarker(list, -1), std::nullopt);
    EXPECT_EQ(MarkerOfRow(list, 5), -1);
}

TEST(MapBridge, CoordinatesHaveSixDecimalsAtMost) {
    const std::pair<double, const char*> cases[] = {{48.13715412345, "48.137154"},
                                                    {-3.7, "-3.7"},
                                                    {151.0, "151"},
                                                    {-0.0000001, "0"},
                                                    {0.0000016, "0.000002"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(CoordinateText(value), text) << value;
}
