#include "store/ColumnOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace orvanta {

std::optional<SortKey> ColumnSortKey(int column) {
    switch (column) {
        case SceneColumn::Id:
            return SortKey::Id;
        case SceneColumn::Scene:
            return SortKey::Scene;
        case SceneColumn::Priority:
            return SortKey::Priority;
        case SceneColumn::Date:
            return SortKey::DateTime;
        case SceneColumn::Time:
            return SortKey::Time;
        case SceneColumn::Location:
            return SortKey::Location;
        case SceneColumn::Persons:
            return SortKey::Persons;
        case SceneColumn::File:
            return SortKey::FilePosition;
        case SceneColumn::Duration:
            return SortKey::Duration;
        default:
            return std::nullopt;
    }
}

int SortKeyColumn(SortKey key) {
    for (int column = 0; column < SceneGrid::kColumns; ++column) {
        if (ColumnSortKey(column) == key) return column;
    }
    return SceneColumn::Id;
}

void SortRowsByColumn(SceneGrid& grid, int column) {
    std::vector<SceneGrid::Row> rows = grid.TakeDataRows();
    const size_t c = static_cast<size_t>(column);
    const bool numeric = column == SceneColumn::N || column == SceneColumn::Latitude ||
                         column == SceneColumn::Longitude || column == SceneColumn::Position;
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t{0});
    if (numeric) {
        // Parsed once: 100 000 rows would otherwise be parsed some 3 million times.
        std::vector<double> keys(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            bool ok = false;
            const double value = rows[i][c].trimmed().toDouble(&ok);
            keys[i] = ok && std::isfinite(value) ? value : std::numeric_limits<double>::infinity();
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    } else {
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return QString::compare(rows[a][c], rows[b][c], Qt::CaseInsensitive) < 0;
        });
    }
    std::vector<SceneGrid::Row> sorted;
    sorted.reserve(rows.size());
    for (size_t i : order) sorted.push_back(std::move(rows[i]));
    grid.SetDataRows(std::move(sorted));
}

}  // namespace orvanta
