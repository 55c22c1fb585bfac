#include <gtest/gtest.h>

#include <climits>

#include "text/TextRoutines.h"

using namespace orvanta;

namespace {
QString U(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TEST(IntegerText, DecimalFormWithoutGroupingOrPlus) {
    EXPECT_EQ(IntegerText(0), "0");
    EXPECT_EQ(IntegerText(7), "7");
    EXPECT_EQ(IntegerText(-42), "-42");
    EXPECT_EQ(IntegerText(1000000), "1000000");
    EXPECT_EQ(IntegerText(INT_MIN), "-2147483648");
    EXPECT_EQ(IntegerText(INT_MAX), "2147483647");
}

TEST(ReplaceAll, WorkedExamples) {
    struct Case {
        const char* pattern;
        const char* replacement;
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {",", ".", "52,3", "52.3"},
        {"aa", "b", "aaaa", "bb"},
        {"aa", "b", "aaa", "ba"},
        {"x", "xx", "x", "xx"},
        {"_", "-", "a_b_c", "a-b-c"},
        {"a", "aa", "aa", "aaaa"},  // inserted text is never searched again
        {"x", "y", "", ""},
        {"", "y", "abc", "abc"},      // empty pattern: unchanged
        {"abcd", "y", "abc", "abc"},  // pattern longer than the text
        {"ab", "-", "abXab", "-X-"},  // at the very start and end
        {"A", "b", "aA", "ab"},       // exact, case-sensitive
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceAll(U(c.pattern), U(c.replacement), U(c.text)), U(c.expected))
            << c.pattern << " -> " << c.replacement << " in " << c.text;
    }
}

TEST(EscapeQuotes, WorkedExamples) {
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"it's", "it\\'s"},
        {"\"", "\\\""},
        {QString("a\r\nb"), "a\\r\\nb"},
        {"ends\\", "ends\\\\"},
        {"</script>", "\\u003C/script>"},
        {"\\n", "\\\\n"},
        {"plain text", "plain text"},
        {U("Größe – 東京"), U("Größe – 東京")},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeQuotes(c.text), c.expected) << c.text.toStdString();
    EXPECT_EQ(EscapeQuotes("it's").size(), 5);
    EXPECT_EQ(EscapeQuotes("</script>").size(), 14);
}

TEST(EscapeQuotes, ResultHoldsNoRawBreakQuoteOrLessThan) {
    const QString nasty = QString("a'b\"c<d\re\nf\\g");
    const QString escaped = EscapeQuotes(nasty);
    EXPECT_FALSE(escaped.contains('\r'));
    EXPECT_FALSE(escaped.contains('\n'));
    EXPECT_FALSE(escaped.contains('<'));
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\'' || escaped[i] == '"') {
            // Every quote is preceded by an odd run of backslashes.
            int run = 0;
            for (qsizetype j = i - 1; j >= 0 && escaped[j] == '\\'; --j) ++run;
            EXPECT_EQ(run % 2, 1) << "unescaped quote at " << i;
        }
    }
}

TEST(EscapeHtml, WorkedExamples) {
    EXPECT_EQ(EscapeHtml("salt & pepper <b>"), "salt &amp; pepper &lt;b&gt;");
    EXPECT_EQ(EscapeHtml("&lt;"), "&amp;lt;");
    EXPECT_EQ(EscapeHtml("\"x\" 'y'"), "&quot;x&quot; &#39;y&#39;");
    EXPECT_EQ(EscapeHtml("line\r\nbreak"), "line\r\nbreak");
    EXPECT_EQ(EscapeHtml(""), "");
}

TEST(GroupDigits, Examples) {
    const std::pair<int, const char*> cases[] = {
        {0, "0"},        {100, "100"},        {999, "999"},        {1000, "1 000"},
        {3600, "3 600"}, {100000, "100 000"}, {123456, "123 456"}, {1234567, "1 234 567"},
    };
    for (auto [n, expected] : cases) EXPECT_EQ(GroupDigits(n), expected) << n;
}

TEST(FormatDuration, WorkedExamples) {
    const std::pair<int, const char*> cases[] = {
        {0, "0:00:00 (0 sec)"},
        {5, "0:00:05 (5 sec)"},
        {59, "0:00:59 (59 sec)"},
        {60, "0:01:00 (60 sec)"},
        {61, "0:01:01 (61 sec)"},
        {599, "0:09:59 (599 sec)"},
        {600, "0:10:00 (600 sec)"},
        {3599, "0:59:59 (3 599 sec)"},
        {3600, "1:00:00 (3 600 sec)"},
        {3660, "1:01:00 (3 660 sec)"},
        {3661, "1:01:01 (3 661 sec)"},
        {7325, "2:02:05 (7 325 sec)"},
        {36000, "10:00:00 (36 000 sec)"},
        {100000, "27:46:40 (100 000 sec)"},
        {360000, "100:00:00 (360 000 sec)"},
    };
    for (auto [s, expected] : cases) EXPECT_EQ(FormatDuration(s), expected) << s;
}

TEST(FileNameOf, BothSeparators) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\clips\\a.ogv", "a.ogv"},
        {"d:/x/y.html", "y.html"},
        {"C:\\clips\\", ""},
        {"a.ogv", "a.ogv"},
        {"", ""},
        {"/home/u/v.ogv", "v.ogv"},
        {"C:\\a/b\\c.ogv", "c.ogv"},
    };
    for (auto [path, expected] : cases) EXPECT_EQ(FileNameOf(path), expected) << path;
}

TEST(FolderOf, OnlyBackslashCounts) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\db\\scenes.db", "C:\\db"},
        {"C:\\scenes.db", "C:"},
        {"\\scenes.db", ""},
        {"scenes.db", "scenes.db"},
        {"d:/db/scenes.db", "d:/db/scenes.db"},
        {"", ""},
    };
    for (auto [path, expected] : cases) EXPECT_EQ(FolderOf(path), expected) << path;
}

TEST(NumberText, GeneralFormWithPoint) {
    const std::pair<double, const char*> cases[] = {
        {12.3, "12.3"}, {120.0, "120"}, {0.5, "0.5"}, {1.5, "1.5"},
        {83.4, "83.4"}, {1.0, "1"},     {0.0, "0"},
    };
    for (auto [v, expected] : cases) EXPECT_EQ(NumberText(v), expected) << v;
}
