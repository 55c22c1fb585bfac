#pragma once
// The scene database: one SQLite file with the table `scenes`. Plain C++ on the SQLite C API.
// Every value goes in as a bound parameter; the sort key comes only from a fixed list.
// Failures are thrown carrying SQLite's own message; the windows choose what the user sees.
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

struct sqlite3;

namespace orvanta {

// The file could not be opened as a database (missing, unreadable, locked, not SQLite).
struct DatabaseOpenError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// A statement could not be prepared or run (no table `scenes`, a missing column, read-only, ...).
struct DatabaseStatementError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Reading rows or a clip failed part way (a damaged page, a clip file that cannot be written).
struct DatabaseReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class SortKey {
    Id,
    Scene,
    Priority,
    DateTime,
    Time,
    Location,
    Persons,
    FilePosition,
    Duration
};

// The ORDER BY text of a sort key ("id", "date,time", ...).
const char* SortKeyText(SortKey key);

// The fourteen text fields of a row: id, scene, priority, date, time, title, location, latitude,
// longitude, persons, description, file, position, duration.
using SceneFields = std::array<QString, 14>;

// The thirteen fields that Save writes, by column name.
struct SceneEdit {
    QString scene, priority, date, time, title, location, latitude, longitude, persons, file,
        position, duration, description;
};

class SceneDatabase {
  public:
    // Opens an existing file; never creates one, never creates or alters a table.
    static std::unique_ptr<SceneDatabase> Open(const QString& path);
    ~SceneDatabase();
    SceneDatabase(const SceneDatabase&) = delete;
    SceneDatabase& operator=(const SceneDatabase&) = delete;

    const QString& Path() const { return path_; }

    // The fourteen texts of every row in the key's order. A NULL reads as "", a number stored as
    // floating point as its text with a point.
    std::vector<SceneFields> ReadSceneList(SortKey key);
    // The same, handing each row over as it is read, so that a failure part way (thrown as
    // DatabaseReadError) leaves the caller with the rows before it.
    void ReadSceneList(SortKey key, const std::function<void(SceneFields&& row)>& onRow);

    // Streams the clip of the row with this id into `target` (written under a temporary name in the
    // target's folder and renamed over it). A NULL clip gives an empty file. Returns false, writing
    // nothing, when no row has the id.
    bool ExtractClip(const QString& id, const QString& target);

    // Update or delete in one transaction; a failure rolls back before it is thrown.
    void SaveScene(const QString& id, const SceneEdit& values);
    void DeleteScene(const QString& id);

    // Every row's clip, in the order the database returns them. `targetFor(id)` gives the file to
    // write the row's clip to, or an empty text to skip the row. `progress(done, total)` is called
    // after each row and returns false to stop early. Returns the number of clips written.
    int ReadAllClips(const std::function<QString(const QString& id)>& targetFor,
                     const std::function<bool(int done, int total)>& progress = {});

  private:
    SceneDatabase(sqlite3* db, QString path);
    sqlite3* db_;
    QString path_;
};

}  // namespace orvanta
