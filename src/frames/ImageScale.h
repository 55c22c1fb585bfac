#pragma once
// The sizes of the scene image at the zoom items of the scale box.
#include <QSize>
#include <optional>

namespace orvanta {

enum ScaleItem { kScaleFit = 0, kScale100 = 1, kScale150 = 2, kScale200 = 3, kScale300 = 4 };

// The image size for a zoom item (1..4) of a picture; nullopt for "Fit" and for no item,
// which keep the size they have. 150% divides by two rounding toward zero (1919 -> 2878).
inline std::optional<QSize> ScaledImageSize(QSize picture, int item) {
    const int w = picture.width();
    const int h = picture.height();
    switch (item) {
        case kScale100:
            return QSize(w, h);
        case kScale150:
            return QSize(w * 3 / 2, h * 3 / 2);
        case kScale200:
            return QSize(w * 2, h * 2);
        case kScale300:
            return QSize(w * 3, h * 3);
        default:
            return std::nullopt;
    }
}

}  // namespace orvanta
