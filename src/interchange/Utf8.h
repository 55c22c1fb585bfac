#pragma once
// Reading UTF-8 one character at a time; texts from a database need not be valid UTF-8.
#include <cstdint>
#include <string>

namespace orvanta::interchange {

// The length of the valid UTF-8 sequence at `i` of `text` and its code point in `*code`, or 0
// when the bytes there are not one (a stray byte, a cut sequence, an overlong form, a surrogate).
int Utf8Sequence(const std::string& text, size_t i, std::uint32_t* code);

}  // namespace orvanta::interchange
