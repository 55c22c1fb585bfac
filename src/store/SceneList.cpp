#include "store/SceneList.h"

#include <QByteArray>
#include <QHash>
#include <unordered_map>

namespace orvanta {

bool IsAscii(std::string_view bytes) {
    for (char b : bytes)
        if (static_cast<unsigned char>(b) >= 0x80) return false;
    return true;
}

void SceneRows::Reserve(size_t rows) {
    for (Column& column : columns_) column.ends.reserve(rows);
    rowids_.reserve(rows);
}

void SceneRows::ReserveLike(const SceneRows& other) {
    Reserve(other.size());
    for (size_t c = 0; c < columns_.size(); ++c)
        columns_[c].bytes.reserve(other.columns_[c].bytes.size());
}

void SceneRows::Append(const Cells& cells, std::optional<std::int64_t> rowid) {
    for (size_t c = 0; c < cells.size(); ++c) {
        Column& column = columns_[c];
        column.bytes.append(cells[c]);
        column.ends.push_back(column.bytes.size());
    }
    rowids_.push_back(rowid);
}

std::string_view SceneRows::Bytes(SceneField field, size_t index) const {
    const Column& c = columns_[field];
    const std::uint64_t begin = index == 0 ? 0 : c.ends[index - 1];
    return std::string_view(c.bytes).substr(begin, c.ends[index] - begin);
}

SceneList SceneList::FromTexts(const std::vector<Texts>& rows,
                               const std::vector<std::optional<std::int64_t>>& rowids) {
    SceneRows placed;
    placed.Reserve(rows.size());
    PerField<QByteArray> utf8;
    SceneRows::Cells cells;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < cells.size(); ++c) {
            utf8[c] = rows[r][c].toUtf8();
            cells[c] = std::string_view(utf8[c].constData(), static_cast<size_t>(utf8[c].size()));
        }
        placed.Append(cells, rowids.size() == rows.size() ? rowids[r] : std::nullopt);
    }
    return SceneList(std::move(placed));
}

std::string_view SceneList::Bytes(SceneField field, size_t index) const {
    if (index >= rows_.size()) return {};
    return rows_.Bytes(field, index);
}

QString SceneList::Text(SceneField field, size_t index) const {
    const std::string_view bytes = Bytes(field, index);
    if (bytes.empty()) return QString();
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::optional<std::int64_t> SceneList::Rowid(size_t index) const {
    if (index >= rows_.size()) return std::nullopt;
    return rows_.Rowid(index);
}

SceneKey SceneList::Key(size_t index) const {
    return SceneKey{Rowid(index), Text(SceneField::Id, index)};
}

std::optional<size_t> SceneList::Find(const SceneKey& key) const {
    if (!key.rowid) return FindText(SceneField::Id, key.id);
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_.Rowid(i) == key.rowid) return i;
    return std::nullopt;
}

std::vector<std::optional<size_t>> SceneList::FindAll(const std::vector<SceneKey>& keys) const {
    std::vector<std::optional<size_t>> found;
    found.reserve(keys.size());
    if (keys.size() <= 4) {
        for (const SceneKey& key : keys) found.push_back(Find(key));
        return found;
    }
    std::unordered_map<std::int64_t, size_t> byRowid;
    QHash<QString, size_t> byId;  // the first row of each id
    byRowid.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (const auto rowid = rows_.Rowid(i)) byRowid.emplace(*rowid, i);
        const QString id = Text(SceneField::Id, i);
        if (!byId.contains(id)) byId.insert(id, i);
    }
    for (const SceneKey& key : keys) {
        if (key.rowid) {
            const auto at = byRowid.find(*key.rowid);
            found.push_back(at == byRowid.end() ? std::nullopt : std::optional<size_t>(at->second));
        } else {
            const auto at = byId.constFind(key.id);
            found.push_back(at == byId.cend() ? std::nullopt : std::optional<size_t>(*at));
        }
    }
    return found;
}

std::optional<size_t> SceneList::FindText(SceneField field, const QString& text) const {
    const QByteArray utf8 = text.toUtf8();
    const std::string_view wanted(utf8.constData(), static_cast<size_t>(utf8.size()));
    for (size_t i = 0; i < rows_.size(); ++i) {
        const std::string_view bytes = rows_.Bytes(field, i);
        if (bytes == wanted) return i;
        // Bytes that are not UTF-8 read as replacement characters: the texts decide.
        if (!IsAscii(bytes) && Text(field, i) == text) return i;
    }
    return std::nullopt;
}

}  // namespace orvanta
