#include "store/SceneDatabase.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string>

#include "store/ClipFile.h"
#include "store/ReadAheadVfs.h"
#include "store/SqliteStatement.h"

namespace orvanta {

namespace {

constexpr int kBusyTimeoutMs = 3000;
// Clips are copied in pieces of this size, so that memory does not grow with the clip.
constexpr int kClipChunk = 1 << 20;

// The fourteen fields in SceneField order.
constexpr const char* kFieldColumns =
    "id,scene,priority,date,time,title,location,latitude,longitude,persons,description,file,"
    "position,duration";
constexpr const char* kFieldNames[] = {
    "id",       "scene",     "priority", "date",        "time", "title",    "location",
    "latitude", "longitude", "persons",  "description", "file", "position", "duration"};
static_assert(std::size(kFieldNames) == SceneField::Count);

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

struct BlobCloser {
    void operator()(sqlite3_blob* blob) const { sqlite3_blob_close(blob); }
};

void WriteBytes(const void* data, int size, const QString& target) {
    ClipFile file(target);
    if (size > 0) file.Write(data, static_cast<size_t>(size));
    file.Commit();
}

// Copies the `video` blob of one row into the target through incremental blob I/O.
void StreamBlob(sqlite3* db, sqlite3_int64 rowid, const QString& target,
                std::vector<char>& buffer) {
    sqlite3_blob* raw = nullptr;
    const int rc = sqlite3_blob_open(db, "main", "scenes", "video", rowid, 0, &raw);
    std::unique_ptr<sqlite3_blob, BlobCloser> blob(raw);
    if (rc != SQLITE_OK) throw DatabaseReadError(SqliteMessage(db));
    const int size = sqlite3_blob_bytes(blob.get());
    // The caller's open statement holds the read lock for the whole copy, as the window needs.
    ReadAheadScope readAhead(db);
    ClipFile file(target);
    if (size > 0 && buffer.empty()) buffer.resize(kClipChunk);
    for (int offset = 0; offset < size;) {
        const int n = std::min(kClipChunk, size - offset);
        if (sqlite3_blob_read(blob.get(), buffer.data(), n, offset) != SQLITE_OK)
            throw DatabaseReadError(SqliteMessage(db));
        file.Write(buffer.data(), static_cast<size_t>(n));
        offset += n;
    }
    file.Commit();
}

// The clip of a row that incremental blob I/O cannot open (a number stored as `video`, or a
// `scenes` without row ids): read as one value.
void CopyClipValue(sqlite3* db, const char* sql, const std::function<void(SqliteStatement&)>& bind,
                   const QString& target) {
    SqliteStatement select(db, sql);
    bind(select);
    const int rc = select.Step();
    if (rc != SQLITE_ROW)
        throw DatabaseReadError(rc == SQLITE_DONE ? "The scene is gone" : SqliteMessage(db));
    WriteBytes(sqlite3_column_blob(select.get(), 0), sqlite3_column_bytes(select.get(), 0), target);
}

// Writes the clip of the current row of a statement whose columns `rowidColumn` and
// `rowidColumn + 1` are the row id and typeof(video).
void WriteRowClip(sqlite3* db, sqlite3_stmt* row, int rowidColumn, const QString& id,
                  const QString& target, std::vector<char>& buffer) {
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(row, rowidColumn + 1));
    const bool hasRowid = sqlite3_column_type(row, rowidColumn) != SQLITE_NULL;
    const sqlite3_int64 rowid = sqlite3_column_int64(row, rowidColumn);
    if (type && std::strcmp(type, "null") == 0) {
        WriteBytes(nullptr, 0, target);
    } else if (hasRowid && type &&
               (std::strcmp(type, "blob") == 0 || std::strcmp(type, "text") == 0)) {
        StreamBlob(db, rowid, target, buffer);
    } else if (hasRowid) {
        CopyClipValue(
            db, "select video from scenes where rowid = ?",
            [&](SqliteStatement& s) { s.BindInt64(1, rowid); }, target);
    } else {
        CopyClipValue(
            db, "select video from scenes where id = ?",
            [&](SqliteStatement& s) { s.BindText(1, id); }, target);
    }
}

// Prepares the first statement, or the second when the first cannot be prepared (a table
// WITHOUT ROWID has no rowid to stream by). Returns true when the first was taken.
bool PrepareEither(sqlite3* db, const char* streaming, const char* plain,
                   std::unique_ptr<SqliteStatement>& out) {
    try {
        out = std::make_unique<SqliteStatement>(db, streaming);
        return true;
    } catch (const DatabaseStatementError&) {
        out = std::make_unique<SqliteStatement>(db, plain);
        return false;
    }
}

// An upper bound of the row count that costs two index lookups, not a scan: rows have distinct
// row ids, so there are no more of them than the span of their ids. Growing a list of 100 000 rows
// by doubling costs as much as reading it; an unused reserve is address space only. 0 when unknown
// (a table without row ids) or implausible.
size_t RowCountBound(sqlite3* db) {
    constexpr sqlite3_int64 kLargest = 1 << 20;
    try {
        SqliteStatement span(
            db, "select (select max(rowid) from scenes) - (select min(rowid) from scenes) + 1");
        if (span.Step() != SQLITE_ROW || sqlite3_column_type(span.get(), 0) != SQLITE_INTEGER)
            return 0;
        const sqlite3_int64 bound = sqlite3_column_int64(span.get(), 0);
        return bound > 0 && bound <= kLargest ? static_cast<size_t>(bound) : 0;
    } catch (const DatabaseStatementError&) {
        return 0;
    }
}

// Steps through the list statement; `newRow()` gives the fields to fill, `rowDone(rowid)` hands
// them on. The rowid comes first where the table has one: it is what Save and Delete act on.
// The list statement in the key's order, with the rowid first where the table has one; true then.
bool PrepareList(sqlite3* db, SortKey key, std::unique_ptr<SqliteStatement>& select) {
    const std::string order = std::string(" from scenes order by ") + SortKeyText(key);
    return PrepareEither(db, (std::string("select rowid,") + kFieldColumns + order).c_str(),
                         (std::string("select ") + kFieldColumns + order).c_str(), select);
}

// A row's fields as texts, made from the bytes the list read hands over.
SceneFields FieldTexts(const SceneDatabase::FieldBytes& bytes) {
    SceneFields fields;
    for (size_t i = 0; i < bytes.size(); ++i)
        fields[i] = QString::fromUtf8(bytes[i].data(), static_cast<qsizetype>(bytes[i].size()));
    return fields;
}

// One write transaction: rolled back unless committed, so that a failure part way leaves the file
// as it was and no transaction open to swallow every later change of the run.
class WriteTransaction {
  public:
    explicit WriteTransaction(sqlite3* db) : db_(db) {
        // Immediate: the write lock is taken before anything is read for the change.
        if (sqlite3_exec(db_, "begin immediate", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DatabaseStatementError(SqliteMessage(db_));
    }
    ~WriteTransaction() {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
    }
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void Commit() {
        if (sqlite3_exec(db_, "commit", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DatabaseStatementError(SqliteMessage(db_));
    }

  private:
    sqlite3* db_;
};

// The condition that picks the key's row, with parameters ?1 to ?3. Without row ids, the rows
// whose id reads as the key's text, compared in the id's own storage class: a REAL 2.0 shows
// "2.0" and matches neither the text "2.0" nor the integer 2.
const char* KeyCondition(const SceneKey& key) {
    return key.rowid
               ? " where rowid = ?1"
               : " where (typeof(id) = 'integer' and id = ?2)"
                 " or (typeof(id) = 'real' and id = ?3)"
                 " or (typeof(id) in ('text', 'blob') and cast(id as blob) = cast(?1 as blob))"
                 " or (id is null and ?1 = '')";
}
constexpr int kFirstValueParameter = 4;

void BindKey(SqliteStatement& statement, const SceneKey& key) {
    if (key.rowid) {
        statement.BindInt64(1, *key.rowid);
        return;
    }
    statement.BindText(1, key.id);
    bool ok = false;
    const qlonglong integer = key.id.toLongLong(&ok);
    if (ok && QString::number(integer) == key.id) statement.BindInt64(2, integer);
    const double real = key.id.toDouble(&ok);
    if (ok && RealText(real) == key.id) sqlite3_bind_double(statement.get(), 3, real);
}

// Without row ids the id is all there is to find the row by; when it is shared, any change would
// hit rows the user never saw, so nothing is done.
void RefuseSharedId(sqlite3* db, const SceneKey& key) {
    if (key.rowid) return;
    SqliteStatement count(db,
                          (std::string("select count(*) from scenes") + KeyCondition(key)).c_str());
    BindKey(count, key);
    if (count.Step() != SQLITE_ROW) throw DatabaseStatementError(SqliteMessage(db));
    if (sqlite3_column_int64(count.get(), 0) > 1)
        throw AmbiguousSceneError("The scene's id " + key.id.toStdString() +
                                  " is held by several rows of a table without row ids");
}

StoredValue ColumnValue(sqlite3_stmt* row, int column) {
    StoredValue value;
    switch (sqlite3_column_type(row, column)) {
        case SQLITE_INTEGER:
            value.type = StoredValue::Type::Integer;
            value.integer = sqlite3_column_int64(row, column);
            break;
        case SQLITE_FLOAT:
            value.type = StoredValue::Type::Real;
            value.real = sqlite3_column_double(row, column);
            break;
        case SQLITE_TEXT:
            value.type = StoredValue::Type::Text;
            value.bytes =
                QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(row, column)),
                           sqlite3_column_bytes(row, column));
            break;
        case SQLITE_BLOB:
            value.type = StoredValue::Type::Blob;
            value.bytes = QByteArray(static_cast<const char*>(sqlite3_column_blob(row, column)),
                                     sqlite3_column_bytes(row, column));
            break;
        default:
            break;
    }
    return value;
}

void BindValue(SqliteStatement& statement, int index, const StoredValue& value) {
    sqlite3_stmt* s = statement.get();
    switch (value.type) {
        case StoredValue::Type::Null:
            sqlite3_bind_null(s, index);
            break;
        case StoredValue::Type::Integer:
            sqlite3_bind_int64(s, index, value.integer);
            break;
        case StoredValue::Type::Real:
            sqlite3_bind_double(s, index, value.real);
            break;
        case StoredValue::Type::Text:
            sqlite3_bind_text(s, index, value.bytes.constData(),
                              static_cast<int>(value.bytes.size()), SQLITE_TRANSIENT);
            break;
        case StoredValue::Type::Blob:
            // A zero-length blob stays a blob, not NULL: a null pointer would bind NULL.
            sqlite3_bind_blob(s, index, value.bytes.isEmpty() ? "" : value.bytes.constData(),
                              static_cast<int>(value.bytes.size()), SQLITE_TRANSIENT);
            break;
    }
}

// The stored fields of the key's row; nullopt when no row is the key.
std::optional<std::array<StoredValue, SceneField::Count>> ReadStoredRow(sqlite3* db,
                                                                        const SceneKey& key) {
    const std::string sql =
        std::string("select ") + kFieldColumns + " from scenes" + KeyCondition(key);
    SqliteStatement select(db, sql.c_str());
    BindKey(select, key);
    const int rc = select.Step();
    if (rc == SQLITE_DONE) return std::nullopt;
    if (rc != SQLITE_ROW) throw DatabaseStatementError(SqliteMessage(db));
    std::array<StoredValue, SceneField::Count> row;
    for (int field = 0; field < SceneField::Count; ++field)
        row[static_cast<size_t>(field)] = ColumnValue(select.get(), field);
    return row;
}

// One update of the given fields of the key's row, inside the caller's transaction.
int UpdateRow(sqlite3* db, const SceneKey& key,
              const std::vector<std::pair<int, StoredValue>>& values) {
    if (values.empty()) return 0;
    std::string sql = "update scenes set ";
    for (size_t i = 0; i < values.size(); ++i) {
        const int field = values[i].first;
        if (field < 0 || field >= SceneField::Count)
            throw std::invalid_argument("no such scene field");
        if (i > 0) sql += ", ";
        sql += std::string(kFieldNames[field]) + " = ?" +
               std::to_string(static_cast<int>(i) + kFirstValueParameter);
    }
    sql += KeyCondition(key);
    SqliteStatement update(db, sql.c_str());
    BindKey(update, key);
    for (size_t i = 0; i < values.size(); ++i)
        BindValue(update, static_cast<int>(i) + kFirstValueParameter, values[i].second);
    if (update.Step() != SQLITE_DONE) throw DatabaseStatementError(SqliteMessage(db));
    return sqlite3_changes(db);
}

}  // namespace

const char* SortKeyText(SortKey key) {
    switch (key) {
        case SortKey::Id:
            return "id";
        case SortKey::Scene:
            return "scene";
        case SortKey::Priority:
            return "priority";
        case SortKey::DateTime:
            return "date,time";
        case SortKey::Time:
            return "time";
        case SortKey::Location:
            return "location";
        case SortKey::Persons:
            return "persons";
        case SortKey::FilePosition:
            return "file,position";
        case SortKey::Duration:
            return "duration";
    }
    throw std::invalid_argument("unknown sort key");
}

std::unique_ptr<SceneDatabase> SceneDatabase::Open(const QString& path) {
    if (path.isEmpty()) throw DatabaseOpenError("No database file name");
    // An absolute name never starts with "file:", so it is never read as a URI with options.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    sqlite3* raw = nullptr;
    // Read-write without CREATE: a missing file is an error, never a new empty database.
    // No mutex: a SceneDatabase is used by one thread at a time, and locking the connection in
    // every sqlite3_column_* call cost a fifth of reading a long list.
    const int rc = sqlite3_open_v2(QFile::encodeName(absolute).constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, ReadAheadVfsName());
    std::unique_ptr<sqlite3, ConnectionCloser> db(raw);
    if (rc != SQLITE_OK) throw DatabaseOpenError(raw ? SqliteMessage(raw) : sqlite3_errstr(rc));
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    // SQLite reads the file lazily; reading the schema shows now whether it is a database at all.
    try {
        SqliteStatement schema(db.get(), "select count(*) from sqlite_master");
        if (schema.Step() != SQLITE_ROW) throw DatabaseOpenError(SqliteMessage(db.get()));
    } catch (const DatabaseStatementError& e) {
        throw DatabaseOpenError(e.what());
    }
    return std::unique_ptr<SceneDatabase>(new SceneDatabase(db.release(), absolute));
}

SceneDatabase::SceneDatabase(sqlite3* db, QString path) : db_(db), path_(std::move(path)) {}

SceneDatabase::~SceneDatabase() { sqlite3_close_v2(db_); }

void SceneDatabase::ReadSceneList(
    SortKey key,
    const std::function<void(SceneFields&& row, std::optional<std::int64_t> rowid)>& onRow) {
    ReadSceneListBytes(key, [&onRow](const FieldBytes& row, std::optional<std::int64_t> rowid) {
        onRow(FieldTexts(row), rowid);
    });
}

std::vector<SceneFields> SceneDatabase::ReadSceneList(SortKey key) {
    std::vector<SceneFields> rows;
    // The bound is asked once the list statement holds its read lock, so a locked database costs
    // one busy wait, not two.
    ReadSceneListBytes(key, [this, &rows](const FieldBytes& row, std::optional<std::int64_t>) {
        if (rows.empty()) rows.reserve(RowCountBound(db_));
        rows.push_back(FieldTexts(row));
    });
    return rows;
}

void SceneDatabase::ReadSceneListBytes(
    SortKey key,
    const std::function<void(const FieldBytes& row, std::optional<std::int64_t> rowid)>& onRow) {
    std::unique_ptr<SqliteStatement> select;
    const bool withRowid = PrepareList(db_, key, select);
    const int first = withRowid ? 1 : 0;
    sqlite3_stmt* s = select->get();
    int rc = select->Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw DatabaseStatementError(SqliteMessage(db_));
    FieldBytes row;
    std::array<std::string, SceneField::Count> reals;  // texts of floating-point values
    for (; rc == SQLITE_ROW; rc = select->Step()) {
        for (int field = 0; field < SceneField::Count; ++field) {
            const int column = first + field;
            std::string_view& bytes = row[static_cast<size_t>(field)];
            // The type before the text: asking for the text converts a number in place.
            switch (sqlite3_column_type(s, column)) {
                case SQLITE_NULL:
                    bytes = {};
                    break;
                case SQLITE_FLOAT: {
                    std::string& real = reals[static_cast<size_t>(field)];
                    real = RealTextBytes(sqlite3_column_double(s, column));
                    bytes = real;
                    break;
                }
                default: {
                    const auto* text =
                        reinterpret_cast<const char*>(sqlite3_column_text(s, column));
                    bytes = text ? std::string_view(
                                       text, static_cast<size_t>(sqlite3_column_bytes(s, column)))
                                 : std::string_view();
                }
            }
        }
        onRow(row,
              withRowid ? std::optional<std::int64_t>(sqlite3_column_int64(s, 0)) : std::nullopt);
    }
    if (rc != SQLITE_DONE) throw DatabaseReadError(SqliteMessage(db_));
}

bool SceneDatabase::ExtractClip(const QString& id, const QString& target) {
    return ExtractClip(SceneKey{std::nullopt, id}, target);
}

bool SceneDatabase::ExtractClip(const SceneKey& key, const QString& target) {
    // Whatever happens below, the previous scene's clip must not stay there to be played beside
    // this scene's fields.
    if (::unlink(QFile::encodeName(target).constData()) != 0 && errno != ENOENT)
        throw DatabaseReadError("Cannot remove " + target.toStdString() + ": " +
                                std::strerror(errno));
    const QString& id = key.id;
    std::unique_ptr<SqliteStatement> select;
    bool streaming = true;
    if (key.rowid) {
        select = std::make_unique<SqliteStatement>(
            db_, "select rowid, typeof(video) from scenes where rowid = ?");
        select->BindInt64(1, *key.rowid);
    } else {
        streaming = PrepareEither(db_, "select rowid, typeof(video) from scenes where id = ?",
                                  "select video from scenes where id = ?", select);
        select->BindText(1, id);
    }
    // The statement stays open while the blob is copied, so the copy reads one consistent state.
    const int rc = select->Step();
    if (rc == SQLITE_DONE) return false;
    if (rc != SQLITE_ROW) throw DatabaseStatementError(SqliteMessage(db_));
    if (streaming) {
        std::vector<char> buffer;
        WriteRowClip(db_, select->get(), 0, id, target, buffer);
    } else {
        WriteBytes(sqlite3_column_blob(select->get(), 0), sqlite3_column_bytes(select->get(), 0),
                   target);
    }
    return true;
}

QString SceneDatabase::FieldColumn(int field) {
    return QString::fromLatin1(kFieldNames[static_cast<size_t>(field)]);
}

StoredValue SceneDatabase::ValueForText(const StoredValue& before, const QString& text) {
    StoredValue after;
    switch (before.type) {
        case StoredValue::Type::Null:
            if (text.isEmpty()) return after;
            break;
        case StoredValue::Type::Integer: {
            bool ok = false;
            const qlonglong number = text.toLongLong(&ok);
            if (ok && QString::number(number) == text) {
                after.type = StoredValue::Type::Integer;
                after.integer = number;
                return after;
            }
            break;
        }
        case StoredValue::Type::Real: {
            bool ok = false;
            const double number = text.toDouble(&ok);
            if (ok && RealText(number) == text) {
                after.type = StoredValue::Type::Real;
                after.real = number;
                return after;
            }
            break;
        }
        case StoredValue::Type::Blob:
            // A blob reads as its bytes' text, so the typed text reads back the same as a blob.
            after.type = StoredValue::Type::Blob;
            after.bytes = text.toUtf8();
            return after;
        case StoredValue::Type::Text:
            break;
    }
    after.type = StoredValue::Type::Text;
    after.bytes = text.toUtf8();
    return after;
}

SaveResult SceneDatabase::SaveScene(const SceneKey& key, const std::vector<FieldEdit>& edits) {
    for (const FieldEdit& edit : edits)
        if (edit.field <= SceneField::Id || edit.field >= SceneField::Count)
            throw std::invalid_argument("the field cannot be saved");
    SaveResult result;
    WriteTransaction transaction(db_);
    RefuseSharedId(db_, key);
    const auto before = ReadStoredRow(db_, key);
    if (!before) return result;
    result.found = true;
    std::vector<std::pair<int, StoredValue>> values;
    for (const FieldEdit& edit : edits) {
        const StoredValue& old = (*before)[static_cast<size_t>(edit.field)];
        StoredValue after = ValueForText(old, edit.text);
        if (after == old) continue;  // the same value: its bytes stay untouched
        values.emplace_back(edit.field, after);
        result.changes.push_back({edit.field, old, std::move(after)});
    }
    if (!values.empty() && UpdateRow(db_, key, values) == 0) result = {};
    transaction.Commit();
    return result;
}

int SceneDatabase::WriteStoredValues(const SceneKey& key,
                                     const std::vector<std::pair<int, StoredValue>>& values) {
    WriteTransaction transaction(db_);
    RefuseSharedId(db_, key);
    const int changed = UpdateRow(db_, key, values);
    transaction.Commit();
    return changed;
}

int SceneDatabase::DeleteScene(const SceneKey& key) {
    WriteTransaction transaction(db_);
    RefuseSharedId(db_, key);
    SqliteStatement remove(db_, (std::string("delete from scenes") + KeyCondition(key)).c_str());
    BindKey(remove, key);
    if (remove.Step() != SQLITE_DONE) throw DatabaseStatementError(SqliteMessage(db_));
    const int deleted = sqlite3_changes(db_);
    transaction.Commit();
    return deleted;
}

int SceneDatabase::ReadAllClips(const std::function<QString(const QString& id)>& targetFor,
                                const std::function<bool(int done, int total)>& progress) {
    return ReadAllClips([&targetFor](const SceneKey& key) { return targetFor(key.id); }, progress,
                        {});
}

int SceneDatabase::ReadAllClips(
    const std::function<QString(const SceneKey& key)>& targetFor,
    const std::function<bool(int done, int total)>& progress,
    const std::function<void(const SceneKey& key, const std::string& reason)>& clipFailed) {
    int total = 0;
    {
        SqliteStatement count(db_, "select count(*) from scenes");
        if (count.Step() != SQLITE_ROW) throw DatabaseStatementError(SqliteMessage(db_));
        total = sqlite3_column_int(count.get(), 0);
    }
    std::unique_ptr<SqliteStatement> select;
    const bool streaming = PrepareEither(db_, "select id, rowid, typeof(video) from scenes",
                                         "select id, video from scenes", select);
    std::vector<char> buffer;
    int written = 0;
    int done = 0;
    int rc = select->Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw DatabaseStatementError(SqliteMessage(db_));
    for (; rc == SQLITE_ROW; rc = select->Step()) {
        const QString id = FieldText(select->get(), 0);
        const SceneKey key{streaming && sqlite3_column_type(select->get(), 1) != SQLITE_NULL
                               ? std::optional<std::int64_t>(sqlite3_column_int64(select->get(), 1))
                               : std::nullopt,
                           id};
        const QString target = targetFor(key);
        if (!target.isEmpty()) {
            try {
                if (streaming)
                    WriteRowClip(db_, select->get(), 1, id, target, buffer);
                else
                    WriteBytes(sqlite3_column_blob(select->get(), 1),
                               sqlite3_column_bytes(select->get(), 1), target);
                ++written;
            } catch (const ClipFileError& e) {
                if (!clipFailed) throw;
                clipFailed(key, e.what());
            }
        }
        ++done;
        if (progress && !progress(done, std::max(total, done))) return written;
    }
    if (rc != SQLITE_DONE) throw DatabaseReadError(SqliteMessage(db_));
    return written;
}

}  // namespace orvanta
