#include "store/SceneGrid.h"

#include <algorithm>
#include <utility>

namespace orvanta {

const std::array<QString, SceneGrid::kColumns>& SceneGrid::Titles() {
    static const std::array<QString, kColumns> titles = {
        "N",       "Id",          "Scene",    "Priority", "Date",
        "Time",    "Title",       "Location", "Latitude", "Longitude",
        "Persons", "Description", "File",     "Position", "Duration"};
    return titles;
}

const std::array<int, SceneGrid::kColumns>& SceneGrid::Widths() {
    static const std::array<int, kColumns> widths = {30, 30, 100, 50,  70,  70, 120, 120,
                                                     80, 80, 120, 500, 200, 60, 60};
    return widths;
}

SceneGrid::SceneGrid() : rows_(kStartingRows - 1) {}

const QString& SceneGrid::Cell(int column, int row) const {
    static const QString empty;
    if (row < 0 || row >= RowCount() || column < 0 || column >= kColumns) return empty;
    if (row == 0) return Titles()[static_cast<size_t>(column)];
    return rows_[static_cast<size_t>(row - 1)][static_cast<size_t>(column)];
}

void SceneGrid::SetDataRows(std::vector<Row> rows) {
    rows_ = std::move(rows);
    current_ = 1;  // with no data rows there is no scene at row 1, and every cell reads empty
}

std::vector<SceneGrid::Row> SceneGrid::TakeDataRows() {
    current_ = 1;
    return std::exchange(rows_, {});
}

bool SceneGrid::SetCurrentRow(int row) {
    row = std::clamp(row, 1, std::max(1, RowCount() - 1));
    if (row == current_) return false;
    current_ = row;
    return true;
}

}  // namespace orvanta
