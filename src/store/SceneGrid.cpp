#include "store/SceneGrid.h"

#include <QByteArray>
#include <QCoreApplication>
#include <algorithm>
#include <charconv>
#include <utility>

namespace orvanta {

bool IsAscii(std::string_view bytes) {
    for (char b : bytes)
        if (static_cast<unsigned char>(b) >= 0x80) return false;
    return true;
}

const std::array<QString, SceneGrid::kColumns>& SceneGrid::Titles() {
    // In English; the list's header shows them through the translation (context
    // orvanta::SceneGrid).
    static const std::array<QString, kColumns> titles = {
        QT_TRANSLATE_NOOP("orvanta::SceneGrid", "N"),
        QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Id"),
        QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Scene"),
        QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Priority"),
        QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Date"),
        QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Time"),
        QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Title"),
        QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Location"),
        QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Latitude"),
        QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Longitude"),
        QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Persons"),
        QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Description"),
        QT_TRANSLATE_NOOP("orvanta::SceneGrid", "File"),
        QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Position"),
        QT_TRANSLATE_NOOP("orvanta::SceneGrid", "Duration")};
    return titles;
}

const std::array<int, SceneGrid::kColumns>& SceneGrid::Widths() {
    static const std::array<int, kColumns> widths = {30, 30, 100, 50,  70,  70, 120, 120,
                                                     80, 80, 120, 500, 200, 60, 60};
    return widths;
}

void GridRows::Reserve(size_t rows) {
    for (Column& column : columns_) column.ends.reserve(rows);
    rowids_.reserve(rows);
}

void GridRows::ReserveLike(const GridRows& other) {
    Reserve(other.size());
    for (size_t c = 0; c < columns_.size(); ++c)
        columns_[c].bytes.reserve(other.columns_[c].bytes.size());
}

void GridRows::Append(const Cells& cells, std::optional<std::int64_t> rowid) {
    for (size_t c = 0; c < cells.size(); ++c) {
        Column& column = columns_[c];
        column.bytes.append(cells[c]);
        column.ends.push_back(column.bytes.size());
    }
    rowids_.push_back(rowid);
}

std::string_view GridRows::Bytes(int column, size_t index) const {
    const Column& c = columns_[static_cast<size_t>(column)];
    const std::uint64_t begin = index == 0 ? 0 : c.ends[index - 1];
    return std::string_view(c.bytes).substr(begin, c.ends[index] - begin);
}

GridRows GridRows::Reordered(const std::vector<size_t>& order) const {
    GridRows out;
    out.ReserveLike(*this);
    Cells cells;
    char number[24];
    for (size_t i : order) {
        for (size_t c = 0; c < cells.size(); ++c) cells[c] = Bytes(static_cast<int>(c), i);
        // The row number is the shown position, not the one the row was read at.
        const auto end = std::to_chars(number, number + sizeof number, out.size() + 1).ptr;
        cells[0] = std::string_view(number, static_cast<size_t>(end - number));
        out.Append(cells, rowids_[i]);
    }
    return out;
}

SceneGrid::SceneGrid() {
    for (int r = 1; r < kStartingRows; ++r) rows_.Append({});
}

QString SceneGrid::Cell(int column, int row) const {
    if (row == 0 && column >= 0 && column < kColumns) return Titles()[static_cast<size_t>(column)];
    const std::string_view bytes = CellBytes(column, row);
    if (bytes.empty()) return QString();
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string_view SceneGrid::CellBytes(int column, int row) const {
    if (row < 1 || row >= RowCount() || column < 0 || column >= kColumns) return {};
    return rows_.Bytes(column, static_cast<size_t>(row - 1));
}

void SceneGrid::SetDataRows(GridRows rows) {
    rows_ = std::move(rows);
    current_ = 1;  // with no data rows there is no scene at row 1, and every cell reads empty
}

void SceneGrid::SetDataRows(const std::vector<Row>& rows,
                            const std::vector<std::optional<std::int64_t>>& rowids) {
    GridRows placed;
    placed.Reserve(rows.size());
    std::array<QByteArray, kColumns> utf8;
    GridRows::Cells cells;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < cells.size(); ++c) {
            utf8[c] = rows[r][c].toUtf8();
            cells[c] = std::string_view(utf8[c].constData(), static_cast<size_t>(utf8[c].size()));
        }
        placed.Append(cells, rowids.size() == rows.size() ? rowids[r] : std::nullopt);
    }
    SetDataRows(std::move(placed));
}

void SceneGrid::Reorder(const std::vector<size_t>& order) {
    rows_ = rows_.Reordered(order);
    current_ = 1;
}

std::optional<std::int64_t> SceneGrid::RowidOf(int row) const {
    if (row < 1 || row >= RowCount()) return std::nullopt;
    return rows_.Rowid(static_cast<size_t>(row - 1));
}

int SceneGrid::FindRow(int column, const QString& text) const {
    const QByteArray utf8 = text.toUtf8();
    const std::string_view wanted(utf8.constData(), static_cast<size_t>(utf8.size()));
    for (int r = 1; r < RowCount(); ++r) {
        const std::string_view bytes = CellBytes(column, r);
        if (bytes == wanted) return r;
        // Bytes that are not UTF-8 read as replacement characters: the texts decide.
        if (!IsAscii(bytes) && Cell(column, r) == text) return r;
    }
    return 0;
}

bool SceneGrid::SetCurrentRow(int row) {
    row = std::clamp(row, 1, std::max(1, RowCount() - 1));
    if (row == current_) return false;
    current_ = row;
    return true;
}

}  // namespace orvanta
