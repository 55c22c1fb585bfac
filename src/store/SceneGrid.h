#pragma once
// The scenes list grid as the rest of the program reads it: the working copy of the scene fields.
// Row 0 holds the column titles, data rows are 1..RowCount()-1; column 0 is the row number N and
// columns 1..14 are the fourteen fields. Its current row is the active scene.
// Plain data: the scenes list window shows it through a table model and owns the event rules.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// Whether the bytes are all ASCII (their UTF-8 text is then one character per byte).
bool IsAscii(std::string_view bytes);

// Data rows as the grid holds them: each column's texts as UTF-8 in one block, with the end of
// every cell, and each row's rowid beside. A list of 100 000 scenes is then a few large blocks,
// not a million and a half strings to allocate, fill and free; a cell's QString is made when it
// is asked for, for the few rows a window shows.
class GridRows {
  public:
    static constexpr int kColumns = 15;
    using Cells = std::array<std::string_view, kColumns>;

    size_t size() const { return rowids_.size(); }
    void Reserve(size_t rows);
    // Room for rows the size of `other`'s: a re-read is about the size of the list it replaces, and
    // blocks grown by doubling would be copied and faulted in several times over.
    void ReserveLike(const GridRows& other);
    // Appends a row; its rowid in the database where it has one.
    void Append(const Cells& cells, std::optional<std::int64_t> rowid = std::nullopt);
    std::string_view Bytes(int column, size_t index) const;
    std::optional<std::int64_t> Rowid(size_t index) const { return rowids_[index]; }
    // The rows in the given order (indexes into these rows), column N numbered anew 1, 2, 3...
    GridRows Reordered(const std::vector<size_t>& order) const;

  private:
    struct Column {
        std::string bytes;
        std::vector<std::uint64_t> ends;  // ends[i] is where cell i ends in bytes
    };
    std::array<Column, kColumns> columns_;
    std::vector<std::optional<std::int64_t>> rowids_;
};

class SceneGrid {
  public:
    static constexpr int kColumns = GridRows::kColumns;
    static constexpr int kStartingRows = 5;  // the title row and four empty rows
    // A row made by hand, as SetDataRows takes it.
    using Row = std::array<QString, kColumns>;

    SceneGrid();

    // Rows including the title row (a database of n scenes gives n + 1).
    int RowCount() const { return static_cast<int>(rows_.size()) + 1; }
    // The data rows.
    const GridRows& DataRows() const { return rows_; }
    // The text of a cell; empty outside the grid.
    QString Cell(int column, int row) const;
    // The cell's text as UTF-8, without making a QString; empty outside the data rows.
    std::string_view CellBytes(int column, int row) const;
    // The current row (1 while no other row was chosen).
    int CurrentRow() const { return current_; }
    bool HasDataRows() const { return RowCount() > 1; }

    // Replaces the data rows (the title row stays); the current row becomes 1. An empty list leaves
    // the title row alone: a database without scenes shows no rows.
    void SetDataRows(GridRows rows);
    // The same from rows made by hand; `rowids` gives each row's rowid in the database, where it
    // has one (empty: none known).
    void SetDataRows(const std::vector<Row>& rows,
                     const std::vector<std::optional<std::int64_t>>& rowids = {});
    // The rowid of a data row as the list was read, which Save and Delete act on (ids may repeat).
    std::optional<std::int64_t> RowidOf(int row) const;
    // Puts the data rows in a new order: `order[i]` is the data row (0-based) that becomes row
    // i + 1. Rowids travel with their rows, N is numbered anew; the current row becomes 1.
    void Reorder(const std::vector<size_t>& order);
    // The first data row whose cell in `column` is `text`, or 0.
    int FindRow(int column, const QString& text) const;
    // Sets the current row, clamped to the data rows; returns true when it changed.
    bool SetCurrentRow(int row);
    // Titles of the columns, as row 0 holds them.
    static const std::array<QString, kColumns>& Titles();
    // Widths of the columns in pixels.
    static const std::array<int, kColumns>& Widths();

  private:
    GridRows rows_;  // the data rows; row r of the grid is rows_[r - 1]
    int current_ = 1;
};

}  // namespace orvanta
