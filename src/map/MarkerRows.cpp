#include "map/MarkerRows.h"

#include "map/MapNumbers.h"

namespace orvanta {

namespace {

// The same test as the page builder's: a marker is written for exactly these rows.
bool Located(const SceneList& list, size_t row) {
    return IsLocated(ReadNumber(list.Bytes(SceneField::Latitude, row)),
                     ReadNumber(list.Bytes(SceneField::Longitude, row)));
}

}  // namespace

std::optional<size_t> RowOfMarker(const SceneList& list, int marker) {
    if (marker < 0) return std::nullopt;
    for (size_t row = 0; row < list.Size(); ++row) {
        if (Located(list, row) && marker-- == 0) return row;
    }
    return std::nullopt;
}

int MarkerOfRow(const SceneList& list, size_t row) {
    if (row >= list.Size() || !Located(list, row)) return -1;
    int marker = 0;
    for (size_t r = 0; r < row; ++r) marker += Located(list, r) ? 1 : 0;
    return marker;
}

}  // namespace orvanta
