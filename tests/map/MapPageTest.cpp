#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <map>

#include "SceneRows.h"
#include "map/MapPage.h"

using namespace orvanta;
using orvanta::test::Fill;
using orvanta::test::Scene;
using orvanta::test::TestList;

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

const QByteArray kEmptyPage(
    "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n    <meta "
    "charset=\"utf-8\">\r\n</head>\r\n<body>\r\n</body>\r\n</html>\r\n");

// The page's lines: UTF-8 after its byte-order mark, split at CR LF. The last line ends in CR LF
// too, so the split leaves one empty piece behind it.
QStringList PageLines(const QByteArray& page) {
    EXPECT_TRUE(page.startsWith(kBom));
    QStringList lines = QString::fromUtf8(page.mid(kBom.size())).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.size(), 79);
    EXPECT_TRUE(lines.last().isEmpty());
    lines.removeLast();
    return lines;
}

QStringList TemplateLines(const QString& text) {
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    return lines;
}

// Every line of the page equals the template's line with the placeholders put in.
void ExpectFilledTemplate(const QByteArray& page, const std::map<QString, QString>& fills,
                          const QString& key = QStringLiteral("KEY")) {
    const QStringList lines = PageLines(page);
    const QStringList templ = TemplateLines(MapTemplateText());
    ASSERT_EQ(templ.size(), 78);
    ASSERT_EQ(lines.size(), 78);
    for (int i = 0; i < 78; ++i) {
        QString expected = templ[i];
        for (const auto& [word, value] : fills) expected.replace(word, value);
        expected.replace(QStringLiteral("js?key=&"),
                         QStringLiteral("js?key=") + key + QLatin1Char('&'));
        EXPECT_EQ(lines[i], expected) << "line " << i + 1;
    }
}

QByteArray Build(const TestList& grid, int zoom = 17, MapType type = MapType::Roadmap,
                 const QString& key = QStringLiteral("KEY")) {
    MapPageOptions options;
    options.zoom = zoom;
    options.type = type;
    options.serviceKey = key;
    return BuildMapPage(*grid.list, grid.Selected(), options);
}

QString Line(const QByteArray& page, int number) { return PageLines(page).value(number - 1); }

const QString kBerlinInfo = QStringLiteral(
    "<table border=0><tr><td><b>Title</b><td><td>Alexanderplatz</td></tr>"
    "<tr><td><b>Date, time</b><td><td> 2023-05-01 12:30</td></tr>"
    "<tr><td><b>Scene type</b><td><td> Outdoor</td></tr>"
    "<tr><td><b>Location</b><td><td> Berlin</td></tr>"
    "<tr><td><b>Persons</b><td><td> Ann, Bob</td></tr></table>");

Scene Berlin() {
    Scene s{QStringLiteral("Alexanderplatz"), QStringLiteral("52.5"), QStringLiteral("13.4")};
    s.location = QStringLiteral("Berlin");
    return s;
}

}  // namespace

TEST(MapTemplate, HasItsLinesAndSixPlaceholders) {
    const QString text = MapTemplateText();
    EXPECT_FALSE(
        text.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));  // every line ends in CR LF
    const QStringList lines = TemplateLines(text);
    ASSERT_EQ(lines.size(), 78);
    const std::map<int, QString> quoted = {
        {1, "<!DOCTYPE html>"},
        {2, "<html>"},
        {3, "  <head>"},
        {16, "  </head>"},
        {17, "  <body>"},
        {19, "    <script>"},
        {20, "      function initMap() {"},
        {21, "        var current = new google.maps.LatLng([LATITUDE],[LONGITUDE]);"},
        {22, ""},
        {25, "          zoom: [ZOOM],"},
        {26, "         mapTypeId: google.maps.MapTypeId.[MAP_TYPE]"},
        {28, ""},
        {33, ""},
        {38, "\t\t"},
        {39, "      [MARKERS]"},
        {40, "      }"},
        {41, ""},
        {42, "      var TILE_SIZE = 256;"},
        {43, ""},
        {57, "        return ('[INFO]');"},
        {59, ""},
        {73, "    </script>"},
        {74, "    <script async defer"},
        {76, "    </script>"},
        {77, "  </body>"},
        {78, "</html>"}};
    for (const auto& [number, line] : quoted)
        EXPECT_EQ(lines[number - 1], line) << "line " << number;
    EXPECT_EQ(lines[74], QStringLiteral("    "
                                        "src=\"https://maps.googleapis.com/maps/api/"
                                        "js?key=&signed_in=true&callback=initMap\">"));

    // Each placeholder stands once, where the lines above put it; no other bracketed word.
    const QRegularExpression word(QStringLiteral("\\[[A-Z_]+\\]"));
    QStringList found;
    for (auto it = word.globalMatch(text); it.hasNext();) found << it.next().captured();
    EXPECT_EQ(found, QStringList({"[LATITUDE]", "[LONGITUDE]", "[ZOOM]", "[MAP_TYPE]", "[MARKERS]",
                                  "[INFO]"}));
}

TEST(MapPage, OneLocatedSceneFillsEveryPlaceholder) {
    TestList grid;
    Fill(grid, {Berlin()});
    const QByteArray page = Build(grid);
    ExpectFilledTemplate(
        page, {{"[LATITUDE]", "52.5"},
               {"[LONGITUDE]", "13.4"},
               {"[ZOOM]", "17"},
               {"[MAP_TYPE]", "ROADMAP"},
               {"[INFO]", kBerlinInfo},
               {"[MARKERS]",
                "var marker1 = new google.maps.Marker({ position: {lat: 52.5, lng: 13.4},"
                "map: map,title: 'Alexanderplatz'});\n"}});
    // CR LF everywhere except the one LF that ends the marker statement.
    EXPECT_EQ(page.count("\r\n"), 78);
    EXPECT_EQ(page.count('\n'), 79);
}

// An unlocated current scene still gets the map of the others, opened on the first located one,
// its info box saying how to place it; only with no located scene at all is the page empty.
TEST(MapPage, UnlocatedSelectedSceneShowsTheOthersAndOnlyNoPlaceAtAllGivesTheEmptyPage) {
    const char* unlocated[][2] = {{"0", "13.4"},     {"52.5", "0"},    {"", "13.4"},   {"52.5", ""},
                                  {"north", "east"}, {"0.0", "0.000"}, {"  ", "1e999"}};
    for (const auto& cell : unlocated) {
        SCOPED_TRACE(std::string(cell[0]) + " / " + cell[1]);
        TestList grid;
        Fill(grid, {Scene{"Here", cell[0], cell[1]}, Berlin(), Scene{"Paris", "48.85", "2.35"}}, 1);
        for (const QString& key : {QString("AIza-key"), QString()}) {
            SCOPED_TRACE(key.isEmpty() ? "keyless" : "map service");
            const QByteArray page = Build(grid, 17, MapType::Roadmap, key);
            EXPECT_NE(page, kEmptyPage);
            EXPECT_TRUE(page.contains("LatLng(52.5,13.4)") || page.contains("latLng(52.5,13.4)"))
                << "opens on the first located scene";
            EXPECT_TRUE(page.contains("Scene 101 has no location"));
            EXPECT_FALSE(page.contains("'Here'")) << "no marker for the unlocated scene";
            EXPECT_TRUE(page.contains("'Alexanderplatz'") && page.contains("'Paris'"))
                << "a marker for each located scene";
        }
        // Nothing located at all: no map.
        TestList nowhere;
        Fill(nowhere, {Scene{"Here", cell[0], cell[1]}, Scene{"Too", "", ""}}, 1);
        EXPECT_EQ(Build(nowhere), kEmptyPage);
        EXPECT_EQ(Build(nowhere, 17, MapType::Roadmap, QString()), kEmptyPage);
    }
    EXPECT_EQ(EmptyPageBytes(), kEmptyPage);
    // No database open: the starting rows are all empty.
    EXPECT_EQ(Build(TestList()), kEmptyPage);
}

TEST(MapPage, MarkersNumberedWithoutGapsInGridOrder) {
    TestList grid;
    Fill(grid,
         {Scene{"First", "52.5", "13.4"}, Scene{"Second", "48.1", "0"},
          Scene{"Third", "-33.8688", "151.2093"}, Scene{"Fourth", "", ""},
          Scene{"Fifth", "40", "-3.7"}},
         3);
    EXPECT_EQ(Line(Build(grid), 39),
              "      var marker1 = new google.maps.Marker({ position: {lat: 52.5, lng: 13.4},map: "
              "map,title: 'First'});\n"
              "var marker2 = new google.maps.Marker({ position: {lat: -33.8688, lng: "
              "151.2093},map: map,title: 'Third'});\n"
              "var marker3 = new google.maps.Marker({ position: {lat: 40, lng: -3.7},map: "
              "map,title: 'Fifth'});\n");
    EXPECT_EQ(Line(Build(grid), 21),
              "        var current = new google.maps.LatLng(-33.8688,151.209);");
}

TEST(MapPage, ZoomAndMapTypeGoIntoTheirLines) {
    TestList grid;
    Fill(grid, {Berlin()});
    for (int zoom : {0, 17, 21})
        EXPECT_EQ(Line(Build(grid, zoom), 25), QStringLiteral("          zoom: %1,").arg(zoom));
    const std::pair<MapType, const char*> types[] = {{MapType::Roadmap, "ROADMAP"},
                                                     {MapType::Satellite, "SATELLITE"},
                                                     {MapType::Hybrid, "HYBRID"},
                                                     {MapType::Terrain, "TERRAIN"}};
    for (const auto& [type, word] : types)
        EXPECT_EQ(Line(Build(grid, 17, type), 26),
                  QStringLiteral("         mapTypeId: google.maps.MapTypeId.") + word);
}

TEST(MapPage, CentreHasSixSignificantDigitsMarkersTheShortestExactText) {
    TestList grid;
    Fill(grid,
         {Scene{"Marienplatz", "48.137154", "11.575382"}, Scene{"Near", "48.1374", "11.5755"}}, 1);
    QByteArray page = Build(grid);
    EXPECT_EQ(Line(page, 21), "        var current = new google.maps.LatLng(48.1372,11.5754);");
    EXPECT_TRUE(
        Line(page, 39).startsWith("      var marker1 = new google.maps.Marker({ position: {lat: "
                                  "48.137154, lng: 11.575382},"));
    grid.SetCurrentRow(2);
    page = Build(grid);
    EXPECT_EQ(Line(page, 21), "        var current = new google.maps.LatLng(48.1374,11.5755);");
    EXPECT_TRUE(Line(page, 39).contains(
        "var marker2 = new google.maps.Marker({ position: {lat: 48.1374, lng: 11.5755},"));

    // Cells as the scenes list leaves them: padded, with trailing text, in exponent form.
    Fill(grid, {Scene{"Padded", "  52.520008 N", "1.3404954e1"}}, 1);
    page = Build(grid);
    EXPECT_EQ(Line(page, 21), "        var current = new google.maps.LatLng(52.52,13.405);");
    EXPECT_TRUE(Line(page, 39).contains("{lat: 52.520008, lng: 13.404954}"));
}

TEST(MapPage, PlaceholderWordsInRecordsStayAsTyped) {
    TestList grid;
    Scene s{"[ZOOM] [MARKERS]", "52.5", "13.4"};
    s.location = "[LATITUDE]";
    s.persons = "[INFO] [MAP_TYPE]";
    Fill(grid, {s});
    const QByteArray page = Build(grid, 5, MapType::Hybrid);
    const QStringList lines = PageLines(page);
    EXPECT_EQ(lines[38],
              "      var marker1 = new google.maps.Marker({ position: {lat: 52.5, lng: 13.4},"
              "map: map,title: '[ZOOM] [MARKERS]'});\n");
    EXPECT_TRUE(lines[56].contains("<td><td>[ZOOM] [MARKERS]</td>"));
    EXPECT_TRUE(lines[56].contains("<b>Location</b><td><td> [LATITUDE]</td>"));
    EXPECT_TRUE(lines[56].contains("<b>Persons</b><td><td> [INFO] [MAP_TYPE]</td>"));
    EXPECT_EQ(lines[24], "          zoom: 5,");
}

TEST(MapPage, RecordTextsAreEscapedForTheirPlace) {
    TestList grid;
    Scene s{"It's \"x\" \\ </script>\r\nend", "52.5", "13.4"};
    s.location = "salt & pepper <b>";
    s.date = "1'2";
    s.time = "<3>";
    Fill(grid, {s});
    const QStringList lines = PageLines(Build(grid));
    EXPECT_EQ(
        lines[38],
        "      var marker1 = new google.maps.Marker({ position: {lat: 52.5, lng: 13.4},map: map,"
        "title: 'It\\'s \\\"x\\\" \\\\ \\u003C/script>\\r\\nend'});\n");
    EXPECT_EQ(lines[56],
              "        return ('<table border=0><tr><td><b>Title</b><td><td>"
              "It&#39;s &quot;x&quot; \\\\ &lt;/script&gt;\\r\\nend</td></tr>"
              "<tr><td><b>Date, time</b><td><td> 1&#39;2 &lt;3&gt;</td></tr>"
              "<tr><td><b>Scene type</b><td><td> Outdoor</td></tr>"
              "<tr><td><b>Location</b><td><td> salt &amp; pepper &lt;b&gt;</td></tr>"
              "<tr><td><b>Persons</b><td><td> Ann, Bob</td></tr></table>');");
}

TEST(MapPage, NonAsciiTextsAreUtf8) {
    TestList grid;
    Fill(grid, {Scene{QString::fromUtf8("Köln – Dom 東京"), "50.9413", "6.9583"}});
    EXPECT_TRUE(Build(grid).contains(QString::fromUtf8("title: 'Köln – Dom 東京'").toUtf8()));
}

TEST(MapPage, ServiceKeyComesFromTheOptionsEscapedForTheAddress) {
    TestList grid;
    Fill(grid, {Berlin()});
    EXPECT_EQ(Line(Build(grid, 17, MapType::Roadmap, "AIzaSyA-1_b"), 75),
              "    "
              "src=\"https://maps.googleapis.com/maps/api/"
              "js?key=AIzaSyA-1_b&signed_in=true&callback=initMap\">");
    EXPECT_EQ(Line(Build(grid, 17, MapType::Roadmap, "a&b=\"c\"><x y'"), 75),
              "    src=\"https://maps.googleapis.com/maps/api/js?key=a%26b%3D%22c%22%3E%3Cx%20y%27"
              "&signed_in=true&callback=initMap\">");
}

TEST(MapPage, NumbersKeepThePointInADecimalCommaLocale) {
    QTemporaryDir locales;
    ASSERT_TRUE(locales.isValid());
    QProcess localedef;
    localedef.start("localedef", {"-i", "de_DE", "-f", "UTF-8", locales.filePath("de_DE.UTF-8")});
    localedef.waitForFinished(60000);
    qputenv("LOCPATH", QFile::encodeName(locales.path()));
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE locale could be made here";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 1.5);
    EXPECT_STREQ(probe, "1,5");  // the locale is really in force

    TestList grid;
    Fill(grid, {Scene{"Marienplatz", "48.137154", "11.575382"}});
    const QByteArray page = Build(grid);
    std::setlocale(LC_ALL, "C");
    qunsetenv("LOCPATH");
    EXPECT_EQ(Line(page, 21), "        var current = new google.maps.LatLng(48.1372,11.5754);");
    EXPECT_TRUE(Line(page, 39).contains("{lat: 48.137154, lng: 11.575382}"));
    // A comma-decimal cell stops at the comma, as the C library reads it.
    Fill(grid, {Scene{"Comma", "48,5", "11,5"}});
    EXPECT_EQ(Line(Build(grid), 21), "        var current = new google.maps.LatLng(48,11);");
}

TEST(KeylessPage, SameSceneDataOnLeafletWithOpenStreetMapCredit) {
    TestList grid;
    Fill(grid, {Scene{"O'Brien", "48.137154", "11.575382"}, Scene{"Off", "0", "1"}, Berlin()}, 3);
    const QByteArray page = Build(grid, 21, MapType::Terrain, QString());
    ASSERT_TRUE(page.startsWith(kBom));
    const QString text = QString::fromUtf8(page.mid(kBom.size()));
    EXPECT_FALSE(text.contains(
        QRegularExpression(QStringLiteral("[^\r;]\n"))));  // CR LF, LF only after a marker
    EXPECT_TRUE(text.endsWith("</html>\r\n"));
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("\\[[A-Z_]+\\]"))));
    EXPECT_FALSE(text.contains("google"));

    EXPECT_TRUE(text.contains("var current = L.latLng(52.5,13.4);\r\n"));
    EXPECT_TRUE(text.contains("{center: current, zoom: 21, maxZoom: 21}"));
    EXPECT_TRUE(text.contains(".setContent('" + kBerlinInfo + "')\r\n"));
    EXPECT_TRUE(text.contains(
        "      "
        "marker(48.137154,11.575382,'O\\'Brien');\nmarker(52.5,13.4,'Alexanderplatz');\n\r\n"));
    EXPECT_TRUE(text.contains("https://tile.openstreetmap.org/{z}/{x}/{y}.png"));
    EXPECT_TRUE(text.contains(
        "&copy; <a href=\"https://www.openstreetmap.org/copyright\">OpenStreetMap</a> "
        "contributors"));

    // Leaflet and its clustering come from the Debian packages, by file URL.
    const QRegularExpression library(
        QStringLiteral("(?:src|href)=\"file://(/usr/share/javascript/[^\"]+)\""));
    QStringList files;
    for (auto it = library.globalMatch(text); it.hasNext();) files << it.next().captured(1);
    EXPECT_EQ(files.size(), 5);
    for (const QString& file : files) EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    EXPECT_TRUE(files.contains("/usr/share/javascript/leaflet/leaflet.markercluster.js"));
}
