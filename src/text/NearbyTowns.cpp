#include "text/NearbyTowns.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string_view>

#include "text/GeoNames.h"

#ifndef ORVANTA_ZONE_PLACES
#error "ORVANTA_ZONE_PLACES (the GeoNames towns file) is set by src/text/CMakeLists.txt"
#endif

namespace orvanta {
namespace {

using namespace geonames;

// from_chars reads numbers the same in every locale, unlike strtod.
std::optional<double> ReadDegrees(std::string_view text, double limit) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        std::abs(value) > limit)
        return std::nullopt;
    return value;
}

void AppendDegrees(std::string& text, double degrees) {
    char digits[64];
    const auto [end, error] =
        std::to_chars(digits, digits + sizeof digits, degrees, std::chars_format::fixed, 5);
    std::string_view written(digits, error == std::errc() ? static_cast<size_t>(end - digits) : 0);
    // A point on the equator or the prime meridian is 0, not "-0.00000".
    if (written.find_first_not_of("-0.") == std::string_view::npos && written.starts_with('-'))
        written.remove_prefix(1);
    text += written;
}

}  // namespace

TownList::TownList(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string_view> fields;
    for (std::string line; std::getline(in, line);) {
        SplitFields(line, kCountryColumn, fields);
        if (fields.size() <= kCountryColumn || fields[kNameColumn].empty()) continue;
        const auto latitude = ReadDegrees(fields[kLatitudeColumn], 90);
        const auto longitude = ReadDegrees(fields[kLongitudeColumn], 180);
        if (!latitude || !longitude) continue;
        std::string name(fields[kNameColumn]);
        if (!fields[kCountryColumn].empty()) {
            name += ", ";
            name += fields[kCountryColumn];
        }
        const SpherePoint at = OnSphere(*latitude, *longitude);
        towns_.push_back({at.x, at.y, at.z, std::move(name)});
    }
}

std::optional<std::string> TownList::NameNear(double latitude, double longitude,
                                              double withinKm) const {
    if (towns_.empty() || !std::isfinite(latitude) || !std::isfinite(longitude))
        return std::nullopt;
    const auto [x, y, z] = OnSphere(latitude, longitude);
    // The nearest town is the one at the shortest chord; squared chords, unlike the cosines of
    // the angles, still tell metres apart in a double.
    double best = 5;  // more than the longest chord squared
    const Town* nearest = nullptr;
    for (const Town& town : towns_) {
        const double dx = town.x - x, dy = town.y - y, dz = town.z - z;
        const double chord2 = dx * dx + dy * dy + dz * dz;
        if (chord2 < best) {
            best = chord2;
            nearest = &town;
        }
    }
    const double km = 2 * std::asin(std::min(1.0, std::sqrt(best) / 2)) * kEarthRadiusKm;
    if (!nearest || km > withinKm) return std::nullopt;
    return nearest->name;
}

std::string TownListFile() {
    if (const char* file = std::getenv("ORVANTA_ZONE_PLACES"); file && *file) return file;
    return ORVANTA_ZONE_PLACES;
}

namespace {

using TownListFuture = std::shared_future<std::shared_ptr<const TownList>>;

TownListFuture Reading() {
    static std::once_flag once;
    static TownListFuture reading;
    std::call_once(once, [] {
        reading = std::async(std::launch::async, [] {
                      return std::make_shared<const TownList>(TownListFile());
                  }).share();
    });
    return reading;  // a copy for each caller: shared_future::get is safe on one's own copy
}

}  // namespace

void StartReadingTownList() { Reading(); }

const TownList& SharedTownList() { return *Reading().get(); }

std::string CoordinatesText(double latitude, double longitude) {
    std::string text;
    AppendDegrees(text, latitude);
    text += ", ";
    AppendDegrees(text, longitude);
    return text;
}

std::string LocationText(double latitude, double longitude, const TownList* towns) {
    if (towns) {
        if (auto name = towns->NameNear(latitude, longitude)) return std::move(*name);
    }
    return CoordinatesText(latitude, longitude);
}

}  // namespace orvanta
