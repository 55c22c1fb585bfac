#pragma once
// Which scene of the list a map marker stands for. The page has one marker per located row, in the
// snapshot's order, numbered from 0 here; the page is rebuilt whenever a new snapshot comes.
#include <optional>

#include "store/SceneList.h"

namespace orvanta {

// The list row of marker `marker`, or none when there is no such marker.
std::optional<size_t> RowOfMarker(const SceneList& list, int marker);
// The marker of a list row, or -1 when the row's scene is not located.
int MarkerOfRow(const SceneList& list, size_t row);

}  // namespace orvanta
