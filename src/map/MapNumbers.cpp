#include "map/MapNumbers.h"

#include <locale.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

namespace orvanta {

namespace {

bool IsCSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

// strtod's answer for a decimal text that from_chars finds out of range (overflow gives
// infinity, underflow zero or a subnormal), read in the C locale whatever the process uses.
double ReadOutOfRange(const char* decimal) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtod_l(decimal, nullptr, cLocale);
}

}  // namespace

namespace {

// The characters of the decimal number found; numbers of cells fit in the fixed part.
class DecimalText {
  public:
    void Add(char c) {
        if (size_ < sizeof fixed_ - 1)
            fixed_[size_++] = c;
        else
            long_.push_back(c);
    }
    // A NUL-terminated view of everything added.
    const char* Begin() {
        if (long_.empty()) {
            fixed_[size_] = 0;
            return fixed_;
        }
        long_.insert(0, fixed_, size_);
        size_ = 0;
        return long_.c_str();
    }
    size_t Size() const { return size_ + long_.size(); }

  private:
    char fixed_[64];
    size_t size_ = 0;
    std::string long_;
};

}  // namespace

namespace {

// The reading itself, over UTF-16 or UTF-8 units alike: every character it takes is ASCII.
template <typename Char>
double ReadNumberIn(const Char* p, const Char* end) {
    while (p != end && IsCSpace(*p)) ++p;

    DecimalText decimal;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = (*p++ == '-');
    int digits = 0;
    while (p != end && IsDigit(*p)) decimal.Add(static_cast<char>(*p++)), ++digits;
    if (p != end && *p == '.') {
        decimal.Add('.');
        ++p;
        while (p != end && IsDigit(*p)) decimal.Add(static_cast<char>(*p++)), ++digits;
    }
    if (digits == 0) return 0.0;
    if (p != end && (*p == 'e' || *p == 'E')) {
        // The exponent belongs to the number only when at least one digit follows.
        const Char* q = p + 1;
        const bool minus = q != end && *q == '-';
        if (q != end && (*q == '+' || *q == '-')) ++q;
        if (q != end && IsDigit(*q)) {
            decimal.Add('e');
            if (minus) decimal.Add('-');
            while (q != end && IsDigit(*q)) decimal.Add(static_cast<char>(*q++));
        }
    }

    const size_t size = decimal.Size();
    const char* first = decimal.Begin();
    double value = 0.0;
    if (std::from_chars(first, first + size, value).ec == std::errc::result_out_of_range)
        value = ReadOutOfRange(first);
    return negative ? -value : value;
}

}  // namespace

double ReadNumber(QStringView text) {
    const char16_t* p = text.utf16();
    return ReadNumberIn(p, p + text.size());
}

double ReadNumber(std::string_view utf8) {
    return ReadNumberIn(utf8.data(), utf8.data() + utf8.size());
}

NumberChars PrintfGeneral(double value) {
    NumberChars n;
    const auto result =
        std::to_chars(n.text, n.text + sizeof n.text, value, std::chars_format::general, 6);
    n.size = static_cast<int>(result.ptr - n.text);
    return n;
}

NumberChars ShortestText(double value) {
    NumberChars n;
    const auto result = std::to_chars(n.text, n.text + sizeof n.text, value);
    n.size = static_cast<int>(result.ptr - n.text);
    return n;
}

bool IsLocated(double latitude, double longitude) {
    return latitude * longitude != 0.0 && std::isfinite(latitude) && std::isfinite(longitude);
}

}  // namespace orvanta
