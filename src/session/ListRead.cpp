#include "session/ListRead.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace orvanta {

namespace {

void PlaceRow(GridRows& rows, const SceneDatabase::FieldBytes& fields,
              std::optional<std::int64_t> rowid) {
    GridRows::Cells cells;
    char number[24];
    const auto end = std::to_chars(number, number + sizeof number, rows.size() + 1).ptr;
    cells[SceneColumn::N] = std::string_view(number, static_cast<size_t>(end - number));
    for (size_t f = 0; f < fields.size(); ++f) cells[f + 1] = fields[f];
    // Coordinates are listed with a point, whatever separator the database holds.
    std::array<std::string, 2> points;
    for (size_t i = 0; i < points.size(); ++i) {
        std::string_view& cell = cells[i == 0 ? SceneColumn::Latitude : SceneColumn::Longitude];
        if (cell.find(',') == std::string_view::npos) continue;
        points[i].assign(cell);
        std::replace(points[i].begin(), points[i].end(), ',', '.');
        cell = points[i];
    }
    rows.Append(cells, rowid);
}

}  // namespace

GridRows ReadGridRows(SceneDatabase& database, SortKey order, const GridRows& sizeHint) {
    GridRows rows;
    rows.ReserveLike(sizeHint);
    database.ReadSceneListBytes(
        order, [&rows](const SceneDatabase::FieldBytes& fields, std::optional<std::int64_t> rowid) {
            PlaceRow(rows, fields, rowid);
        });
    return rows;
}

}  // namespace orvanta
