#include "map/MarkerRows.h"

#include "map/MapNumbers.h"

namespace orvanta {

namespace {

// The same test as the page builder's: a marker is written for exactly these rows.
bool Located(const SceneGrid& grid, int row) {
    return IsLocated(ReadNumber(grid.CellBytes(SceneColumn::Latitude, row)),
                     ReadNumber(grid.CellBytes(SceneColumn::Longitude, row)));
}

}  // namespace

int RowOfMarker(const SceneGrid& grid, int marker) {
    if (marker < 0) return 0;
    for (int row = 1; row < grid.RowCount(); ++row) {
        if (Located(grid, row) && marker-- == 0) return row;
    }
    return 0;
}

int MarkerOfRow(const SceneGrid& grid, int row) {
    if (row < 1 || row >= grid.RowCount() || !Located(grid, row)) return -1;
    int marker = 0;
    for (int r = 1; r < row; ++r) marker += Located(grid, r) ? 1 : 0;
    return marker;
}

}  // namespace orvanta
