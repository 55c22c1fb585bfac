#include "store/StoredValue.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace orvanta {

std::string RealTextBytes(double value) {
    if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
    if (std::isnan(value)) return {};  // SQLite stores NaN as NULL; kept for completeness
    char buf[64];
    // The shortest round-trip digits, first in scientific form to learn the exponent.
    auto sci = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string text(buf, sci.ptr);
    const auto e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    // Plain notation in the range where SQLite's own conversion uses it, an exponent outside.
    if (exponent >= -4 && exponent < 15) {
        auto fixed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        text.assign(buf, fixed.ptr);
        if (text.find('.') == std::string::npos) text += ".0";
    } else if (text.find('.') == std::string::npos) {
        text.insert(e, ".0");
    }
    return text;
}

std::string TextOf(const StoredValue& value) {
    switch (value.type) {
        case StoredValue::Type::Null:
            return {};
        case StoredValue::Type::Integer:
            return std::to_string(value.integer);
        case StoredValue::Type::Real:
            return RealTextBytes(value.real);
        case StoredValue::Type::Text:
        case StoredValue::Type::Blob:
            break;
    }
    return value.bytes;
}

}  // namespace orvanta
