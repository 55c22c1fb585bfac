#pragma once
// Which scenes list row a map marker stands for. The page has one marker per located row, in grid
// order, numbered from 0 here; the page is rebuilt whenever the rows change.
#include "store/SceneGrid.h"

namespace orvanta {

// The grid row of marker `marker`, or 0 when there is no such marker.
int RowOfMarker(const SceneGrid& grid, int marker);
// The marker of a grid row, or -1 when the row's scene is not located.
int MarkerOfRow(const SceneGrid& grid, int row);

}  // namespace orvanta
