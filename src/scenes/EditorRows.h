#pragma once
// The rows of the description's value editor: the fields but the description (which has the memo
// below them), in the order the editor lists them. The conversions to and from scene fields are
// here, in one place.
#include <optional>

#include "store/ColumnList.h"

namespace orvanta {

enum class EditorRow : int {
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
    File,
    Position,
    Duration,
};

inline constexpr int kEditorRows = static_cast<int>(EditorRow::Duration) + 1;

// The editor row of a table row's number, and back.
constexpr EditorRow EditorRowAt(int tableRow) { return static_cast<EditorRow>(tableRow); }
constexpr int TableRowOf(EditorRow row) { return static_cast<int>(row); }

// The field an editor row shows: the rows skip the description.
constexpr SceneField FieldOfRow(EditorRow row) {
    const int r = static_cast<int>(row);
    const int description = FieldIndex(SceneField::Description);
    return *FieldAt(r < description ? r : r + 1);
}
// The editor row of a field; none for the description (the memo shows it).
constexpr std::optional<EditorRow> RowOfField(SceneField field) {
    if (field == SceneField::Description) return std::nullopt;
    const int f = FieldIndex(field);
    return static_cast<EditorRow>(f < FieldIndex(SceneField::Description) ? f : f - 1);
}

}  // namespace orvanta
