#pragma once
// Reading a scene database's list into the snapshot's rows: each row's bytes go straight into the
// field blocks, coordinates listed with a point.
#include "store/SceneDatabase.h"
#include "store/SceneList.h"

namespace orvanta {

// Throws as SceneDatabase::ReadSceneListBytes does. `sizeHint` is the list it will replace.
SceneRows ReadSceneRows(SceneDatabase& database, SortKey order, const SceneRows& sizeHint);

}  // namespace orvanta
