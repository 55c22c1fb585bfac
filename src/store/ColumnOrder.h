#pragma once
// Sorting the scenes list by a column: the columns that have one of the database's nine orders use
// it; the others are sorted in the list itself.
#include <optional>

#include "store/SceneDatabase.h"
#include "store/SceneGrid.h"

namespace orvanta {

// The database order of a column (Date gives "date,time", File gives "file,position"), or none.
std::optional<SortKey> ColumnSortKey(int column);
// The column whose header shows a database order's mark.
int SortKeyColumn(SortKey key);

// Sorts the grid's data rows by one column in the list itself, keeping the order of equal cells.
// N, Latitude, Longitude and Position compare as numbers (empty and unreadable cells last), the
// rest as text without regard to case. The current row becomes 1.
void SortRowsByColumn(SceneGrid& grid, int column);

}  // namespace orvanta
