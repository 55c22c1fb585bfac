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

// The field an editor row shows.
constexpr int FieldOfRow(EditorRow row) {
    const int r = static_cast<int>(row);
    return r < SceneField::Description ? r : r + 1;
}
// The editor row of a field; none for the description (the memo shows it).
constexpr std::optional<EditorRow> RowOfField(int field) {
    if (field == SceneField::Description || field < 0 || field >= SceneField::Count)
        return std::nullopt;
    return static_cast<EditorRow>(field < SceneField::Description ? field : field - 1);
}

}  // namespace orvanta
