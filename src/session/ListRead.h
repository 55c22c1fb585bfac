#pragma once
// Reading a scene database's list into the grid's rows: each row's bytes go straight into the
// column blocks, numbered in the order read, coordinates listed with a point.
#include "store/SceneDatabase.h"
#include "store/SceneGrid.h"

namespace orvanta {

// Throws as SceneDatabase::ReadSceneListBytes does. `sizeHint` is the list it will replace.
GridRows ReadGridRows(SceneDatabase& database, SortKey order, const GridRows& sizeHint);

}  // namespace orvanta
