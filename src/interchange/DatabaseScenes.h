#pragma once
// Scene records from a scene database, for the exports: the fields as the list shows them turned
// into the record's values, and every row of a file read in the table's order.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/SceneRecord.h"
#include "store/ColumnList.h"

namespace orvanta::interchange {

// A number as people and databases write it: "12.5", "-33,8688" (a decimal comma), "1e-5",
// with spaces around; nothing for any other text.
std::optional<double> NumberFromText(std::string_view text);

// The record of one row from its fields as the list shows them (SceneField order). Texts are
// kept as they are; position, duration, latitude and longitude read as numbers.
SceneRecord RecordFromFields(const PerField<std::string_view>& fields);

// Every row of the table `scenes` of the file, in rowid order, each with a clip call that reads
// its clip through a connection of its own. Throws the store's errors (DatabaseOpenError, ...)
// with SQLite's message.
std::vector<SceneRecord> ReadSceneRecords(const std::string& databasePath);

// Sets the source rate of each record whose source video is found (each source probed once),
// and the clip rate where it is unknown to the same: the scene maker encodes clips at the
// source's rate.
void FillFrameRates(std::vector<SceneRecord>& scenes);

}  // namespace orvanta::interchange
