#pragma once
// The scenes list as the program reads it (ReadSceneListBytes), each field made a text, for tests
// that compare whole rows. The program keeps the bytes and makes texts of the rows it shows only.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "store/SceneDatabase.h"

namespace orvanta {

// The fourteen texts of a row in SceneField order.
using SceneFields = PerField<QString>;

namespace test {

inline SceneFields FieldTexts(const SceneDatabase::FieldBytes& bytes) {
    SceneFields fields;
    for (size_t i = 0; i < bytes.size(); ++i)
        fields[i] = QString::fromUtf8(bytes[i].data(), static_cast<qsizetype>(bytes[i].size()));
    return fields;
}

// Every row in the key's order; `rowids`, when given, gets each row's rowid beside it.
inline std::vector<SceneFields> SceneTexts(
    SceneDatabase& db, SortKey key, std::vector<std::optional<std::int64_t>>* rowids = nullptr) {
    std::vector<SceneFields> rows;
    db.ReadSceneListBytes(
        key, [&](const SceneDatabase::FieldBytes& row, std::optional<std::int64_t> rowid) {
            rows.push_back(FieldTexts(row));
            if (rowids) rowids->push_back(rowid);
        });
    return rows;
}

}  // namespace test
}  // namespace orvanta
