#pragma once
// The scenes list grid as the rest of the program reads it: the working copy of the scene fields.
// Row 0 holds the column titles, data rows are 1..RowCount()-1; column 0 is the row number N and
// columns 1..14 are the fourteen fields. Its current row is the active scene.
// Plain data: the scenes list window shows it through a table model and owns the event rules.
#include <QString>
#include <array>
#include <vector>

namespace orvanta {

namespace SceneColumn {
enum : int {
    N = 0,
    Id = 1,
    Scene = 2,
    Priority = 3,
    Date = 4,
    Time = 5,
    Title = 6,
    Location = 7,
    Latitude = 8,
    Longitude = 9,
    Persons = 10,
    Description = 11,
    File = 12,
    Position = 13,
    Duration = 14,
};
}

class SceneGrid {
  public:
    static constexpr int kColumns = 15;
    static constexpr int kStartingRows = 5;  // the title row and four empty rows
    using Row = std::array<QString, kColumns>;

    SceneGrid();

    // Rows including the title row (a database of n scenes gives n + 1).
    int RowCount() const { return static_cast<int>(rows_.size()) + 1; }
    // The text of a cell; empty outside the grid.
    const QString& Cell(int column, int row) const;
    // The current row (1 while no other row was chosen).
    int CurrentRow() const { return current_; }
    bool HasDataRows() const { return RowCount() > 1; }

    // Replaces the data rows (the title row stays); the current row becomes 1. An empty list leaves
    // the title row alone: a database without scenes shows no rows.
    void SetDataRows(std::vector<Row> rows);
    // Hands the data rows over (to be reordered and set again); the grid keeps no data rows.
    std::vector<Row> TakeDataRows();
    // Sets the current row, clamped to the data rows; returns true when it changed.
    bool SetCurrentRow(int row);
    // Titles of the columns, as row 0 holds them.
    static const std::array<QString, kColumns>& Titles();
    // Widths of the columns in pixels.
    static const std::array<int, kColumns>& Widths();

  private:
    std::vector<Row> rows_;  // the data rows; row r of the grid is rows_[r - 1]
    int current_ = 1;
};

}  // namespace orvanta
