#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "report/ReportBuilder.h"

namespace orvanta {
namespace {

struct Case {
    const char* given;
    const char* expected;
};

TEST(ReportBuilder, ExtensionRuleKeepsHtmlInAnyCaseAndAppendsOtherwise) {
    const Case cases[] = {
        {"/out/scenes", "/out/scenes.html"},
        {"/out/scenes.html", "/out/scenes.html"},
        {"/out/SCENES.HTML", "/out/SCENES.HTML"},
        {"/out/scenes.htm", "/out/scenes.htm.html"},
        {"/out/scenes.html.txt", "/out/scenes.html.txt.html"},
        {"/out.html/scenes", "/out.html/scenes.html"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReportFileName(c.given), c.expected) << c.given;
}

TEST(ReportBuilder, PlainFileNamesAreThoseThatStayInsideTheClipFolder) {
    for (const char* id : {"12", "a b", "...", ".hidden", "Café #1"})
        EXPECT_TRUE(IsPlainFileName(id)) << id;
    for (const char* id : {"", ".", "..", "..\\x", "a/b", "/etc", "C:x", "x\\"})
        EXPECT_FALSE(IsPlainFileName(id)) << id;
}

TEST(ReportBuilder, ClipAddressUsesSlashAndEncodesEverySegmentForAUrl) {
    const Case cases[] = {
        {"/out/scenes.html", "scenes.html.files/12.ogv"},
        {"/out/my #1 'report' 50%?.html", "my%20%231%20%27report%27%2050%25%3F.html.files/12.ogv"},
        {"/out/Caf\xC3\xA9.html", "Caf%C3%A9.html.files/12.ogv"},
        {"/we\\ird/a\\b.html", "a%5Cb.html.files/12.ogv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClipAddress(QString::fromUtf8(c.given), "12"), c.expected) << c.given;
    // The id is a path segment too: a backslash must not turn into a separator in the browser.
    EXPECT_EQ(ClipAddress("/out/scenes.html", "..\\x"), "scenes.html.files/..%5Cx.ogv");
    EXPECT_EQ(ClipAddress("/out/scenes.html", "a&b'c"), "scenes.html.files/a%26b%27c.ogv");
}

SceneList::Texts GridRow(const QString& /*n*/, const QString& id, const QString& title,
                         const QString& location, const QString& latitude,
                         const QString& longitude) {
    SceneList::Texts row;
    row[SceneField::Id] = id;
    row[SceneField::Scene] = "street <cam>";
    row[SceneField::Priority] = "3";
    row[SceneField::Date] = "2024-05-01";
    row[SceneField::Time] = "08:30:00";
    row[SceneField::Title] = title;
    row[SceneField::Location] = location;
    row[SceneField::Latitude] = latitude;
    row[SceneField::Longitude] = longitude;
    row[SceneField::Persons] = "D'Arcy & \"Eve\"";
    row[SceneField::Description] = "two\r\nlines";
    row[SceneField::File] = "/src/source.ogv";
    row[SceneField::Position] = "12.5";
    row[SceneField::Duration] = "2.0";
    return row;
}

QStringList Block(const QString& title, const QString& location, const QString& address) {
    return {
        "<tr><td colspan=2><h3>" + title + "</h3></td></tr>",
        "<tr><td><b>Scene</b></td><td>street &lt;cam&gt;</td></tr>",
        "<tr><td><b>Date, time</b></td><td>2024-05-01 08:30:00</td></tr>",
        "<tr><td><b>Location</b></td><td>" + location + "</td></tr>",
        "<tr><td><b>Persons</b></td><td>D&#39;Arcy &amp; &quot;Eve&quot;</td></tr>",
        "<tr><td colspan=2><b>Description</b><br>two<br>\r\nlines</td></tr>",
        "<tr><td colspan=2 align=center><video width=1000 controls><source src='" + address +
            "' type='video/ogg; codecs=\"theora, vorbis\"'/></video><hr></td></tr>",
    };
}

const QStringList kHead = {
    "<!DOCTYPE html>",
    "<html>",
    "<head>",
    "<meta charset='utf-8'>",
    "<title>Orvanta Report</title>",
    "<body>",
    "<h1 align=center>Orvanta Report</h1>",
    "<div align=center><table border=0 width=1000>",
};
const QStringList kFoot = {"</table></div>", "</body>", "</html>"};

TEST(ReportBuilder, ReportHasHeadSevenLinesPerRowInGridOrderAndFoot) {
    test::TestScenes grid;
    grid.SetDataRows({
        GridRow("1", "12", "A<B & C", "Berlin", "52.5", "13.4"),
        GridRow("2", "3", "Only latitude", "Berlin", "52.5", ""),
        GridRow("3", "..\\x", "Null island", "Berlin", "0", "0"),
        GridRow("4", "4", "No coordinates", "Caf\u00e9 <b>", "", ""),
    });
    const QStringList expected =
        kHead + Block("A&lt;B &amp; C", "Berlin LatLon(52.5,13.4)", "scenes.html.files/12.ogv") +
        Block("Only latitude", "Berlin", "scenes.html.files/3.ogv") +
        Block("Null island", "Berlin LatLon(0,0)", "scenes.html.files/..%5Cx.ogv") +
        Block("No coordinates", "Caf\u00e9 &lt;b&gt;", "scenes.html.files/4.ogv") + kFoot;
    const QStringList lines = ReportLines(grid, "/out/scenes.html");
    ASSERT_EQ(lines.size(), 7 * 4 + 11);
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
}

TEST(ReportBuilder, CoordinateTextsAreEscapedAsTheyStand) {
    test::TestScenes grid;
    grid.SetDataRows({GridRow("1", "1", "t", "Here", "<52,5>", "13.4'")});
    EXPECT_EQ(ReportLines(grid, "/r.html")[8 + 3],
              "<tr><td><b>Location</b></td><td>Here LatLon(&lt;52,5&gt;,13.4&#39;)</td></tr>");
}

TEST(ReportBuilder, EveryGridRowGivesABlockWhateverItsCellsHold) {
    test::TestScenes emptyGrid;  // four empty rows
    emptyGrid.SetDataRows(std::vector<SceneList::Texts>(4));
    const QStringList lines = ReportLines(emptyGrid, "/r.html");
    ASSERT_EQ(lines.size(), 7 * 4 + 11);
    EXPECT_EQ(lines[8], "<tr><td colspan=2><h3></h3></td></tr>");
    EXPECT_EQ(lines[10], "<tr><td><b>Date, time</b></td><td> </td></tr>");
    EXPECT_EQ(lines.mid(lines.size() - 3), kFoot);
}

TEST(ReportBuilder, BytesAreUtf8WithByteOrderMarkAndCrLfLineEnds) {
    const QByteArray bytes = ReportBytes({"<p>Caf\u00e9</p>", "a\nb", ""});
    EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF<p>Caf\xC3\xA9</p>\r\na\nb\r\n\r\n"));
}

TEST(ReportBuilder, DescriptionBreaksOfEveryKindShowAsBreaks) {
    const std::pair<QString, QString> cases[] = {
        {"one", "one"},
        {"a\r\nb", "a<br>\r\nb"},
        {"a\nb", "a<br>\nb"},
        {"a\rb", "a<br>\rb"},
        {"\n\n<x>", "<br>\n<br>\n&lt;x&gt;"},
    };
    for (const auto& [text, html] : cases) {
        SCOPED_TRACE(text.toStdString());
        test::TestScenes grid;
        SceneList::Texts row;
        row[SceneField::Id] = "1";
        row[SceneField::Description] = text;
        grid.SetDataRows({row});
        EXPECT_EQ(ReportLines(grid, "/r/report.html")[13],
                  "<tr><td colspan=2><b>Description</b><br>" + html + "</td></tr>");
    }
}

TEST(ReportBuilder, WebCopiesAddAPosterAndASecondSourceAfterTheOggOne) {
    test::TestScenes grid;
    grid.SetDataRows({GridRow("1", "a b#", "T", "L", "", "")});
    const QStringList plain = ReportLines(grid, "/r/my report.html");
    const QStringList web = ReportLines(grid, "/r/my report.html", {}, true);
    ASSERT_EQ(web.size(), plain.size());
    for (int i = 0; i < plain.size(); ++i) {
        if (i != 14) {
            EXPECT_EQ(web[i], plain[i]) << i;
        }
    }
    EXPECT_EQ(web[14],
              "<tr><td colspan=2 align=center><video width=1000 controls preload=metadata "
              "poster='my%20report.html.files/a%20b%23.jpg'>"
              "<source src='my%20report.html.files/a%20b%23.ogv' "
              "type='video/ogg; codecs=\"theora, vorbis\"'/>"
              "<source src='my%20report.html.files/a%20b%23.webm' "
              "type='video/webm; codecs=\"vp8, vorbis\"'/></video><hr></td></tr>");
}

}  // namespace
}  // namespace orvanta
