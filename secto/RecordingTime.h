#pragma once
// When a source was recorded, on the clock of the place where it was recorded: the date and time a
// person remembers, not the UTC instant that containers store.
#include <optional>
#include <string>
#include <vector>

#include "SourceTags.h"

namespace orvanta::secto {

// Places with their time zones (a GeoNames list of towns: tab-separated, latitude and longitude in
// columns 5 and 6, the tz database name in column 18). The zone of a point is that of the nearest
// place; out at sea, far from any place, it is the nautical zone of the longitude.
class PlaceZones {
  public:
    // An unreadable or empty file gives a list that finds nothing (Loaded() is false).
    explicit PlaceZones(const std::string& file);
    bool Loaded() const { return !places_.empty(); }
    std::optional<std::string> ZoneAt(const GeoPoint& point) const;

  private:
    struct Place {
        float x, y, z;  // on the unit sphere
        unsigned zone;
    };
    std::vector<Place> places_;
    std::vector<std::string> zones_;
};

// The places file this build reads: $ORVANTA_ZONE_PLACES when set, else the path configured at
// build time.
std::string PlaceZonesFile();

// The recording's start and the clock its dates and times are told on.
struct RecordingClock {
    long long utcSeconds = 0;  // the start, seconds since 1970 UTC
    std::string zone;          // a tz database name; empty: the fixed offset below
    int offsetSeconds = 0;     // east of UTC, when `zone` is empty
    enum class From { Tag, Place, Machine } from = From::Machine;
};

// The tag's own offset when it has one; else its UTC time in the zone of `place` (looked up in
// `places`, which is read only then); else the machine's zone. `places` may be null.
RecordingClock ChooseRecordingClock(const TaggedTime& recorded,
                                    const std::optional<GeoPoint>& place, const PlaceZones* places);

// The date and time `seconds` after the start, on the clock's zone with that zone's rules on
// that day (from the system's time zone database).
DateTimeTexts LocalDateTime(const RecordingClock& clock, double seconds);

}  // namespace orvanta::secto
