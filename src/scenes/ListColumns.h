#pragma once
// The scenes list's columns as the list window shows them: the row number N, then the fourteen
// fields. Their titles, widths and the conversions to and from scene fields are here, in one place.
#include <QString>
#include <array>
#include <optional>

#include "store/ColumnList.h"
#include "store/SceneDatabase.h"

namespace orvanta {

enum class ListColumn : int {
    N,
    Id,
    Scene,
    Priority,
    Date,
    Time,
    Title,
    Location,
    Latitude,
    Longitude,
    Persons,
    Description,
    File,
    Position,
    Duration,
};

inline constexpr int kListColumns = static_cast<int>(ListColumn::Duration) + 1;

// The column of a model index's number, and back.
constexpr ListColumn ColumnAt(int section) { return static_cast<ListColumn>(section); }
constexpr int SectionOf(ListColumn column) { return static_cast<int>(column); }

// The field a column shows; none for N. The columns are N, then the fields in their order.
constexpr std::optional<SceneField> FieldOfColumn(ListColumn column) {
    if (column == ListColumn::N) return std::nullopt;
    return FieldAt(static_cast<int>(column) - 1);
}
// The column that shows a field.
constexpr ListColumn ColumnOfField(SceneField field) {
    return static_cast<ListColumn>(FieldIndex(field) + 1);
}

// A column's title in the user's language.
QString ColumnTitle(ListColumn column);
// A column's width in pixels, as designed.
int ColumnWidth(ListColumn column);
// Whether a column holds numbers: its empty cells sort last.
bool NumbersColumn(ListColumn column);

// The database order of a column (Date gives "date,time", File gives "file,position"), or none.
std::optional<SortKey> ColumnSortKey(ListColumn column);
// The column whose header shows a database order's mark.
ListColumn SortKeyColumn(SortKey key);

}  // namespace orvanta
