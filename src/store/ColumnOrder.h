#pragma once
// Sorting the scenes list by a column: the columns that have one of the database's nine orders use
// it; the others are sorted in the list itself. Both compare a number as a number whatever its
// storage class (scene makers store positions and durations as texts) and texts naturally.
#include <optional>
#include <string_view>

#include "store/SceneDatabase.h"
#include "store/SceneGrid.h"

namespace orvanta {

// The database order of a column (Date gives "date,time", File gives "file,position"), or none.
std::optional<SortKey> ColumnSortKey(int column);
// The column whose header shows a database order's mark.
int SortKeyColumn(SortKey key);

// The number a text reads as: optional blanks, a sign, digits with a decimal point or comma, an
// exponent. Nullopt for anything else (empty, "12 min", "1.2.3", "inf").
std::optional<double> NumberOfText(std::string_view text);

// Compares byte texts with runs of digits as whole numbers ("scene 2" before "scene 10"), the
// other bytes as bytes; texts that differ only in leading zeros compare bytewise. <0, 0, >0.
int CompareNatural(std::string_view a, std::string_view b);

// Sorts the grid's data rows by one column in the list itself, keeping the order of equal cells,
// ascending or descending. Cells that read as numbers compare as numbers and come before texts,
// which compare naturally without regard to case; empty cells come last in the columns of numbers
// (N, Latitude, Longitude, Position), first in the others. The rows are numbered anew in their
// order and the current row becomes 1.
void SortRowsByColumn(SceneGrid& grid, int column, bool descending = false);

// Turns the data rows upside down (a database order read descending), numbering them anew.
void ReverseRows(SceneGrid& grid);

}  // namespace orvanta
