#pragma once
// Number texts of the map page. Both directions ignore the user's locale: the page is script
// source, where the decimal separator is always a point.
#include <QLatin1StringView>
#include <QStringView>
#include <string_view>

namespace orvanta {

// A short number text in a fixed buffer, so that writing 100 000 markers allocates nothing.
struct NumberChars {
    char text[40];
    int size = 0;
    QLatin1StringView View() const { return QLatin1StringView(text, size); }
};

// A cell read as the C library's strtod reads it in the C locale: leading white space skipped,
// then the longest leading decimal number (sign, digits, point, digits, exponent); 0 when there is
// none. Only decimal forms count: "inf", "nan" and hexadecimal texts read as 0 (or their leading
// decimal part), so no such word can reach the page's script. A value too large for a double reads
// as infinity, as strtod gives it.
double ReadNumber(QStringView text);
// The same from a cell's UTF-8 bytes, so that a cell is read without making its text first.
double ReadNumber(std::string_view utf8);

// As printf's "%g" writes it in the C locale: at most six significant digits, exponent form for
// very large or very small values (52.520008 -> "52.52", 1e-05 -> "1e-05").
NumberChars PrintfGeneral(double value);

// The shortest text that reads back as the same double (52.520008 -> "52.520008").
NumberChars ShortestText(double value);

// A scene is located when the product of its coordinates is not zero. A coordinate that is not a
// finite number counts as unlocated too: "inf" in the page would stop its script.
bool IsLocated(double latitude, double longitude);

}  // namespace orvanta
