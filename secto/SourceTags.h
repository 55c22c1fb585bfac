#pragma once
// What a source's metadata tells about its scenes: when it was recorded and where.
#include <optional>
#include <string>
#include <string_view>

namespace orvanta::secto {

struct GeoPoint {
    double latitude = 0;
    double longitude = 0;
};

// An ISO 6709 point as cameras and phones write it: "+48.1372+011.5755/", with an optional
// altitude ("+48.1372+011.5755+520.000/") and degrees, degrees-minutes or degrees-minutes-seconds
// ("+4808.232+01134.530/"). Nothing for anything else or a point off the globe.
std::optional<GeoPoint> ParseIso6709(std::string_view text);

// A recording time on the clock the tag was written in (an offset or "Z" is read and dropped:
// the date and time shown are the ones the camera wrote).
struct CivilTime {
    int year, month, day, hour, minute, second;
};

// "2024-05-01T10:20:30.000000Z", "2024-05-01 10:20:30", "2024-05-01T12:20:30+0200", ...
std::optional<CivilTime> ParseCreationTime(std::string_view text);

// The date ("YYYY-MM-DD") and time ("HH:MM:SS") `seconds` after `start`.
struct DateTimeTexts {
    std::string date, time;
};
DateTimeTexts DateTimeAfter(const CivilTime& start, double seconds);

}  // namespace orvanta::secto
