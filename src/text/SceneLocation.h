#pragma once
// The program's side of the one location text (text/NearbyTowns.h): what "Set location" writes
// into a scene's Location, in the same form as the scene maker.
#include <QString>

namespace orvanta {

// The nearby town's name ("Brasília, BR") or the coordinates ("-15.79389, -47.88278"). The towns
// are read once per process; StartReadingTownList() at start-up reads them on a thread of their
// own, so that this call does not wait for them.
QString SceneLocationText(double latitude, double longitude);

// Whether `location` is a text the program writes itself and may replace when the scene moves:
// empty, coordinates, or SceneLocationText of the scene's previous point (NaN when it had none).
// Anything else is a person's own words and stays.
bool IsMadeLocationText(const QString& location, double previousLatitude, double previousLongitude);

}  // namespace orvanta
