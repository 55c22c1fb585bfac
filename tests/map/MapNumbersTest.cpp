#include <gtest/gtest.h>

#include <QString>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string_view>
#include <utility>

#include "map/MapNumbers.h"

using namespace orvanta;

namespace {

QString Text(const NumberChars& n) { return QString(n.View()); }

// The C library itself, in the C locale, is the oracle for the decimal forms.
double CStrtod(const char* text) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(text, nullptr, c);
}

std::string CPrintfG(double v) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t old = uselocale(c);
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    uselocale(old);
    return text;
}

}  // namespace

TEST(ReadNumber, ReadsDecimalPrefixesAsStrtodDoes) {
    const char* texts[] = {
        "52.520008",
        "  13.404954",
        "\t\n\v\f\r-33.8688",
        "+7",
        "-0.5",
        ".5",
        "5.",
        "1e3",
        "1E-2",
        "2.5e+1",
        "1e",
        "1e+",
        "3e-x",
        "52.5abc",
        "52,5",
        "48.137154",
        "0",
        "-0",
        "00012.50",
        "1.7976931348623157e308",
        "4.9e-324",
        "123456789012345678901234567890",
        "0.1234567890123456789",
        "1e-400",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const double expected = CStrtod(t);
        const double got = ReadNumber(QString::fromLatin1(t));
        EXPECT_EQ(got, expected);
        EXPECT_EQ(std::signbit(got), std::signbit(expected));
        // A cell's bytes read the same as its text.
        const double fromBytes = ReadNumber(std::string_view(t));
        EXPECT_EQ(fromBytes, expected);
        EXPECT_EQ(std::signbit(fromBytes), std::signbit(expected));
    }
}

TEST(ReadNumber, TextWithoutDecimalNumberReadsZero) {
    // Not decimal forms: strtod would also take "inf", "nan" and hexadecimal, which would then be
    // written into the page's script.
    const char* texts[] = {"",   "   ", "abc",       ".",   "-",    "+.",
                           "e5", "inf", "-infinity", "nan", "0x1A", "N 52.5"};
    for (const char* t : texts) {
        EXPECT_EQ(ReadNumber(QString::fromLatin1(t)), 0.0) << t;
        EXPECT_EQ(ReadNumber(std::string_view(t)), 0.0) << t;
    }
    // Digits of other scripts and a non-breaking space are no part of a C decimal number, read
    // from the text or from its UTF-8 bytes.
    const std::pair<const char*, double> others[] = {
        {"\u00a052.5", 0.0}, {"\uff15\uff12", 0.0}, {"5\u0662", 5.0}};
    for (const auto& [utf8, expected] : others) {
        EXPECT_EQ(ReadNumber(QString::fromUtf8(utf8)), expected) << utf8;
        EXPECT_EQ(ReadNumber(std::string_view(utf8)), expected) << utf8;
    }
}

TEST(ReadNumber, OverflowReadsAsInfinityAndCountsAsUnlocated) {
    EXPECT_EQ(ReadNumber(QStringLiteral("1e999")), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ReadNumber(QStringLiteral("-1e999")), -std::numeric_limits<double>::infinity());
    EXPECT_FALSE(IsLocated(ReadNumber(QStringLiteral("1e999")), 13.4));
    EXPECT_FALSE(IsLocated(52.5, std::numeric_limits<double>::quiet_NaN()));
}

TEST(IsLocated, ProductNotZero) {
    EXPECT_TRUE(IsLocated(52.5, 13.4));
    EXPECT_TRUE(IsLocated(-33.8688, -151.2));
    EXPECT_FALSE(IsLocated(0.0, 13.4));
    EXPECT_FALSE(IsLocated(52.5, 0.0));
    EXPECT_FALSE(IsLocated(-0.0, 13.4));
    // Both tiny: the product underflows to zero, as the product rule has it.
    EXPECT_FALSE(IsLocated(1e-200, 1e-200));
}

TEST(PrintfGeneral, MatchesPrintfInTheCLocale) {
    std::vector<double> values = {52.520008, 13.404954, -33.8688,    48.137154, 48.1374,  52.5,
                                  0.0,       -0.0,      1e-5,        0.0001,    123456.0, 1234567.0,
                                  1e100,     -1e-300,   89.99999951, 180.0};
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> coordinate(-180.0, 180.0);
    for (int i = 0; i < 2000; ++i) values.push_back(coordinate(random));
    for (double v : values) EXPECT_EQ(Text(PrintfGeneral(v)).toStdString(), CPrintfG(v)) << v;
    EXPECT_EQ(Text(PrintfGeneral(52.520008)), "52.52");
    EXPECT_EQ(Text(PrintfGeneral(13.404954)), "13.405");
    EXPECT_EQ(Text(PrintfGeneral(48.137154)), "48.1372");
}

TEST(ShortestText, ReadsBackAsTheSameNumber) {
    EXPECT_EQ(Text(ShortestText(52.520008)), "52.520008");
    EXPECT_EQ(Text(ShortestText(48.137154)), "48.137154");
    EXPECT_EQ(Text(ShortestText(52.5)), "52.5");
    EXPECT_EQ(Text(ShortestText(-33.8688)), "-33.8688");
    EXPECT_EQ(Text(ShortestText(0.1 + 0.2)), "0.30000000000000004");
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> coordinate(-180.0, 180.0);
    for (int i = 0; i < 2000; ++i) {
        const double v = coordinate(random);
        const std::string text = Text(ShortestText(v)).toStdString();
        EXPECT_EQ(CStrtod(text.c_str()), v) << text;
        EXPECT_EQ(text.find(','), std::string::npos);
    }
}
