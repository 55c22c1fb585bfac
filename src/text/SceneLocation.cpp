#include "text/SceneLocation.h"

#include <QRegularExpression>
#include <cmath>

#include "text/NearbyTowns.h"

namespace orvanta {

QString SceneLocationText(double latitude, double longitude) {
    return QString::fromStdString(LocationText(latitude, longitude, &SharedTownList()));
}

bool IsMadeLocationText(const QString& location, double previousLatitude,
                        double previousLongitude) {
    static const QRegularExpression coordinates(
        QStringLiteral(R"(^\s*[-+]?\d+(\.\d*)?\s*,\s*[-+]?\d+(\.\d*)?\s*$)"));
    if (location.trimmed().isEmpty() || coordinates.match(location).hasMatch()) return true;
    return std::isfinite(previousLatitude) && std::isfinite(previousLongitude) &&
           location == SceneLocationText(previousLatitude, previousLongitude);
}

}  // namespace orvanta
