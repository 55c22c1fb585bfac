// The map window following the scene session in the real browser engine: a location saved for
// the active scene shows on the page right after Save, without another activation.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <map>

#include "BrowserHarness.h"
#include "SceneDatabaseFixture.h"
#include "map/SceneMapWindow.h"
#include "session/SceneSession.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Marker title -> position, as Leaflet holds them.
std::map<QString, std::pair<double, double>> Markers(SceneMapWindow& form) {
    const QJsonArray all =
        QJsonDocument::fromJson(
            RunJavaScript(form.browser->page(),
                          "JSON.stringify(typeof scenes == 'undefined' ? [] : "
                          "scenes.getLayers().map(function (m) {"
                          "  return [m.getLatLng().lat, m.getLatLng().lng, m.options.title]; }))")
                .toString()
                .toUtf8())
            .array();
    std::map<QString, std::pair<double, double>> markers;
    for (const auto& value : all) {
        const QJsonArray m = value.toArray();
        markers[m[2].toString()] = {m[0].toDouble(), m[1].toDouble()};
    }
    return markers;
}

}  // namespace

TEST(MapFollowsSession, ASavedLocationShowsRightAfterSave) {
    qputenv("MapServiceKey", "");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db = dir.filePath("scenes.db");
    RawDb raw(db);
    raw.Exec(ScenesTable(ScenesTable::Types::Numbers));
    raw.Exec(
        "insert into scenes (id, title, latitude, longitude, video) values"
        " (1, 'Harbour', 52.52, 13.4, x'00'), (2, 'Market', 48.13, 11.57, x'00');");
    AppState state;
    state.MapPageFile = dir.filePath("7.html");
    SceneSession session({dir.filePath("7.ogv"), dir.path() + "/", "7_"});
    SceneMapWindow form(state);
    form.browser->setPage(WatchedPage(form.browser));
    form.Follow(session);
    form.show();
    int loads = 0;
    QObject::connect(form.browser, &QWebEngineView::loadFinished, [&](bool) { ++loads; });

    ASSERT_TRUE(session.Open(db, SortKey::Id));
    ASSERT_TRUE(WaitUntil([&] { return session.Idle() && session.IsOpen(); }));
    session.Activate({1, "1"});
    ASSERT_TRUE(WaitUntil([&] { return loads == 1 && Markers(form).size() == 2; }))
        << ScriptErrors().join('\n').toStdString();
    EXPECT_EQ(Markers(form)["Harbour"], std::make_pair(52.52, 13.4));

    QSignalSpy saved(&session, &SceneSession::sceneSaved);
    ASSERT_TRUE(session.Save({1, "1"}, {FieldEdit{SceneField::Latitude, "47.3769"},
                                        FieldEdit{SceneField::Longitude, "8.5417"}}));
    ASSERT_TRUE(WaitUntil([&] { return saved.count() == 1 && loads == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return Markers(form).size() == 2; }));
    EXPECT_EQ(Markers(form)["Harbour"], std::make_pair(47.3769, 8.5417));
    EXPECT_EQ(Markers(form)["Market"], std::make_pair(48.13, 11.57));
    qunsetenv("MapServiceKey");
}
