#pragma once
// GeoNames' town table (tab-separated, one town a line), as the scene maker reads it for time zones
// and the location text reads it for town names, and the sphere both measure distances on.
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string_view>
#include <vector>

namespace orvanta::geonames {

// Column numbers (0-based) of the table.
inline constexpr size_t kNameColumn = 1;
inline constexpr size_t kLatitudeColumn = 4;
inline constexpr size_t kLongitudeColumn = 5;
inline constexpr size_t kCountryColumn = 8;
inline constexpr size_t kZoneColumn = 17;

inline constexpr double kEarthRadiusKm = 6371;

// A point on the unit sphere: the nearest town is then the one at the shortest chord, with no
// trigonometry for each town compared.
struct SpherePoint {
    double x, y, z;
};

inline SpherePoint OnSphere(double latitude, double longitude) {
    const double phi = latitude * std::numbers::pi / 180,
                 lambda = longitude * std::numbers::pi / 180;
    return {std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi)};
}

// The line's tab-separated fields up to column `last` (the rest of the line is not split).
inline void SplitFields(std::string_view line, size_t last, std::vector<std::string_view>& fields) {
    fields.clear();
    for (size_t from = 0;;) {
        const size_t tab = line.find('\t', from);
        fields.push_back(line.substr(from, tab == std::string_view::npos ? line.npos : tab - from));
        if (tab == std::string_view::npos || fields.size() > last) return;
        from = tab + 1;
    }
}

}  // namespace orvanta::geonames
