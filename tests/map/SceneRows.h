#pragma once
// Small scenes list grids for the map tests.
#include <ostream>
#include <vector>

#include "store/SceneGrid.h"

// Readable QStrings in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace orvanta::test {

struct Scene {
    QString title;
    QString latitude;
    QString longitude;
    QString location = QStringLiteral("Place");
    QString scene = QStringLiteral("Outdoor");
    QString date = QStringLiteral("2023-05-01");
    QString time = QStringLiteral("12:30");
    QString persons = QStringLiteral("Ann, Bob");
};

inline SceneGrid::Row RowOf(const Scene& s, int n) {
    SceneGrid::Row row;
    row[SceneColumn::N] = QString::number(n);
    row[SceneColumn::Id] = QString::number(100 + n);
    row[SceneColumn::Scene] = s.scene;
    row[SceneColumn::Date] = s.date;
    row[SceneColumn::Time] = s.time;
    row[SceneColumn::Title] = s.title;
    row[SceneColumn::Location] = s.location;
    row[SceneColumn::Latitude] = s.latitude;
    row[SceneColumn::Longitude] = s.longitude;
    row[SceneColumn::Persons] = s.persons;
    return row;
}

// Fills the grid with the scenes and makes `current` (1-based) the current row.
inline void Fill(SceneGrid& grid, const std::vector<Scene>& scenes, int current = 1) {
    std::vector<SceneGrid::Row> rows;
    for (size_t i = 0; i < scenes.size(); ++i)
        rows.push_back(RowOf(scenes[i], static_cast<int>(i) + 1));
    grid.SetDataRows(std::move(rows));
    grid.SetCurrentRow(current);
}

}  // namespace orvanta::test
