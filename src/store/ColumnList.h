#pragma once
// The columns of the table `scenes`, named in this one place: the fourteen fields in the order
// everything reads them, and the clip.
#include <array>
#include <string>

namespace orvanta {

// Indexes of the fourteen fields, named after their columns.
namespace SceneField {
enum : int {
    Id = 0,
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
    Count
};
}

// A column's name and the type a new table declares for it (latitude and longitude have none,
// so that whatever number or text is stored keeps its class).
struct TableColumn {
    const char* name;
    const char* declaredType;
};

inline constexpr std::array<TableColumn, SceneField::Count> kFieldColumns{{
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
}};

// The scene's clip, an Ogg file as a blob.
inline constexpr TableColumn kClipColumn{"video", "blob"};

// The fourteen field names in SceneField order, joined by `separator`.
std::string FieldColumnList(const char* separator = ",");

// The statement that makes a new table `scenes`: the fields, then the clip.
std::string CreateScenesTableSql();

}  // namespace orvanta
