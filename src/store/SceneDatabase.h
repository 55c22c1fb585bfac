#pragma once
// The scene database: one SQLite file with the table `scenes`. Plain C++ on the SQLite C API.
// Every value goes in as a bound parameter; the sort key comes only from a fixed list.
// Failures are thrown carrying SQLite's own message; the windows choose what the user sees.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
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
// A clip file could not be made or written (the system's reason); the database itself is fine.
struct ClipFileError : DatabaseReadError {
    using DatabaseReadError::DatabaseReadError;
};
// Save or Delete cannot tell which row is meant: the table has no row ids and several rows share
// the id. Nothing was changed.
struct AmbiguousSceneError : std::runtime_error {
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

// Indexes into SceneFields, named after their columns.
namespace SceneField {
enum : int {
    Id = 0,
    Scene,
    Priority,
    Date,
    Time,
    Title,
    Location,
    Latitude,
    Longitude,
    Persons,
    Description,
    File,
    Position,
    Duration,
    Count
};
}

// A field exactly as SQLite stores it: its storage class and its value, texts and blobs as their
// bytes (which need not be valid UTF-8).
struct StoredValue {
    enum class Type { Null, Integer, Real, Text, Blob };
    Type type = Type::Null;
    std::int64_t integer = 0;
    double real = 0;
    QByteArray bytes;
    bool operator==(const StoredValue&) const = default;
};

// The one row a scene is: its rowid, read with the list, where the table has row ids; otherwise
// its id as the list shows it.
struct SceneKey {
    std::optional<std::int64_t> rowid;
    QString id;
};

// A field the user changed, as the editor shows it now.
struct FieldEdit {
    int field = 0;  // a SceneField, never Id
    QString text;
};

// One field as a write found it and left it; the storage classes of both make it reversible.
struct FieldChange {
    int field = 0;
    StoredValue before;
    StoredValue after;
};

struct SaveResult {
    bool found = false;                // false: no row is the key; nothing was written
    std::vector<FieldChange> changes;  // what was written, in the order of the edits
};

// One connection to the file, used by one thread at a time (it has no mutex of its own).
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
    // The same, handing each row over as it is read with its rowid (none in a table without row
    // ids), so that a failure part way (thrown as DatabaseReadError) leaves the caller with the
    // rows before it.
    void ReadSceneList(
        SortKey key,
        const std::function<void(SceneFields&& row, std::optional<std::int64_t> rowid)>& onRow);

    // The fields of a row as UTF-8 bytes, texts as FieldText gives them; valid during the call
    // that hands them over only.
    using FieldBytes = std::array<std::string_view, SceneField::Count>;
    // The same rows as ReadSceneList without making a QString of any field: the list keeps the
    // bytes and makes the texts of the rows it shows.
    void ReadSceneListBytes(
        SortKey key,
        const std::function<void(const FieldBytes& row, std::optional<std::int64_t> rowid)>& onRow);

    // Streams the clip of the row with this id into `target` (written under a temporary name in the
    // target's folder and renamed over it). A NULL clip gives an empty file. Returns false when no
    // row has the id. The target is removed first, so that a failure or a missing row never leaves
    // another scene's clip there.
    bool ExtractClip(const QString& id, const QString& target);
    // The same for the one row `key` names (the row the list shows, where ids repeat).
    bool ExtractClip(const SceneKey& key, const QString& target);

    // Writes the edited fields of the one row `key` names, in one transaction; every other field
    // keeps its bytes and its storage class. Each text is stored in the class its field had where
    // the text reads back the same in it (a number stays a number), else as text. A failure rolls
    // back before it is thrown; AmbiguousSceneError when the key names several rows.
    SaveResult SaveScene(const SceneKey& key, const std::vector<FieldEdit>& edits);
    // Writes the values as they are, storage class included (an undo writes the `before` values
    // of a save back). Returns the number of rows changed: 0 when no row is the key.
    int WriteStoredValues(const SceneKey& key,
                          const std::vector<std::pair<int, StoredValue>>& values);
    // Deletes the one row `key` names; returns the number deleted (0: not found).
    int DeleteScene(const SceneKey& key);

    // The column name of a SceneField ("id", "scene", ...).
    static QString FieldColumn(int field);
    // The value a text typed over `before` is stored as (see SaveScene).
    static StoredValue ValueForText(const StoredValue& before, const QString& text);

    // Every row's clip, in the order the database returns them. `targetFor(id)` gives the file to
    // write the row's clip to, or an empty text to skip the row. `progress(done, total)` is called
    // after each row and returns false to stop early. Returns the number of clips written.
    int ReadAllClips(const std::function<QString(const QString& id)>& targetFor,
                     const std::function<bool(int done, int total)>& progress = {});
    // The same with each row's key (its rowid where the table has them). A clip file that cannot
    // be made or written is handed to `clipFailed` with the system's reason, and the others are
    // still written.
    int ReadAllClips(
        const std::function<QString(const SceneKey& key)>& targetFor,
        const std::function<bool(int done, int total)>& progress,
        const std::function<void(const SceneKey& key, const std::string& reason)>& clipFailed);

  private:
    SceneDatabase(sqlite3* db, QString path);
    sqlite3* db_;
    QString path_;
};

}  // namespace orvanta
