#pragma once
// The numbers of the two players: graph times in nanoseconds (GStreamer's unit), position bars
// in tenths of a second, the sixteen speeds, the 16-bit sound level, and the scene's position text
// read as seconds.
#include <QString>
#include <cstdint>

namespace orvanta {

// Nanoseconds in one position-bar step (a tenth of a second).
inline constexpr std::int64_t kGraphTimePerTenth = 100'000'000;

// Bar value of a graph time: division truncating toward zero, clamped to what a bar can hold.
int TenthsOfGraphTime(std::int64_t graphTime);
// Graph time of a bar value, in 64 bits (a bar value of an int always fits).
inline std::int64_t GraphTimeOfTenths(std::int64_t tenths) { return tenths * kGraphTimePerTenth; }

// Playback rate of a speed bar position: 0.1 .. 0.9 for 1..9, then 1, 1.5, .. 4 for 10..16.
double SpeedRate(int position);

// 16-bit sound level of a volume bar position 0..100: trunc(P x 0.0100001 x 65535).
std::uint16_t VolumeLevel(int percent);
// The two-channel device value of a level: left in the low 16 bits, right in the high 16 bits.
inline std::uint32_t StereoLevelValue(std::uint16_t level) { return level + level * 65536u; }
// The linear gain 0..1 of a level, as a playback graph's volume takes it.
inline double LinearVolume(std::uint16_t level) { return level / 65535.0; }

// Seconds of a position text by the C library's atof rules in the C locale, whatever the user's
// locale: leading blanks, optional sign, "." as the decimal point, optional exponent; reading
// stops at the first other character, and a text without a number gives 0. "12,5" gives 12.
double PositionSeconds(const QString& text);
// Graph time of a position in seconds: trunc(seconds x 1 000 000 000), clamped to 64 bits
// (a NaN gives 0).
std::int64_t SeekTargetOfSeconds(double seconds);

}  // namespace orvanta
