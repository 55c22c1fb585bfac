// The text pieces every export relies on: RFC 4180 fields and the formula mark, XML escaping
// read back by Qt's XML parser, file names any file system takes, and the time texts.
#include <gtest/gtest.h>

#include <QString>
#include <QXmlStreamReader>

#include "interchange/CsvExport.h"
#include "interchange/FileNames.h"
#include "interchange/Timecode.h"
#include "interchange/XmlText.h"

using namespace orvanta::interchange;

namespace {

TEST(TextFormatsTest, FormulaMarkIsReversibleAndOnlyWhereNeeded) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"=1+1", "'=1+1"},
        {"+49 30", "'+49 30"},
        {"-2", "'-2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"'=x", "''=x"},
        {"''-", "'''-"},
        {"'quoted'", "'quoted'"},
        {"a=b", "a=b"},
        {"", ""},
        {"'", "'"},
        {" =x", " =x"},
    };
    for (const auto& [text, marked] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(GuardFormula(text), marked);
        EXPECT_EQ(UnguardFormula(GuardFormula(text)), text);
    }
}

TEST(TextFormatsTest, CsvFieldsQuoteOnlyWhatMustBe) {
    EXPECT_EQ(CsvField("plain text"), "plain text");
    EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
    EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(CsvField("two\r\nlines"), "\"two\r\nlines\"");
    EXPECT_EQ(CsvField("cr\ronly"), "\"cr\ronly\"");
}

TEST(TextFormatsTest, XmlEscapedTextReadsBackAsWritten) {
    const std::vector<std::string> texts = {
        "A<B & C>D",    "]]></entry></mlt>", "quote \" and apostrophe '", "line\nbreak\r\nand\ttab",
        "Ünïcödé 雪 😀", "&amp; stays &amp;"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string escaped = XmlEscape(text);
        const std::string document = "<r a=\"" + escaped + "\"><p>" + escaped + "</p></r>";
        QXmlStreamReader xml(QByteArray::fromStdString(document));
        ASSERT_TRUE(xml.readNextStartElement());
        EXPECT_EQ(xml.attributes().value("a").toString().toStdString(), text);
        ASSERT_TRUE(xml.readNextStartElement());
        EXPECT_EQ(xml.readElementText().toStdString(), text);
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    }
    // Bytes no XML document may hold become U+FFFD, and the document stays well formed.
    const std::string bad = std::string("nul\0bell\x07 stray\xFF end", 20);
    QXmlStreamReader xml(QByteArray::fromStdString("<p>" + XmlEscape(bad) + "</p>"));
    ASSERT_TRUE(xml.readNextStartElement());
    EXPECT_EQ(xml.readElementText(), QString::fromUtf8("nul\uFFFDbell\uFFFD stray\uFFFD end"));
}

TEST(TextFormatsTest, FileStemsFitEveryFileSystem) {
    const auto stem = [](std::string id, std::string title, size_t max = 200) {
        SceneRecord scene;
        scene.id = std::move(id);
        scene.title = std::move(title);
        return SceneFileStem(scene, max);
    };
    EXPECT_EQ(stem("12", "Harbour at dawn"), "12 Harbour at dawn");
    EXPECT_EQ(stem("3", "a/b\\c:d*e?f\"g<h>i|j"), "3 a_b_c_d_e_f_g_h_i_j");
    EXPECT_EQ(stem("4", "two\nlines\ttab"), "4 two_lines_tab");
    EXPECT_EQ(stem("5", "trailing dots... "), "5 trailing dots");
    EXPECT_EQ(stem(".hidden", ""), "_hidden");
    EXPECT_EQ(stem("CON", ""), "_CON");
    EXPECT_EQ(stem("com1", ""), "_com1");
    EXPECT_EQ(stem("", ""), "scene");
    EXPECT_EQ(stem("7", "Ünïcödé 雪"), "7 Ünïcödé 雪");
    EXPECT_EQ(stem("8", std::string("bad\xFF\xFE byte")), "8 bad__ byte");
    // Cut between characters: "雪" is three bytes and does not fit after "9 ab".
    EXPECT_EQ(stem("9", "ab雪", 6), "9 ab");
}

TEST(TextFormatsTest, TimeTexts) {
    EXPECT_EQ(ClockText(0), "00:00:00.000");
    EXPECT_EQ(ClockText(3661.0005), "01:01:01.001");
    EXPECT_EQ(ClockText(59.9996), "00:01:00.000");
    EXPECT_EQ(ClockText(-1), "00:00:00.000");
    EXPECT_EQ(FrameAt(2.5, 25), 63);  // halves go up
    EXPECT_EQ(FrameAt(1.48, 25), 37);
    EXPECT_EQ(TimecodeBase(30000.0 / 1001), 30);
    EXPECT_EQ(TimecodeBase(24000.0 / 1001), 24);
    EXPECT_EQ(FrameTimecode(25 * 3600 + 25 * 61 + 3, 25), "01:01:01:03");
    EXPECT_EQ(FrameTimecode(30 * 3600 * 100, 30), "100:00:00:00");
    EXPECT_EQ(NumberText(5.6), "5.6");
    EXPECT_EQ(NumberText(2), "2");
    EXPECT_EQ(NumberText(-33.8688), "-33.8688");
}

}  // namespace
