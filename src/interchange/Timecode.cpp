#include "interchange/Timecode.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace orvanta::interchange {

std::string ClockText(double seconds) {
    if (!(seconds > 0)) seconds = 0;
    const auto ms = static_cast<std::int64_t>(std::llround(seconds * 1000));
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld",
                  static_cast<long long>(ms / 3600000), static_cast<long long>(ms / 60000 % 60),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    return text;
}

std::int64_t FrameAt(double seconds, double rate) {
    if (!(seconds > 0) || !(rate > 0)) return 0;
    return std::llround(seconds * rate);
}

int TimecodeBase(double rate) {
    const long base = std::lround(rate);
    return base > 0 ? static_cast<int>(base) : 25;
}

std::string FrameTimecode(std::int64_t frame, int base) {
    if (frame < 0) frame = 0;
    const std::int64_t perHour = std::int64_t(base) * 3600;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%02lld",
                  static_cast<long long>(frame / perHour),
                  static_cast<long long>(frame / (std::int64_t(base) * 60) % 60),
                  static_cast<long long>(frame / base % 60), static_cast<long long>(frame % base));
    return text;
}

std::string NumberText(double value) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general);
    return std::string(text, end.ptr);
}

}  // namespace orvanta::interchange
