#include "session/ListRead.h"

#include <algorithm>
#include <string>

namespace orvanta {

namespace {

void PlaceRow(SceneRows& rows, const SceneDatabase::FieldBytes& fields,
              std::optional<std::int64_t> rowid) {
    SceneRows::Cells cells = fields;
    // Coordinates are listed with a point, whatever separator the database holds.
    std::array<std::string, 2> points;
    for (size_t i = 0; i < points.size(); ++i) {
        std::string_view& cell = cells[i == 0 ? SceneField::Latitude : SceneField::Longitude];
        if (cell.find(',') == std::string_view::npos) continue;
        points[i].assign(cell);
        std::replace(points[i].begin(), points[i].end(), ',', '.');
        cell = points[i];
    }
    rows.Append(cells, rowid);
}

}  // namespace

SceneRows ReadSceneRows(SceneDatabase& database, SortKey order, const SceneRows& sizeHint) {
    SceneRows rows;
    rows.ReserveLike(sizeHint);
    database.ReadSceneListBytes(
        order, [&rows](const SceneDatabase::FieldBytes& fields, std::optional<std::int64_t> rowid) {
            PlaceRow(rows, fields, rowid);
        });
    return rows;
}

}  // namespace orvanta
