#pragma once
// Sorting the scenes list by a field in the list itself (the fields without one of the database's
// nine orders). Like the database's orders it compares a number as a number whatever its storage
// class (scene makers store positions and durations as texts) and texts naturally.
#include <optional>
#include <string_view>
#include <vector>

#include "store/SceneList.h"

namespace orvanta {

// The number a text reads as: optional blanks, a sign, digits with a decimal point or comma, an
// exponent. Nullopt for anything else (empty, "12 min", "1.2.3", "inf").
std::optional<double> NumberOfText(std::string_view text);

// Compares byte texts with runs of digits as whole numbers ("scene 2" before "scene 10"), the
// other bytes as bytes; texts that differ only in leading zeros compare bytewise. <0, 0, >0.
int CompareNatural(std::string_view a, std::string_view b);

// The list's rows sorted by one field, as indexes into the list, keeping the order of equal cells,
// ascending or descending. Cells that read as numbers compare as numbers and come before texts,
// which compare naturally without regard to case; empty cells come last with `emptyLast` (the
// fields of numbers), first otherwise.
std::vector<size_t> OrderByField(const SceneList& list, SceneField field, bool emptyLast,
                                 bool descending = false);

}  // namespace orvanta
