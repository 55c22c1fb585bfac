#pragma once
// The scene database: one SQLite file with the table `scenes`, read and written through the
// store's SQLite layer (SqliteConnection, SqliteStatement, SqliteTransaction, RowKey, SceneTable).
// Every value goes in as a bound parameter; the sort key comes only from a fixed list.
// Failures are thrown carrying SQLite's own message; the windows choose what the user sees.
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

#include "store/ColumnList.h"
#include "store/DatabaseErrors.h"
#include "store/RowKey.h"
#include "store/SqliteConnection.h"
#include "store/StoredValue.h"

namespace orvanta {

// ExtractClip stopped because its caller's keepGoing check said so; the target is removed.
// Not a failure of the file, so it is neither of the errors above.
struct ClipExtractionAbandoned : std::runtime_error {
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

// The columns of a sort key ("id", "date,time", ...). The list is read in their order with each
// value compared as a number where it reads as one, whatever its storage class, texts naturally.
const char* SortKeyText(SortKey key);

// The one row a scene is: its rowid, read with the list, where the table has row ids; otherwise
// its id as the list shows it (see RowKey for the rule that finds it).
struct SceneKey {
    std::optional<std::int64_t> rowid;
    QString id;
    // The same key for the SQLite layer, its id as UTF-8.
    RowKey Row() const { return RowKey{rowid, id.toStdString()}; }
};

// A field the user changed, as the editor shows it now.
struct FieldEdit {
    SceneField field = SceneField::Scene;  // never Id
    QString text;
};

// One field as a write found it and left it; the storage classes of both make it reversible.
struct FieldChange {
    SceneField field = SceneField::Id;
    StoredValue before;
    StoredValue after;
};

// A field as the user was shown it when the edit began: the list's text of it, UTF-8 bytes.
struct ShownField {
    SceneField field = SceneField::Id;
    std::string bytes;
};

struct SaveResult {
    bool found = false;                // false: no row is the key; nothing was written
    std::vector<FieldChange> changes;  // what was written, in the order of the edits
    // Fields whose value is no longer what was shown (another writer changed them meanwhile);
    // when there are any nothing was written.
    std::vector<SceneField> changedSinceShown;
};

// RealTextBytes as a text.
QString RealText(double value);

// One connection to the file, used by one thread at a time (it has no mutex of its own).
class SceneDatabase {
  public:
    // Opens an existing file; never creates one, never creates or alters a table.
    static std::unique_ptr<SceneDatabase> Open(const QString& path);
    ~SceneDatabase();
    SceneDatabase(const SceneDatabase&) = delete;
    SceneDatabase& operator=(const SceneDatabase&) = delete;

    const QString& Path() const { return path_; }
    // SQLite could open the file for reading only (its mode, a read-only mount, an immutable
    // file): every write would fail, so none is offered.
    bool ReadOnly() const;
    // SQLite's count of the commits other connections made to the file (PRAGMA data_version):
    // when it differs from an earlier reading, another writer changed the file since.
    std::int64_t DataVersion();

    // The fields of a row as UTF-8 bytes: NULL as "", a number stored as floating point as its
    // text with a point (RealTextBytes), anything else SQLite's text. Valid during the call that
    // hands them over only.
    using FieldBytes = PerField<std::string_view>;
    // Every row in the key's order, handed over as it is read with its rowid (none in a table
    // without row ids), so that a failure part way (thrown as DatabaseReadError) leaves the caller
    // with the rows before it.
    void ReadSceneListBytes(
        SortKey key,
        const std::function<void(const FieldBytes& row, std::optional<std::int64_t> rowid)>& onRow);

    // Streams the clip of the one row `key` names into `target` (written under a temporary name
    // in the target's folder and renamed over it). A NULL clip gives an empty file. Returns false
    // when no row is the key; AmbiguousSceneError when its id is held by several rows. The target
    // is removed first, so that a failure or a missing row never leaves another scene's clip
    // there. `keepGoing`, when given, is called before each piece (1 MiB) is copied; once it
    // returns false the copy stops, nothing is left at the target and ClipExtractionAbandoned is
    // thrown, so that a newer request need not wait for a long clip it replaces.
    bool ExtractClip(const SceneKey& key, const QString& target,
                     const std::function<bool()>& keepGoing = {});

    // Writes the edited fields of the one row `key` names, in one transaction; every other field
    // keeps its bytes and its storage class. A text typed over a number, or into latitude,
    // longitude, position, duration or priority, is stored as a number where it reads as one
    // written plainly ("48,8584" as 48.8584; an edited REAL stays REAL), else as text; a blob
    // stays a blob. A failure rolls
    // back before it is thrown; AmbiguousSceneError when the key names several rows.
    // When `shown` is given, the row's fields are checked against it in the same transaction,
    // and nothing is written when any differs (SaveResult::changedSinceShown): a Save never
    // overwrites unseen what another writer saved since the row was shown.
    SaveResult SaveScene(const SceneKey& key, const std::vector<FieldEdit>& edits,
                         const std::vector<ShownField>& shown = {});
    // Writes the values as they are, storage class included (an undo writes the `before` values
    // of a save back). Returns the number of rows changed: 0 when no row is the key.
    int WriteStoredValues(const SceneKey& key,
                          const std::vector<std::pair<SceneField, StoredValue>>& values);
    // Deletes the one row `key` names; returns the number deleted (0: not found). The same delete
    // as the undo history's (DeleteRow), for a database without a history.
    int DeleteScene(const SceneKey& key);

    // The column name of a SceneField ("id", "scene", ...).
    static QString FieldColumn(SceneField field);
    // The value a text typed over `before` in `field` is stored as (see SaveScene); none for no
    // particular field.
    static StoredValue ValueForText(std::optional<SceneField> field, const StoredValue& before,
                                    const QString& text);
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
    SceneDatabase(SqliteConnection db, QString path);
    SqliteConnection db_;
    QString path_;
};

}  // namespace orvanta
