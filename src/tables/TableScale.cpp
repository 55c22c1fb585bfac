#include "tables/TableScale.h"

namespace orvanta {

std::optional<QSize> ScaledTableSize(int item, QSize picture) {
    const int w = picture.width(), h = picture.height();
    switch (item) {
        case 1:
            return QSize(w / 4, h / 4);
        case 2:
            return QSize(w / 3, h / 3);
        case 3:
            return QSize(w / 2, h / 2);
        case 4:
            return QSize(w, h);
        case 5:
            return QSize(w * 3 / 2, h * 3 / 2);
        case 6:
            return QSize(w * 2, h * 2);
        default:
            return std::nullopt;
    }
}

}  // namespace orvanta
