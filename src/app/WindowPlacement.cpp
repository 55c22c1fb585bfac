#include "app/WindowPlacement.h"

#include <algorithm>

namespace orvanta {

namespace {

// Shares of the free area: the video and the list on the left, the scene's own windows on the
// right.
constexpr double kLeftShare = 0.58;
constexpr double kMainShare = 0.62;         // of the height, above the list
constexpr double kDescriptionShare = 0.55;  // of the height, above the map

QRect Inside(const QRect& tile, const QMargins& frame) {
    const QRect inner = tile.marginsRemoved(frame);
    return QRect(inner.topLeft(), QSize(std::max(1, inner.width()), std::max(1, inner.height())));
}

}  // namespace

QRect FirstStartLayout::Of(const QString& objectName) const {
    if (objectName == QLatin1String("mainWindow")) return mainWindow;
    if (objectName == QLatin1String("scenesList")) return scenesList;
    if (objectName == QLatin1String("description")) return description;
    if (objectName == QLatin1String("sceneMap")) return sceneMap;
    return {};
}

FirstStartLayout ArrangeFirstStart(const QRect& available, const QMargins& frame) {
    const int x = available.x(), y = available.y();
    const int w = available.width(), h = available.height();
    const int left = int(w * kLeftShare);
    const int mainHeight = int(h * kMainShare);
    const int descriptionHeight = int(h * kDescriptionShare);
    FirstStartLayout layout;
    layout.mainWindow = Inside(QRect(x, y, left, mainHeight), frame);
    layout.scenesList = Inside(QRect(x, y + mainHeight, left, h - mainHeight), frame);
    layout.description = Inside(QRect(x + left, y, w - left, descriptionHeight), frame);
    layout.sceneMap =
        Inside(QRect(x + left, y + descriptionHeight, w - left, h - descriptionHeight), frame);
    return layout;
}

}  // namespace orvanta
