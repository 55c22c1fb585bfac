#pragma once
// A value exactly as SQLite stores it, and the text it reads as.
#include <cstdint>
#include <string>

namespace orvanta {

// A field as SQLite stores it: its storage class and its value, texts and blobs as their bytes
// (which need not be valid UTF-8).
struct StoredValue {
    enum class Type { Null, Integer, Real, Text, Blob };
    Type type = Type::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;
    bool operator==(const StoredValue&) const = default;
};

// The shortest text that reads back as `value`, always with a point or an exponent, never with
// the locale's decimal comma (55.75 -> "55.75", 3.0 -> "3.0", 1e-05 -> "1.0e-05").
std::string RealTextBytes(double value);

// The text a value reads as in the list: NULL "", a number its text (a REAL as RealTextBytes),
// a text or blob its bytes.
std::string TextOf(const StoredValue& value);

}  // namespace orvanta
