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

// A date and time on some clock, as written.
struct CivilTime {
    int year, month, day, hour, minute, second;
};

// A recording time as a tag wrote it: the clock it was written on and, when the tag says so, that
// clock's offset from UTC. "Z" and no zone at all both mean UTC, as containers write their
// creation times; only a phone's own tag (QuickTime's creationdate) carries the local offset.
struct TaggedTime {
    CivilTime clock;
    std::optional<int> offsetSeconds;  // east of UTC; only for an explicit "+hhmm" or "-hh:mm"
};

// "2024-05-01T10:20:30.000000Z", "2024-05-01 10:20:30", "2024-05-01T12:20:30+0200", ...
std::optional<TaggedTime> ParseCreationTime(std::string_view text);

// Seconds since 1970-01-01 00:00:00 of `time` read as UTC.
long long SecondsSinceEpoch(const CivilTime& time);

// The date ("YYYY-MM-DD") and time ("HH:MM:SS") `seconds` after `start`.
struct DateTimeTexts {
    std::string date, time;
};
DateTimeTexts DateTimeAfter(const CivilTime& start, double seconds);

}  // namespace orvanta::secto
