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
    const size_t rows = grid.HasDataRows() ? static_cast<size_t>(grid.RowCount() - 1) : 0;
    const bool numeric = column == SceneColumn::N || column == SceneColumn::Latitude ||
                         column == SceneColumn::Longitude || column == SceneColumn::Position;
    std::vector<size_t> order(rows);
    std::iota(order.begin(), order.end(), size_t{0});
    if (numeric) {
        // Parsed once: 100 000 rows would otherwise be parsed some 3 million times.
        std::vector<double> keys(rows);
        for (size_t i = 0; i < rows; ++i) {
            bool ok = false;
            const double value = grid.Cell(column, static_cast<int>(i) + 1).trimmed().toDouble(&ok);
            keys[i] = ok && std::isfinite(value) ? value : std::numeric_limits<double>::infinity();
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return keys[a] < keys[b]; });
    } else {
        // The cells as texts once, not twice per comparison.
        std::vector<QString> keys(rows);
        for (size_t i = 0; i < rows; ++i) keys[i] = grid.Cell(column, static_cast<int>(i) + 1);
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return QString::compare(keys[a], keys[b], Qt::CaseInsensitive) < 0;
        });
    }
    // The rowids travel with their rows: Save and Delete act on the row the list shows.
    grid.Reorder(order);
}

}  // namespace orvanta
