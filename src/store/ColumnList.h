#pragma once
// The columns of the table `scenes`, named in this one place: the fourteen fields in the order
// everything reads them, and the clip. A field's conversions (to its place among the fourteen, to
// its column's name) are here too, so that nothing else counts fields.
#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace orvanta {

// The fourteen fields, named after their columns, in the order everything reads them.
enum class SceneField : int {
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

inline constexpr int kSceneFieldCount = static_cast<int>(SceneField::Duration) + 1;

// A field's place among the fourteen: its index in arrays of them and in a statement that reads
// them in order.
constexpr int FieldIndex(SceneField field) { return static_cast<int>(field); }
// The field at `index` among the fourteen; none outside them.
constexpr std::optional<SceneField> FieldAt(int index) {
    if (index < 0 || index >= kSceneFieldCount) return std::nullopt;
    return static_cast<SceneField>(index);
}

// Every field, in order.
inline constexpr std::array<SceneField, kSceneFieldCount> kSceneFields = [] {
    std::array<SceneField, kSceneFieldCount> fields{};
    for (int i = 0; i < kSceneFieldCount; ++i) fields[static_cast<size_t>(i)] = *FieldAt(i);
    return fields;
}();

// One value for each of the fourteen fields, reached by the field (or by its place, for code that
// copies all of them in order).
template <typename T>
struct PerField : std::array<T, kSceneFieldCount> {
    using std::array<T, kSceneFieldCount>::operator[];
    constexpr T& operator[](SceneField field) {
        return (*this)[static_cast<size_t>(FieldIndex(field))];
    }
    constexpr const T& operator[](SceneField field) const {
        return (*this)[static_cast<size_t>(FieldIndex(field))];
    }
};

// A column's name and the type a new table declares for it (latitude and longitude have none,
// so that whatever number or text is stored keeps its class).
struct TableColumn {
    const char* name;
    const char* declaredType;
};

inline constexpr PerField<TableColumn> kFieldColumns{{{
    {"id", "integer primary key"},
    {"scene", "text"},
    {"priority", "text"},
    {"date", "text"},
    {"time", "text"},
    {"title", "text"},
    {"location", "text"},
    {"latitude", ""},
    {"longitude", ""},
    {"persons", "text"},
    {"description", "text"},
    {"file", "text"},
    {"position", "text"},
    {"duration", "text"},
}}};

// The name of a field's column ("id", "scene", ...).
constexpr const char* FieldColumnName(SceneField field) { return kFieldColumns[field].name; }

// The scene's clip, an Ogg file as a blob.
inline constexpr TableColumn kClipColumn{"video", "blob"};

// The fourteen field names in SceneField order, joined by `separator`.
std::string FieldColumnList(const char* separator = ",");

// The statement that makes a new table `scenes`: the fields, then the clip.
std::string CreateScenesTableSql();

}  // namespace orvanta
