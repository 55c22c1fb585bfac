#include "store/SceneHistory.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/Logging.h"
#include "platform/UniqueFd.h"
#include "store/ReadAheadVfs.h"
#include "store/SceneDatabase.h"
#include "store/SqliteStatement.h"

namespace orvanta {

namespace {

// Long values move between the database and their files in pieces of this size.
constexpr int kPiece = 1 << 20;

struct BlobCloser {
    void operator()(sqlite3_blob* blob) const { sqlite3_blob_close(blob); }
};
using Blob = std::unique_ptr<sqlite3_blob, BlobCloser>;

[[noreturn]] void ThrowSystem(const char* what, const std::string& path, int error) {
    throw DatabaseReadError(std::string(what) + " " + path + ": " + std::strerror(error));
}

[[noreturn]] void ThrowSqlite(sqlite3* db) { throw DatabaseStatementError(SqliteMessage(db)); }

// A file holding one long value; removed with the object.
class SpillFile {
  public:
    explicit SpillFile(std::string path) : path_(std::move(path)) {}
    ~SpillFile() { ::unlink(path_.c_str()); }
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A begun transaction, rolled back unless committed: a failure half way leaves nothing applied
// and the connection ready for the next step.
class Transaction {
  public:
    Transaction(sqlite3* db, const char* begin) : db_(db) {
        if (sqlite3_exec(db_, begin, nullptr, nullptr, nullptr) != SQLITE_OK) ThrowSqlite(db_);
    }
    ~Transaction() {
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        if (sqlite3_exec(db_, "commit", nullptr, nullptr, nullptr) != SQLITE_OK) ThrowSqlite(db_);
    }

  private:
    sqlite3* db_;
};

std::string Quoted(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + '"';
}

bool SameName(const std::string& a, const std::string& b) {
    return sqlite3_stricmp(a.c_str(), b.c_str()) == 0;
}

// One value of a row exactly as stored. TEXT and BLOB bytes are in the database's encoding.
struct Value {
    int type = SQLITE_NULL;
    sqlite3_int64 integer = 0;
    double real = 0;
    QByteArray bytes;                 // a short TEXT or BLOB
    std::unique_ptr<SpillFile> file;  // a long one
    sqlite3_int64 size = 0;           // bytes of a TEXT or BLOB
};

}  // namespace

struct SceneHistory::Step {
    Kind kind = Kind::Save;
    RowRef ref;
    QString id;             // as text, for the caller
    QString label;          // "Save of scene <id>"
    std::string rowidName;  // how the table's rowid is named here; empty WITHOUT ROWID
    sqlite3_int64 rowid = 0;
    int encoding = SQLITE_UTF8;  // of TEXT bytes, as the database stores them
    std::vector<std::string> columns;
    std::vector<bool> key;  // the primary key columns of a table WITHOUT ROWID
    std::vector<Value> before, after;
    std::vector<size_t> changed;  // the columns a Save changed
};

namespace {

using Step = SceneHistory::Step;

struct Schema {
    std::vector<std::string> columns;  // stored columns; generated ones are left to SQLite
    std::vector<int> pk;
    std::string rowidName;
};

Schema ReadSchema(sqlite3* db) {
    Schema schema;
    std::vector<std::string> every;
    SqliteStatement info(db, "select name, pk, hidden from pragma_table_xinfo('scenes')");
    int rc;
    while ((rc = info.Step()) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0));
        every.emplace_back(name ? name : "");
        if (sqlite3_column_int(info.get(), 2) != 0) continue;
        schema.columns.push_back(every.back());
        schema.pk.push_back(sqlite3_column_int(info.get(), 1));
    }
    if (rc != SQLITE_DONE) ThrowSqlite(db);
    if (every.empty()) throw DatabaseStatementError("no such table: scenes");
    // A column may take any of the rowid's names; the first name left free reaches the rowid.
    for (const char* name : {"rowid", "_rowid_", "oid"}) {
        bool taken = false;
        for (const auto& column : every) taken = taken || SameName(column, name);
        if (taken) continue;
        try {
            SqliteStatement probe(db,
                                  (std::string("select ") + name + " from scenes limit 0").c_str());
            schema.rowidName = name;
        } catch (const DatabaseStatementError&) {
            // a table WITHOUT ROWID
        }
        break;
    }
    return schema;
}

void WriteAll(int fd, const char* data, size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ThrowSystem("Cannot write", path, n < 0 ? errno : ENOSPC);
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Streams an open blob into a new file made from `pattern` (ending in XXXXXX).
std::unique_ptr<SpillFile> SpillOut(sqlite3* db, sqlite3_blob* blob, int size,
                                    const QByteArray& pattern) {
    QByteArray name = pattern;
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0) ThrowSystem("Cannot create", name.toStdString(), errno);
    auto file = std::make_unique<SpillFile>(name.toStdString());
    std::vector<char> piece(static_cast<size_t>(std::min(size, kPiece)));
    for (int offset = 0; offset < size;) {
        const int n = std::min(kPiece, size - offset);
        if (sqlite3_blob_read(blob, piece.data(), n, offset) != SQLITE_OK) ThrowSqlite(db);
        WriteAll(fd.get(), piece.data(), static_cast<size_t>(n), file->path());
        offset += n;
    }
    if (!fd.Close()) ThrowSystem("Cannot write", file->path(), errno);
    return file;
}

// Calls `onPiece(data, n, offset)` for each piece of a spilled value's file.
template <typename OnPiece>
void ReadPieces(const Value& value, OnPiece&& onPiece) {
    const std::string& path = value.file->path();
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) ThrowSystem("Cannot open", path, errno);
    std::vector<char> piece(static_cast<size_t>(std::min<sqlite3_int64>(value.size, kPiece)));
    for (sqlite3_int64 offset = 0; offset < value.size;) {
        const auto want = static_cast<size_t>(std::min<sqlite3_int64>(kPiece, value.size - offset));
        size_t got = 0;
        while (got < want) {
            const ssize_t n = ::read(fd.get(), piece.data() + got, want - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ThrowSystem("Cannot read", path, errno);
            if (n == 0) throw DatabaseReadError("The file " + path + " is shorter than its value");
            got += static_cast<size_t>(n);
        }
        onPiece(piece.data(), static_cast<int>(want), offset);
        offset += static_cast<sqlite3_int64>(want);
    }
}

QByteArray WholeFile(const Value& value) {
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(value.size));
    ReadPieces(value, [&](const char* data, int n, sqlite3_int64) { bytes.append(data, n); });
    return bytes;
}

bool SameValue(const Value& a, const Value& b) {
    if (a.type != b.type) return false;
    switch (a.type) {
        case SQLITE_NULL:
            return true;
        case SQLITE_INTEGER:
            return a.integer == b.integer;
        case SQLITE_FLOAT:
            return std::memcmp(&a.real, &b.real, sizeof a.real) == 0;
        default:
            break;
    }
    if (a.size != b.size) return false;
    if (!a.file && !b.file) return a.bytes == b.bytes;
    // Equal lengths on both sides of the inline limit: both are in files.
    if (!a.file || !b.file) return false;
    UniqueFd other(::open(b.file->path().c_str(), O_RDONLY | O_CLOEXEC));
    if (other.get() < 0) ThrowSystem("Cannot open", b.file->path(), errno);
    bool same = true;
    std::vector<char> theirs(static_cast<size_t>(std::min<sqlite3_int64>(a.size, kPiece)));
    ReadPieces(a, [&](const char* data, int n, sqlite3_int64 offset) {
        if (!same) return;
        const ssize_t got = ::pread(other.get(), theirs.data(), static_cast<size_t>(n), offset);
        same = got == n && std::memcmp(data, theirs.data(), static_cast<size_t>(n)) == 0;
    });
    return same;
}

QString ValueText(const Value& value) {
    switch (value.type) {
        case SQLITE_INTEGER:
            return QString::number(value.integer);
        case SQLITE_FLOAT:
            return RealText(value.real);
        case SQLITE_TEXT:
            return QString::fromUtf8(value.bytes);
        default:
            return {};
    }
}

int TextEncoding(sqlite3* db) {
    SqliteStatement pragma(db, "pragma encoding");
    if (pragma.Step() != SQLITE_ROW) return SQLITE_UTF8;
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(pragma.get(), 0));
    if (name && sqlite3_stricmp(name, "UTF-16le") == 0) return SQLITE_UTF16LE;
    if (name && sqlite3_stricmp(name, "UTF-16be") == 0) return SQLITE_UTF16BE;
    return SQLITE_UTF8;
}

void Bind(sqlite3* db, sqlite3_stmt* stmt, int index, const Value& value, int encoding) {
    int rc = SQLITE_OK;
    switch (value.type) {
        case SQLITE_NULL:
            rc = sqlite3_bind_null(stmt, index);
            break;
        case SQLITE_INTEGER:
            rc = sqlite3_bind_int64(stmt, index, value.integer);
            break;
        case SQLITE_FLOAT:
            rc = sqlite3_bind_double(stmt, index, value.real);
            break;
        case SQLITE_TEXT: {
            // SQLite has no incremental write for text: a long one is read whole.
            const QByteArray bytes = value.file ? WholeFile(value) : value.bytes;
            rc = sqlite3_bind_text64(stmt, index, bytes.constData(),
                                     static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT,
                                     static_cast<unsigned char>(encoding));
            break;
        }
        default:
            // A long blob is made as zeros here and filled piece by piece by FillBlobs.
            rc = value.file
                     ? sqlite3_bind_zeroblob64(stmt, index, static_cast<sqlite3_uint64>(value.size))
                     : sqlite3_bind_blob64(stmt, index, value.bytes.constData(),
                                           static_cast<sqlite3_uint64>(value.bytes.size()),
                                           SQLITE_TRANSIENT);
            break;
    }
    if (rc != SQLITE_OK) ThrowSqlite(db);
}

void FillBlobs(sqlite3* db, const Step& step, const std::vector<Value>& values,
               const std::vector<size_t>& columns) {
    for (size_t column : columns) {
        const Value& value = values[column];
        if (value.type != SQLITE_BLOB || !value.file) continue;
        sqlite3_blob* raw = nullptr;
        const int rc = sqlite3_blob_open(db, "main", "scenes", step.columns[column].c_str(),
                                         step.rowid, 1, &raw);
        Blob blob(raw);
        if (rc != SQLITE_OK) ThrowSqlite(db);
        ReadPieces(value, [&](const char* data, int n, sqlite3_int64 offset) {
            if (sqlite3_blob_write(blob.get(), data, n, static_cast<int>(offset)) != SQLITE_OK)
                ThrowSqlite(db);
        });
    }
}

// "rowid = ?" or the primary key columns of a table WITHOUT ROWID.
std::string KeyClause(const Step& step) {
    if (!step.rowidName.empty()) return step.rowidName + " = ?";
    std::string clause;
    for (size_t i = 0; i < step.columns.size(); ++i) {
        if (!step.key[i]) continue;
        if (!clause.empty()) clause += " and ";
        clause += Quoted(step.columns[i]) + " = ?";
    }
    return clause;
}

// Binds the key from `values` (the row as it is now) from parameter `index` on.
void BindKey(sqlite3* db, sqlite3_stmt* stmt, int index, const Step& step,
             const std::vector<Value>& values) {
    if (!step.rowidName.empty()) {
        sqlite3_bind_int64(stmt, index, step.rowid);
        return;
    }
    for (size_t i = 0; i < step.columns.size(); ++i)
        if (step.key[i]) Bind(db, stmt, index++, values[i], step.encoding);
}

void ExpectOneChange(sqlite3* db) {
    if (sqlite3_changes(db) != 1) throw DatabaseStatementError("The scene is no longer there");
}

// Deletes the step's row (a Delete, or its redo) inside the caller's transaction.
void RemoveRow(sqlite3* db, const Step& step) {
    SqliteStatement remove(db, ("delete from scenes where " + KeyClause(step)).c_str());
    BindKey(db, remove.get(), 1, step, step.before);
    if (remove.Step() != SQLITE_DONE) ThrowSqlite(db);
    ExpectOneChange(db);
}

std::vector<size_t> AllColumns(const Step& step) {
    std::vector<size_t> all(step.columns.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    return all;
}

// Reads the row of a table WITHOUT ROWID whole: SQLite streams values only by rowid.
void ReadById(sqlite3* db, Step& step, const SceneHistory::RowRef& row) {
    std::vector<Value>& values = step.before;
    if (row.rowid) throw DatabaseStatementError("The table scenes has no rowids");
    std::string list;
    for (const auto& name : step.columns) list += (list.empty() ? "" : ",") + Quoted(name);
    SqliteStatement select(db, ("select " + list + " from scenes where id = ?").c_str());
    select.BindText(1, row.id);
    int rc = select.Step();
    if (rc == SQLITE_DONE)
        throw DatabaseStatementError("No scene has the id " + row.id.toStdString());
    if (rc != SQLITE_ROW) ThrowSqlite(db);
    for (size_t i = 0; i < values.size(); ++i) {
        const int c = static_cast<int>(i);
        Value& value = values[i];
        value.type = sqlite3_column_type(select.get(), c);
        value.integer = sqlite3_column_int64(select.get(), c);
        value.real = sqlite3_column_double(select.get(), c);
        if (value.type == SQLITE_TEXT || value.type == SQLITE_BLOB) {
            // The bytes as stored: a blob read of a text converts nothing.
            const void* data = sqlite3_column_blob(select.get(), c);
            value.size = sqlite3_column_bytes(select.get(), c);
            value.bytes =
                QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(value.size));
        }
    }
    rc = select.Step();
    if (rc == SQLITE_ROW)
        throw DatabaseStatementError("More than one scene has the id " + row.id.toStdString());
    if (rc != SQLITE_DONE) ThrowSqlite(db);
}

// Reads the row by its rowid; texts and blobs longer than `inlineBytes` go to files made from
// `pattern`.
void ReadByRowid(sqlite3* db, Step& step, const SceneHistory::RowRef& row, int inlineBytes,
                 const QByteArray& pattern) {
    std::vector<Value>& values = step.before;
    if (row.rowid) {
        step.rowid = *row.rowid;
    } else {
        SqliteStatement find(db,
                             ("select " + step.rowidName + " from scenes where id = ?").c_str());
        find.BindText(1, row.id);
        const int rc = find.Step();
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE) ThrowSqlite(db);
            throw DatabaseStatementError("No scene has the id " + row.id.toStdString());
        }
        step.rowid = sqlite3_column_int64(find.get(), 0);
        if (find.Step() == SQLITE_ROW)
            throw DatabaseStatementError("More than one scene has the id " + row.id.toStdString() +
                                         "; give its rowid");
    }
    // The types first: typeof() reads no content, so a clip is not loaded into memory.
    std::string types;
    for (const auto& name : step.columns)
        types += (types.empty() ? "typeof(" : ",typeof(") + Quoted(name) + ")";
    std::string numbers;
    {
        SqliteStatement select(
            db, ("select " + types + " from scenes where " + step.rowidName + " = ?").c_str());
        select.BindInt64(1, step.rowid);
        const int rc = select.Step();
        if (rc == SQLITE_DONE)
            throw DatabaseStatementError("No scene has the rowid " + std::to_string(step.rowid));
        if (rc != SQLITE_ROW) ThrowSqlite(db);
        for (size_t i = 0; i < values.size(); ++i) {
            const auto* type = reinterpret_cast<const char*>(
                sqlite3_column_text(select.get(), static_cast<int>(i)));
            const std::string t = type ? type : "";
            values[i].type = t == "integer" ? SQLITE_INTEGER
                             : t == "real"  ? SQLITE_FLOAT
                             : t == "text"  ? SQLITE_TEXT
                             : t == "blob"  ? SQLITE_BLOB
                                            : SQLITE_NULL;
        }
    }
    std::vector<size_t> numeric;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].type == SQLITE_INTEGER || values[i].type == SQLITE_FLOAT) {
            numbers += (numbers.empty() ? "" : ",") + Quoted(step.columns[i]);
            numeric.push_back(i);
        }
    if (!numeric.empty()) {
        SqliteStatement select(
            db, ("select " + numbers + " from scenes where " + step.rowidName + " = ?").c_str());
        select.BindInt64(1, step.rowid);
        if (select.Step() != SQLITE_ROW) ThrowSqlite(db);
        for (size_t n = 0; n < numeric.size(); ++n) {
            Value& value = values[numeric[n]];
            value.integer = sqlite3_column_int64(select.get(), static_cast<int>(n));
            value.real = sqlite3_column_double(select.get(), static_cast<int>(n));
        }
    }
    // Texts and blobs through blob I/O: their size without reading them, the bytes as stored.
    ReadAheadScope readAhead(db);
    for (size_t i = 0; i < values.size(); ++i) {
        Value& value = values[i];
        if (value.type != SQLITE_TEXT && value.type != SQLITE_BLOB) continue;
        sqlite3_blob* raw = nullptr;
        const int rc =
            sqlite3_blob_open(db, "main", "scenes", step.columns[i].c_str(), step.rowid, 0, &raw);
        Blob blob(raw);
        if (rc != SQLITE_OK) ThrowSqlite(db);
        const int size = sqlite3_blob_bytes(blob.get());
        value.size = size;
        if (size > inlineBytes) {
            value.file = SpillOut(db, blob.get(), size, pattern);
        } else {
            value.bytes.resize(size);
            if (size > 0 && sqlite3_blob_read(blob.get(), value.bytes.data(), size, 0) != SQLITE_OK)
                ThrowSqlite(db);
        }
    }
}

}  // namespace

SceneHistory::Pending::Pending() = default;
SceneHistory::Pending::~Pending() = default;
SceneHistory::Pending::Pending(Pending&&) noexcept = default;
SceneHistory::Pending& SceneHistory::Pending::operator=(Pending&&) noexcept = default;
SceneHistory::Pending::Pending(std::unique_ptr<Step> step) : step_(std::move(step)) {}

SceneHistory::SceneHistory(const QString& databasePath, const QString& spillFolder,
                           const QString& spillPrefix, Options options)
    : options_(options) {
    QString folder = spillFolder;
    if (!folder.endsWith(u'/')) folder += u'/';
    spillTemplate_ = folder + spillPrefix + QStringLiteral("undo-XXXXXX");
    const QByteArray path = QFile::encodeName(QFileInfo(databasePath).absoluteFilePath());
    const int rc =
        sqlite3_open_v2(path.constData(), &db_, SQLITE_OPEN_READWRITE, ReadAheadVfsName());
    if (rc != SQLITE_OK) {
        const std::string message = db_ ? SqliteMessage(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        qCWarning(lcStore).noquote()
            << "Undo history cannot open" << databasePath << ":" << QString::fromStdString(message);
        throw DatabaseOpenError(message);
    }
    sqlite3_busy_timeout(db_, options_.busyTimeoutMs);
}

SceneHistory::~SceneHistory() {
    // Steps first: their files do not need the connection, but nothing may outlive it.
    Clear();
    sqlite3_close_v2(db_);
}

std::unique_ptr<SceneHistory::Step> SceneHistory::Snapshot(Kind kind, const RowRef& row,
                                                           const std::vector<QString>& columns) {
    // One read transaction, so that every column comes from the same state of the row.
    Transaction read(db_, "begin");
    auto step = ReadStep(kind, row, columns);
    read.Commit();
    return step;
}

std::unique_ptr<SceneHistory::Step> SceneHistory::ReadStep(Kind kind, const RowRef& row,
                                                           const std::vector<QString>& columns) {
    auto step = std::make_unique<Step>();
    step->kind = kind;
    step->ref = row;
    const Schema schema = ReadSchema(db_);
    step->rowidName = schema.rowidName;
    step->encoding = TextEncoding(db_);
    const bool withoutRowid = schema.rowidName.empty();
    for (const QString& wanted : columns) {
        bool found = false;
        for (const auto& name : schema.columns)
            found = found || SameName(name, wanted.toStdString());
        if (!found) throw DatabaseStatementError("no such column: " + wanted.toStdString());
    }
    for (size_t i = 0; i < schema.columns.size(); ++i) {
        const std::string& name = schema.columns[i];
        // The id labels the step; the key of a table WITHOUT ROWID finds its row again.
        bool take = columns.empty() || SameName(name, "id") || (withoutRowid && schema.pk[i] > 0);
        for (const QString& wanted : columns) take = take || SameName(name, wanted.toStdString());
        if (!take) continue;
        step->columns.push_back(name);
        step->key.push_back(withoutRowid && schema.pk[i] > 0);
    }
    std::vector<Value>& values = step->before;
    values.resize(step->columns.size());
    if (withoutRowid)
        ReadById(db_, *step, row);
    else
        ReadByRowid(db_, *step, row, options_.inlineBytes, QFile::encodeName(spillTemplate_));

    for (size_t i = 0; i < step->columns.size(); ++i)
        if (SameName(step->columns[i], "id")) step->id = ValueText(values[i]);
    if (step->id.isEmpty()) step->id = row.rowid ? QString::number(*row.rowid) : row.id;
    step->label = (kind == Kind::Save ? QStringLiteral("Save of scene ")
                                      : QStringLiteral("Delete of scene ")) +
                  step->id;
    return step;
}

SceneHistory::Pending SceneHistory::BeginSave(const RowRef& row,
                                              const std::vector<QString>& columns) {
    try {
        return Pending(Snapshot(Kind::Save, row, columns));
    } catch (const std::exception& e) {
        qCWarning(lcStore) << "Undo history: no snapshot before a save:" << e.what();
        throw;
    }
}

SceneHistory::Pending SceneHistory::BeginDelete(const RowRef& row) {
    try {
        return Pending(Snapshot(Kind::Delete, row, {}));
    } catch (const std::exception& e) {
        qCWarning(lcStore) << "Undo history: no snapshot before a delete:" << e.what();
        throw;
    }
}

bool SceneHistory::CommitSave(Pending pending) {
    redo_.clear();
    std::unique_ptr<Step> step = std::move(pending.step_);
    if (!step || step->kind != Kind::Save) throw std::logic_error("CommitSave without BeginSave");
    std::vector<QString> columns;
    for (const auto& name : step->columns) columns.push_back(QString::fromStdString(name));
    RowRef ref = step->rowidName.empty() ? step->ref : RowRef::ByRowid(step->rowid);
    std::unique_ptr<Step> after;
    try {
        after = Snapshot(Kind::Save, ref, columns);
    } catch (const std::exception& e) {
        qCWarning(lcStore) << "Undo history: the saved row cannot be read:" << e.what();
        throw;
    }
    if (after->columns != step->columns)
        throw DatabaseStatementError("The table scenes changed during the save");
    step->after = std::move(after->before);
    for (size_t i = 0; i < step->columns.size(); ++i) {
        if (!SameValue(step->before[i], step->after[i])) {
            step->changed.push_back(i);
        } else if (!step->key[i]) {
            // Unchanged values are never written; their files go now.
            step->before[i] = Value();
            step->after[i] = Value();
        }
    }
    if (step->changed.empty()) return false;
    undo_.push_back(std::move(step));
    return true;
}

bool SceneHistory::CommitDelete(Pending pending) {
    redo_.clear();
    std::unique_ptr<Step> step = std::move(pending.step_);
    if (!step || step->kind != Kind::Delete)
        throw std::logic_error("CommitDelete without BeginDelete");
    // A delete that removed nothing is nothing to undo.
    SqliteStatement count(db_, ("select count(*) from scenes where " + KeyClause(*step)).c_str());
    BindKey(db_, count.get(), 1, *step, step->before);
    if (count.Step() != SQLITE_ROW) {
        qCWarning(lcStore) << "Undo history: the deleted row cannot be checked:"
                           << SqliteMessage(db_).c_str();
        ThrowSqlite(db_);
    }
    if (sqlite3_column_int64(count.get(), 0) != 0) return false;
    undo_.push_back(std::move(step));
    return true;
}

void SceneHistory::Apply(Step& step, bool undo) {
    Transaction write(db_, "begin immediate");
    if (step.kind == Kind::Save) {
        const std::vector<Value>& values = undo ? step.before : step.after;
        const std::vector<Value>& now = undo ? step.after : step.before;
        std::string sets;
        for (size_t column : step.changed)
            sets += (sets.empty() ? "" : ",") + Quoted(step.columns[column]) + " = ?";
        SqliteStatement update(db_,
                               ("update scenes set " + sets + " where " + KeyClause(step)).c_str());
        int index = 1;
        for (size_t column : step.changed)
            Bind(db_, update.get(), index++, values[column], step.encoding);
        BindKey(db_, update.get(), index, step, now);
        if (update.Step() != SQLITE_DONE) ThrowSqlite(db_);
        ExpectOneChange(db_);
        FillBlobs(db_, step, values, step.changed);
    } else if (undo) {
        std::string names = step.rowidName, marks = step.rowidName.empty() ? "" : "?";
        for (const auto& name : step.columns) {
            names += (names.empty() ? "" : ",") + Quoted(name);
            marks += marks.empty() ? "?" : ",?";
        }
        SqliteStatement insert(
            db_, ("insert into scenes (" + names + ") values (" + marks + ")").c_str());
        int index = 1;
        if (!step.rowidName.empty()) insert.BindInt64(index++, step.rowid);
        for (const Value& value : step.before)
            Bind(db_, insert.get(), index++, value, step.encoding);
        if (insert.Step() != SQLITE_DONE) ThrowSqlite(db_);
        FillBlobs(db_, step, step.before, AllColumns(step));
    } else {
        RemoveRow(db_, step);
    }
    write.Commit();
}

namespace {

std::optional<sqlite3_int64> RowidOfStep(const Step& step) {
    if (step.rowidName.empty()) return std::nullopt;
    return step.rowid;
}

}  // namespace

QString SceneHistory::Undo() { return ApplyNewest(undo_, redo_, true); }

QString SceneHistory::Redo() { return ApplyNewest(redo_, undo_, false); }

QString SceneHistory::ApplyNewest(Steps& from, Steps& to, bool undo) {
    if (from.empty()) return {};
    try {
        Apply(*from.back(), undo);
    } catch (const std::exception& e) {
        qCWarning(lcStore).noquote()
            << (undo ? "Undo of" : "Redo of") << from.back()->label << "failed:" << e.what();
        throw;
    }
    to.push_back(std::move(from.back()));
    from.pop_back();
    actedRowid_ = RowidOfStep(*to.back());
    return to.back()->id;
}

QString SceneHistory::Delete(const RowRef& row) {
    std::unique_ptr<Step> step;
    try {
        // The copy and the delete in one write transaction: nothing changes the row between
        // them, and a failure anywhere leaves the row where it was.
        Transaction write(db_, "begin immediate");
        step = ReadStep(Kind::Delete, row, {});
        RemoveRow(db_, *step);
        write.Commit();
    } catch (const std::exception& e) {
        qCWarning(lcStore) << "delete failed:" << e.what();
        throw;
    }
    redo_.clear();
    actedRowid_ = RowidOfStep(*step);
    undo_.push_back(std::move(step));
    return undo_.back()->id;
}

QString SceneHistory::UndoLabel() const { return undo_.empty() ? QString() : undo_.back()->label; }

QString SceneHistory::RedoLabel() const { return redo_.empty() ? QString() : redo_.back()->label; }

void SceneHistory::Clear() {
    undo_.clear();
    redo_.clear();
}

}  // namespace orvanta
