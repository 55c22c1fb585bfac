#include "playback/PlaybackUnits.h"

#include <locale.h>

#include <QByteArray>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace orvanta {

int TenthsOfGraphTime(std::int64_t graphTime) {
    const std::int64_t tenths = graphTime / kGraphTimePerTenth;
    if (tenths > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (tenths < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(tenths);
}

double SpeedRate(int position) {
    if (position <= 9) return position * 0.1;
    return (position - 10) * 0.5 + 1.0;
}

std::uint16_t VolumeLevel(int percent) {
    const double level = std::trunc(percent * 0.0100001 * 65535);
    if (level <= 0) return 0;
    if (level >= 65535) return 65535;
    return static_cast<std::uint16_t>(level);
}

double PositionSeconds(const QString& text) {
    // strtod_l with a C locale object: the thread's locale is left alone.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const QByteArray bytes = text.toLocal8Bit();
    return strtod_l(bytes.constData(), nullptr, cLocale);
}

std::int64_t SeekTargetOfSeconds(double seconds) {
    const double target = std::trunc(seconds * 1'000'000'000.0);
    if (std::isnan(target)) return 0;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (target >= limit) return std::numeric_limits<std::int64_t>::max();
    if (target < -limit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(target);
}

}  // namespace orvanta
