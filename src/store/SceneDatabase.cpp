#include "store/SceneDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <string>

#include "store/ClipFile.h"
#include "store/ReadAheadVfs.h"
#include "store/SharedTexts.h"
#include "store/SqliteStatement.h"

namespace orvanta {

namespace {

constexpr int kBusyTimeoutMs = 3000;
// Clips are copied in pieces of this size, so that memory does not grow with the clip.
constexpr int kClipChunk = 1 << 20;

constexpr const char* kListSelect =
    "select id,scene,priority,date,time,title,location,latitude,longitude,persons,description,file,"
    "position,duration from scenes order by ";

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

// Steps through the list statement; `newRow()` gives the fields to fill, `rowDone()` hands them on.
template <typename NewRow, typename RowDone>
void ReadList(sqlite3* db, SortKey key, NewRow&& newRow, RowDone&& rowDone) {
    const std::string sql = std::string(kListSelect) + SortKeyText(key);
    SqliteStatement select(db, sql.c_str());
    int rc = select.Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw DatabaseStatementError(SqliteMessage(db));
    SharedTexts texts(static_cast<int>(SceneFields().size()));
    for (; rc == SQLITE_ROW; rc = select.Step()) {
        SceneFields& fields = newRow();
        for (int column = 0; column < static_cast<int>(fields.size()); ++column)
            fields[static_cast<size_t>(column)] = texts.Text(select.get(), column);
        rowDone();
    }
    if (rc != SQLITE_DONE) throw DatabaseReadError(SqliteMessage(db));
}

// Runs "begin", the statement, "commit"; any failure rolls back and throws SQLite's message.
void RunChange(sqlite3* db, const char* sql, const std::function<void(SqliteStatement&)>& bind) {
    if (sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DatabaseStatementError(SqliteMessage(db));
    std::string failure;
    try {
        {
            SqliteStatement change(db, sql);
            bind(change);
            if (change.Step() != SQLITE_DONE) throw DatabaseStatementError(SqliteMessage(db));
        }
        if (sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DatabaseStatementError(SqliteMessage(db));
        return;
    } catch (const DatabaseStatementError& e) {
        failure = e.what();
    }
    // Left open, the transaction would swallow every later change of the run.
    if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    throw DatabaseStatementError(failure);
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
    const int rc = sqlite3_open_v2(QFile::encodeName(absolute).constData(), &raw,
                                   SQLITE_OPEN_READWRITE, ReadAheadVfsName());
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

void SceneDatabase::ReadSceneList(SortKey key,
                                  const std::function<void(SceneFields&& row)>& onRow) {
    SceneFields row;
    ReadList(
        db_, key, [&row]() -> SceneFields& { return row; },
        [&row, &onRow] { onRow(std::move(row)); });
}

std::vector<SceneFields> SceneDatabase::ReadSceneList(SortKey key) {
    std::vector<SceneFields> rows;
    // Rows are filled where they will stay: moving fourteen texts per row costs as much as reading
    // them. The bound is asked once the list statement holds its read lock, so a locked database
    // costs one busy wait, not two.
    ReadList(
        db_, key,
        [this, &rows]() -> SceneFields& {
            if (rows.empty()) rows.reserve(RowCountBound(db_));
            return rows.emplace_back();
        },
        [] {});
    return rows;
}

bool SceneDatabase::ExtractClip(const QString& id, const QString& target) {
    std::unique_ptr<SqliteStatement> select;
    const bool streaming =
        PrepareEither(db_, "select rowid, typeof(video) from scenes where id = ?",
                      "select video from scenes where id = ?", select);
    select->BindText(1, id);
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

void SceneDatabase::SaveScene(const QString& id, const SceneEdit& v) {
    RunChange(
        db_,
        "update scenes set scene = ?1, priority = ?2, date = ?3, time = ?4, title = ?5, location = "
        "?6, "
        "latitude = ?7, longitude = ?8, persons = ?9, file = ?10, position = ?11, duration = ?12, "
        "description = ?13 where id = ?14",
        [&](SqliteStatement& s) {
            const QString* values[] = {&v.scene,      &v.priority, &v.date,     &v.time,
                                       &v.title,      &v.location, &v.latitude, &v.longitude,
                                       &v.persons,    &v.file,     &v.position, &v.duration,
                                       &v.description};
            int index = 1;
            for (const QString* value : values) s.BindText(index++, *value);
            s.BindText(index, id);
        });
}

void SceneDatabase::DeleteScene(const QString& id) {
    RunChange(db_, "delete from scenes where id = ?",
              [&](SqliteStatement& s) { s.BindText(1, id); });
}

int SceneDatabase::ReadAllClips(const std::function<QString(const QString& id)>& targetFor,
                                const std::function<bool(int done, int total)>& progress) {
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
        const QString target = targetFor(id);
        if (!target.isEmpty()) {
            if (streaming)
                WriteRowClip(db_, select->get(), 1, id, target, buffer);
            else
                WriteBytes(sqlite3_column_blob(select->get(), 1),
                           sqlite3_column_bytes(select->get(), 1), target);
            ++written;
        }
        ++done;
        if (progress && !progress(done, std::max(total, done))) return written;
    }
    if (rc != SQLITE_DONE) throw DatabaseReadError(SqliteMessage(db_));
    return written;
}

}  // namespace orvanta
