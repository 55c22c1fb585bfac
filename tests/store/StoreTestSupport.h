#pragma once
// Helpers for the store tests: keys of rows, and file bytes. The raw connection and the table
// come from the shared scene-database fixture.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "SceneDatabaseFixture.h"
#include "store/SceneDatabase.h"
#include "store/SceneTexts.h"

namespace orvanta::test {

// The key of a row found by its id alone, as in a table without row ids.
inline SceneKey ById(const QString& id) { return SceneKey{std::nullopt, id}; }
// The key of a row found by its rowid, as the list gives it where the table has row ids.
inline SceneKey ByRowid(std::int64_t rowid) { return SceneKey{rowid, {}}; }

QByteArray ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes);
// Names in a folder (no "." and "..").
std::vector<std::string> FolderEntries(const QString& dir);

}  // namespace orvanta::test
