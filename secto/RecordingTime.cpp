#include "RecordingTime.h"

#include <cctz/civil_time.h>
#include <cctz/time_zone.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unordered_map>

#include "text/GeoNames.h"

#ifndef ORVANTA_ZONE_PLACES
#error "ORVANTA_ZONE_PLACES (the places-with-zones file) is set by secto/CMakeLists.txt"
#endif

namespace orvanta::secto {
namespace {

// The nearest town further than this is no guide to the clock: the point is at sea.
constexpr double kFarthestPlaceKm = 400;
using namespace geonames;

cctz::time_zone ZoneOf(const RecordingClock& clock) {
    if (clock.zone.empty()) return cctz::fixed_time_zone(std::chrono::seconds(clock.offsetSeconds));
    cctz::time_zone zone;
    if (!cctz::load_time_zone(clock.zone, &zone)) return cctz::utc_time_zone();
    return zone;
}

}  // namespace

PlaceZones::PlaceZones(const std::string& file) {
    std::ifstream in(file);
    std::unordered_map<std::string, unsigned> zoneIndex;
    std::vector<std::string_view> fields;
    for (std::string line; std::getline(in, line);) {
        SplitFields(line, kZoneColumn, fields);
        if (fields.size() <= kZoneColumn || fields[kZoneColumn].empty()) continue;
        char* end = nullptr;
        const std::string latitudeText(fields[kLatitudeColumn]),
            longitudeText(fields[kLongitudeColumn]);
        const double latitude = std::strtod(latitudeText.c_str(), &end);
        if (end == latitudeText.c_str()) continue;
        const double longitude = std::strtod(longitudeText.c_str(), &end);
        if (end == longitudeText.c_str()) continue;
        const auto [at, added] = zoneIndex.try_emplace(std::string(fields[kZoneColumn]),
                                                       static_cast<unsigned>(zones_.size()));
        if (added) zones_.emplace_back(fields[kZoneColumn]);
        const SpherePoint on = OnSphere(latitude, longitude);
        places_.push_back({static_cast<float>(on.x), static_cast<float>(on.y),
                           static_cast<float>(on.z), at->second});
    }
}

std::optional<std::string> PlaceZones::ZoneAt(const GeoPoint& point) const {
    if (places_.empty()) return std::nullopt;
    const auto [x, y, z] = OnSphere(point.latitude, point.longitude);
    // The nearest place on the sphere is the one whose direction is closest to the point's.
    float best = -2;
    unsigned zone = 0;
    for (const Place& p : places_) {
        const float dot = static_cast<float>(p.x * x + p.y * y + p.z * z);
        if (dot > best) {
            best = dot;
            zone = p.zone;
        }
    }
    const double km = std::acos(std::clamp(static_cast<double>(best), -1.0, 1.0)) * kEarthRadiusKm;
    if (km <= kFarthestPlaceKm) return zones_[zone];
    // Ships keep the hour of their longitude; the tz database names those zones with the sign
    // reversed (Etc/GMT+3 is three hours behind UTC).
    const int hours = static_cast<int>(std::lround(point.longitude / 15));
    if (hours == 0) return "Etc/GMT";
    return std::string("Etc/GMT") + (hours < 0 ? "+" : "-") + std::to_string(std::abs(hours));
}

std::string PlaceZonesFile() {
    if (const char* file = std::getenv("ORVANTA_ZONE_PLACES"); file && *file) return file;
    return ORVANTA_ZONE_PLACES;
}

RecordingClock ChooseRecordingClock(const TaggedTime& recorded,
                                    const std::optional<GeoPoint>& place,
                                    const PlaceZones* places) {
    RecordingClock clock;
    if (recorded.offsetSeconds) {
        clock.utcSeconds = SecondsSinceEpoch(recorded.clock) - *recorded.offsetSeconds;
        clock.offsetSeconds = *recorded.offsetSeconds;
        clock.from = RecordingClock::From::Tag;
        return clock;
    }
    clock.utcSeconds = SecondsSinceEpoch(recorded.clock);
    if (place && places) {
        cctz::time_zone zone;
        if (const auto name = places->ZoneAt(*place); name && cctz::load_time_zone(*name, &zone)) {
            clock.zone = *name;
            clock.from = RecordingClock::From::Place;
            return clock;
        }
    }
    clock.zone = cctz::local_time_zone().name();
    clock.from = RecordingClock::From::Machine;
    return clock;
}

DateTimeTexts LocalDateTime(const RecordingClock& clock, double seconds) {
    const auto instant =
        std::chrono::system_clock::from_time_t(0) +
        std::chrono::seconds(clock.utcSeconds + static_cast<long long>(std::floor(seconds)));
    const cctz::civil_second local =
        cctz::convert(std::chrono::time_point_cast<cctz::seconds>(instant), ZoneOf(clock));
    char date[32], time[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", static_cast<int>(local.year()),
                  local.month(), local.day());
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.hour(), local.minute(),
                  local.second());
    return {date, time};
}

}  // namespace orvanta::secto
