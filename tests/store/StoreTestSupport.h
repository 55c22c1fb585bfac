#pragma once
// Helpers for the store tests: a raw SQLite connection beside the one under test, and file bytes.
#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "store/SceneDatabase.h"
#include "store/SceneTexts.h"

namespace orvanta::test {

// The key of a row found by its id alone, as in a table without row ids.
inline SceneKey ById(const QString& id) { return SceneKey{std::nullopt, id}; }
// The key of a row found by its rowid, as the list gives it where the table has row ids.
inline SceneKey ByRowid(std::int64_t rowid) { return SceneKey{rowid, {}}; }

// A second connection to the same file, used to build fixtures and to check what was stored.
class RawDb {
  public:
    explicit RawDb(const QString& path, bool create = true);
    ~RawDb();
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void Exec(const std::string& sql);         // fails the test with SQLite's message
    int TryExec(const std::string& sql);       // returns SQLite's code
    std::string Text(const std::string& sql);  // first column of the first row ("" for NULL/no row)
    QByteArray Blob(const std::string& sql, const QString& param = {});
    sqlite3* get() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
};

// The `scenes` table as the sample databases declare it.
extern const char* const kScenesSchema;

QByteArray ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes);
// Names in a folder (no "." and "..").
std::vector<std::string> FolderEntries(const QString& dir);

}  // namespace orvanta::test
