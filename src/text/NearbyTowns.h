#pragma once
// The location text of a point on Earth, written one way by the scene maker and by the program:
// the name of a town within a few kilometres ("Brasília, BR"), as photo managers show it, else
// the coordinates ("-15.79389, -47.88278"). No Qt: secto uses it too.
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

// A town this close to a point names it; further away the point keeps its coordinates. Large
// cities reach further than this from their centre, but their districts are towns of their own.
inline constexpr double kNearbyTownKm = 5;

// Towns with their countries: a GeoNames table (tab-separated; the name in column 2, latitude and
// longitude in columns 5 and 6, the ISO country code in column 9), as Debian's libtimezonemap-data
// installs GeoNames' towns of 15 000 people or more.
class TownList {
  public:
    // An unreadable or empty file gives a list that names nothing (Loaded() is false).
    explicit TownList(const std::string& file);
    bool Loaded() const { return !towns_.empty(); }
    // "Name, CC" of the nearest town within `withinKm`, if there is one.
    std::optional<std::string> NameNear(double latitude, double longitude,
                                        double withinKm = kNearbyTownKm) const;

  private:
    struct Town {
        double x, y, z;  // on the unit sphere
        std::string name;
    };
    std::vector<Town> towns_;
};

// The towns file this build reads: $ORVANTA_ZONE_PLACES when set, else the path configured at
// build time (the same list that gives the scene maker its time zones).
std::string TownListFile();

// Starts reading TownListFile() on a thread of its own, once per process, so that the first
// location asked for later need not wait for it.
void StartReadingTownList();
// The list read from TownListFile(), once per process; waits for a reading already started.
const TownList& SharedTownList();

// The coordinates as location text: five decimals (about a metre), a comma and a space, always
// with a point whatever the locale.
std::string CoordinatesText(double latitude, double longitude);

// The location text of a point: the nearby town's name from `towns`, else its coordinates.
// `towns` may be null (coordinates only).
std::string LocationText(double latitude, double longitude, const TownList* towns);

}  // namespace orvanta
