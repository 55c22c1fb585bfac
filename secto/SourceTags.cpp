#include "SourceTags.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace orvanta::secto {
namespace {

// One signed ISO 6709 number from `text` at `at`: the sign, the digits, an optional fraction.
// `degreeDigits` is 2 for a latitude, 3 for a longitude; more integer digits are minutes and
// seconds.
std::optional<double> Coordinate(std::string_view text, size_t& at, int degreeDigits) {
    if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return std::nullopt;
    const bool negative = text[at] == '-';
    const size_t digitsStart = ++at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    const size_t intDigits = at - digitsStart;
    size_t end = at;
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    }
    const std::string number(text.substr(digitsStart, end - digitsStart));
    at = end;
    const double raw = std::strtod(number.c_str(), nullptr);
    double degrees = 0;
    if (intDigits == static_cast<size_t>(degreeDigits)) {
        degrees = raw;
    } else if (intDigits == static_cast<size_t>(degreeDigits) + 2) {
        const double d = std::floor(raw / 100);
        degrees = d + (raw - d * 100) / 60;
    } else if (intDigits == static_cast<size_t>(degreeDigits) + 4) {
        const double d = std::floor(raw / 10000);
        const double m = std::floor((raw - d * 10000) / 100);
        degrees = d + m / 60 + (raw - d * 10000 - m * 100) / 3600;
    } else {
        return std::nullopt;
    }
    return negative ? -degrees : degrees;
}

int Digits(std::string_view text, size_t at, size_t count) {
    if (at + count > text.size()) return -1;
    int value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::optional<GeoPoint> ParseIso6709(std::string_view text) {
    size_t at = 0;
    const auto latitude = Coordinate(text, at, 2);
    if (!latitude) return std::nullopt;
    const auto longitude = Coordinate(text, at, 3);
    if (!longitude) return std::nullopt;
    if (std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180) return std::nullopt;
    // Whatever follows (an altitude, the closing "/", a "CRSxxx" suffix) says nothing of the place.
    return GeoPoint{*latitude, *longitude};
}

std::optional<TaggedTime> ParseCreationTime(std::string_view text) {
    CivilTime t{};
    t.year = Digits(text, 0, 4);
    t.month = Digits(text, 5, 2);
    t.day = Digits(text, 8, 2);
    t.hour = Digits(text, 11, 2);
    t.minute = Digits(text, 14, 2);
    t.second = Digits(text, 17, 2);
    if (t.year < 0 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0 ||
        t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 60)
        return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || (text[10] != 'T' && text[10] != ' ') ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    // A zero date is what many muxers write when they know nothing.
    if (t.year == 0 ||
        (t.year == 1970 && t.month == 1 && t.day == 1 && t.hour == 0 && t.minute == 0 &&
         t.second == 0) ||
        (t.year == 1904 && t.month == 1 && t.day == 1))
        return std::nullopt;
    TaggedTime tagged{t, std::nullopt};
    size_t at = 19;
    if (at < text.size() && text[at] == '.')
        while (++at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        }
    while (at < text.size() && text[at] == ' ') ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '-' ? -1 : 1;
        const int hours = Digits(text, at + 1, 2);
        const size_t minutesAt = at + 3 + (at + 3 < text.size() && text[at + 3] == ':' ? 1 : 0);
        const int minutes = minutesAt < text.size() ? Digits(text, minutesAt, 2) : 0;
        // An offset past 14 hours is no zone on Earth: the tag is damaged there, its clock kept.
        if (hours >= 0 && hours <= 14 && minutes >= 0 && minutes < 60)
            tagged.offsetSeconds = sign * (hours * 3600 + minutes * 60);
    }
    return tagged;
}

long long SecondsSinceEpoch(const CivilTime& time) {
    std::tm fields{};
    fields.tm_year = time.year - 1900;
    fields.tm_mon = time.month - 1;
    fields.tm_mday = time.day;
    fields.tm_hour = time.hour;
    fields.tm_min = time.minute;
    fields.tm_sec = time.second;
    return static_cast<long long>(timegm(&fields));
}

DateTimeTexts DateTimeAfter(const CivilTime& start, double seconds) {
    // timegm/gmtime_r do the calendar arithmetic on the given clock; no time zone is involved.
    const auto at = static_cast<std::time_t>(SecondsSinceEpoch(start) +
                                             static_cast<long long>(std::floor(seconds)));
    std::tm shifted{};
    gmtime_r(&at, &shifted);
    char date[32], time[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", shifted.tm_year + 1900, shifted.tm_mon + 1,
                  shifted.tm_mday);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", shifted.tm_hour, shifted.tm_min,
                  shifted.tm_sec);
    return {date, time};
}

}  // namespace orvanta::secto
