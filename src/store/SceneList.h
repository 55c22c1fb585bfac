#pragma once
// The scenes list as the session read it last: every row's fourteen fields and its rowid, in the
// order read. Published by the session as an immutable snapshot (SceneListSnapshot) that windows,
// the map and the report share without copying; a re-read makes a new one. How the list is shown
// (its titles, widths, row numbers, its own order and selection) is the list window's.
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/ColumnList.h"
#include "store/SceneDatabase.h"

namespace orvanta {

// Whether the bytes are all ASCII (their UTF-8 text is then one character per byte).
bool IsAscii(std::string_view bytes);

// The rows as read: each field's texts as UTF-8 in one block, with the end of every cell, and
// each row's rowid beside. A list of 100 000 scenes is then a few large blocks, not a million and a
// half strings to allocate, fill and free; a cell's QString is made when it is asked for, for the
// few rows a window shows.
class SceneRows {
  public:
    using Cells = PerField<std::string_view>;

    size_t size() const { return rowids_.size(); }
    void Reserve(size_t rows);
    // Room for rows the size of `other`'s: a re-read is about the size of the list it replaces, and
    // blocks grown by doubling would be copied and faulted in several times over.
    void ReserveLike(const SceneRows& other);
    // Appends a row; its rowid in the database where it has one.
    void Append(const Cells& cells, std::optional<std::int64_t> rowid = std::nullopt);
    std::string_view Bytes(SceneField field, size_t index) const;
    std::optional<std::int64_t> Rowid(size_t index) const { return rowids_[index]; }

  private:
    struct Column {
        std::string bytes;
        std::vector<std::uint64_t> ends;  // ends[i] is where cell i ends in bytes
    };
    PerField<Column> columns_;
    std::vector<std::optional<std::int64_t>> rowids_;
};

class SceneList {
  public:
    // A row made by hand (tests, benchmarks), by SceneField.
    using Texts = PerField<QString>;

    SceneList() = default;
    explicit SceneList(SceneRows rows) : rows_(std::move(rows)) {}
    // From rows made by hand; `rowids` gives each row's rowid where known (empty: none).
    static SceneList FromTexts(const std::vector<Texts>& rows,
                               const std::vector<std::optional<std::int64_t>>& rowids = {});

    size_t Size() const { return rows_.size(); }
    bool Empty() const { return rows_.size() == 0; }
    // A field's bytes as UTF-8, without making a QString; empty outside the list.
    std::string_view Bytes(SceneField field, size_t index) const;
    // A field's text; empty outside the list.
    QString Text(SceneField field, size_t index) const;
    // The rowid a row was read with, which Save and Delete act on (ids may repeat).
    std::optional<std::int64_t> Rowid(size_t index) const;
    // The key of a row: its rowid and its id.
    SceneKey Key(size_t index) const;
    // The row of the scene `key` names: by rowid where it has one, else the first row of its id.
    std::optional<size_t> Find(const SceneKey& key) const;
    // The rows of several keys at once (as Find), in one pass over the list when they are many:
    // a selection of thousands of rows is found again after every re-read.
    std::vector<std::optional<size_t>> FindAll(const std::vector<SceneKey>& keys) const;
    // The first row whose `field` is `text`.
    std::optional<size_t> FindText(SceneField field, const QString& text) const;

  private:
    SceneRows rows_;
};

using SceneListSnapshot = std::shared_ptr<const SceneList>;

// A snapshot's rows in a chosen order (the list window's): row i is the list's row order[i], or
// row i itself without an order.
struct OrderedScenes {
    SceneListSnapshot list;
    std::vector<size_t> order;

    size_t Size() const { return order.empty() && list ? list->Size() : order.size(); }
    size_t At(size_t i) const { return order.empty() ? i : order[i]; }
};

}  // namespace orvanta
