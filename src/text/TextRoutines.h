#pragma once
// Small pure text routines shared by the windows, the map page and the report.
// Texts are QString (UTF-16); lengths and positions count code units.
#include <QString>
#include <cstdint>

namespace orvanta {

// Decimal form of a signed 32-bit integer, as printf's "%i" writes it.
QString IntegerText(std::int32_t n);

// Every occurrence of `pattern` in `text` replaced by `replacement`, scanning left to right;
// inserted text is never searched again. An empty pattern leaves the text unchanged.
QString ReplaceAll(const QString& pattern, const QString& replacement, const QString& text);

// Makes a text fit to stand inside a JavaScript string literal within an HTML script element.
QString EscapeQuotes(const QString& text);

// Makes a text fit to stand as HTML character data or inside a quoted attribute value.
QString EscapeHtml(const QString& text);

// Decimal digits in groups of three separated by single spaces: 1234567 -> "1 234 567".
QString GroupDigits(std::int32_t n);

// Clock-style text with the grouped total: 3661 -> "1:01:01 (3 661 sec)".
QString FormatDuration(std::int32_t seconds);

// The part of a path after its last backslash or slash (recorded paths may come from Windows).
QString FileNameOf(const QString& path);

// The part of a path before its last backslash; the whole path when it has none.
QString FolderOf(const QString& path);

// The general decimal form with at most 15 significant digits and no trailing zeros
// ("12.3", "120", "0.5"), always with a point: the number texts of the players and status bars.
QString NumberText(double value);

}  // namespace orvanta
