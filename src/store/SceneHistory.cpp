#include "store/SceneHistory.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/FileNameBytes.h"
#include "platform/Logging.h"
#include "platform/UniqueFd.h"
#include "store/ReadAheadVfs.h"
#include "store/SceneTable.h"
#include "store/SqliteBlob.h"
#include "store/SqliteStatement.h"
#include "store/SqliteTransaction.h"

namespace orvanta {

namespace {

// The Edit menu names a step by these ("Undo Save of scene 12").
QString SaveLabel(const QString& id) {
    return QCoreApplication::translate("orvanta::SceneHistory", "Save of scene %1").arg(id);
}
QString DeleteLabel(const QString& id) {
    return QCoreApplication::translate("orvanta::SceneHistory", "Delete of scene %1").arg(id);
}

// Long values move between the database and their files in pieces of this size.
constexpr int kPiece = 1 << 20;

[[noreturn]] void ThrowSystem(const char* what, const std::string& path, int error) {
    throw DatabaseReadError(std::string(what) + " " + path + ": " + std::strerror(error));
}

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

bool SameName(const std::string& a, const std::string& b) {
    return sqlite3_stricmp(a.c_str(), b.c_str()) == 0;
}

// One value of a row exactly as stored, TEXT bytes in the database's encoding. A long TEXT or
// BLOB has its bytes in `file`, not in `stored`.
struct Value {
    StoredValue stored;
    std::unique_ptr<SpillFile> file;
    std::int64_t size = 0;  // bytes of a TEXT or BLOB
};

bool IsTextOrBlob(const Value& value) {
    return value.stored.type == StoredValue::Type::Text ||
           value.stored.type == StoredValue::Type::Blob;
}

SqliteConnection OpenConnection(const QString& databasePath) {
    const QByteArray path = EncodeFileName(QFileInfo(databasePath).absoluteFilePath());
    try {
        return SqliteConnection(path.toStdString(), SQLITE_OPEN_READWRITE, ReadAheadVfsName());
    } catch (const DatabaseOpenError& e) {
        qCWarning(lcStore).noquote() << "Undo history cannot open" << databasePath << ":"
                                     << QString::fromStdString(e.what());
        throw;
    }
}

}  // namespace

struct SceneHistory::Step {
    Kind kind = Kind::Save;
    RowKey row;                  // its rowid where the table has them, else the id it was found by
    QString id;                  // as text, for the caller
    QString label;               // "Save of scene <id>"
    SceneTable table;            // as the snapshot found it
    int encoding = SQLITE_UTF8;  // of TEXT bytes, as the database stores them
    std::vector<std::string> columns;
    std::vector<Value> before, after;
    std::vector<size_t> changed;     // the columns a Save changed
    std::optional<size_t> idColumn;  // where the id is among `columns`; a Save keeps its value
};

namespace {

using Step = SceneHistory::Step;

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
std::unique_ptr<SpillFile> SpillOut(SqliteBlob& blob, int size, const QByteArray& pattern) {
    QByteArray name = pattern;
    UniqueFd fd(::mkostemp(name.data(), O_CLOEXEC));
    if (fd.get() < 0) ThrowSystem("Cannot create", name.toStdString(), errno);
    auto file = std::make_unique<SpillFile>(name.toStdString());
    std::vector<char> piece(static_cast<size_t>(std::min(size, kPiece)));
    for (int offset = 0; offset < size;) {
        const int n = std::min(kPiece, size - offset);
        blob.Read(piece.data(), n, offset);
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
    std::vector<char> piece(static_cast<size_t>(std::min<std::int64_t>(value.size, kPiece)));
    for (std::int64_t offset = 0; offset < value.size;) {
        const auto want = static_cast<size_t>(std::min<std::int64_t>(kPiece, value.size - offset));
        size_t got = 0;
        while (got < want) {
            const ssize_t n = ::read(fd.get(), piece.data() + got, want - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ThrowSystem("Cannot read", path, errno);
            if (n == 0) throw DatabaseReadError("The file " + path + " is shorter than its value");
            got += static_cast<size_t>(n);
        }
        onPiece(piece.data(), static_cast<int>(want), offset);
        offset += static_cast<std::int64_t>(want);
    }
}

std::string WholeFile(const Value& value) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(value.size));
    ReadPieces(value, [&](const char* data, int n, std::int64_t) {
        bytes.append(data, static_cast<size_t>(n));
    });
    return bytes;
}

bool SameValue(const Value& a, const Value& b) {
    if (a.stored.type != b.stored.type) return false;
    switch (a.stored.type) {
        case StoredValue::Type::Null:
            return true;
        case StoredValue::Type::Integer:
            return a.stored.integer == b.stored.integer;
        case StoredValue::Type::Real:
            return std::memcmp(&a.stored.real, &b.stored.real, sizeof a.stored.real) == 0;
        default:
            break;
    }
    if (a.size != b.size) return false;
    if (!a.file && !b.file) return a.stored.bytes == b.stored.bytes;
    if (!a.file || !b.file) return false;
    UniqueFd other(::open(b.file->path().c_str(), O_RDONLY | O_CLOEXEC));
    if (other.get() < 0) return false;
    bool same = true;
    std::vector<char> theirs(static_cast<size_t>(std::min<std::int64_t>(a.size, kPiece)));
    ReadPieces(a, [&](const char* data, int n, std::int64_t offset) {
        if (!same) return;
        const ssize_t got = ::pread(other.get(), theirs.data(), static_cast<size_t>(n), offset);
        same = got == n && std::memcmp(data, theirs.data(), static_cast<size_t>(n)) == 0;
    });
    return same;
}

int TextEncoding(SqliteConnection& db) {
    SqliteStatement pragma(db, "pragma encoding");
    if (pragma.Step() != SQLITE_ROW) return SQLITE_UTF8;
    const std::string name(pragma.Text(0));
    if (sqlite3_stricmp(name.c_str(), "UTF-16le") == 0) return SQLITE_UTF16LE;
    if (sqlite3_stricmp(name.c_str(), "UTF-16be") == 0) return SQLITE_UTF16BE;
    return SQLITE_UTF8;
}

void Bind(SqliteStatement& statement, int index, const Value& value, int encoding) {
    if (!value.file) {
        statement.BindValue(index, value.stored, encoding);
    } else if (value.stored.type == StoredValue::Type::Text) {
        // SQLite has no incremental write for text: a long one is read whole.
        statement.BindText(index, WholeFile(value), encoding);
    } else {
        // A long blob is made as zeros here and filled piece by piece by FillBlobs.
        statement.BindZeroBlob(index, static_cast<std::uint64_t>(value.size));
    }
}

void FillBlobs(SqliteConnection& db, const Step& step, const std::vector<Value>& values,
               const std::vector<size_t>& columns, std::int64_t rowid) {
    for (size_t column : columns) {
        const Value& value = values[column];
        if (value.stored.type != StoredValue::Type::Blob || !value.file) continue;
        SqliteBlob blob(db, step.columns[column], rowid, SqliteBlob::Access::Write);
        ReadPieces(value, [&](const char* data, int n, std::int64_t offset) {
            blob.Write(data, n, static_cast<int>(offset));
        });
    }
}

void ExpectOneChange(int changes) {
    if (changes != 1) throw DatabaseStatementError("The scene is no longer there");
}

bool RowExists(SqliteConnection& db, const SceneTable& table, const RowKey& row) {
    SqliteStatement count(db, "select count(*) from scenes" + row.Where(table));
    row.Bind(count);
    if (!count.Next()) count.Fail();
    return count.Int64(0) != 0;
}

// Whether the column of the step's row holds `value`, storage class and bytes; a long text or
// blob is compared piece by piece, never loaded whole where the table has row ids.
bool Holds(SqliteConnection& db, const Step& step, size_t column, const Value& value) {
    const std::string name = QuotedName(step.columns[column]);
    // The value itself only for a number: typeof() reads no content.
    SqliteStatement select(db, "select typeof(" + name + "), case when typeof(" + name +
                                   ") in ('integer','real') then " + name + " end from scenes" +
                                   step.row.Where(step.table));
    step.row.Bind(select);
    if (!select.Next()) return false;
    const std::string_view type = select.Text(0);
    const StoredValue& stored = value.stored;
    switch (stored.type) {
        case StoredValue::Type::Null:
            return type == "null";
        case StoredValue::Type::Integer:
            return type == "integer" && select.Int64(1) == stored.integer;
        case StoredValue::Type::Real: {
            const double now = select.Double(1);
            return type == "real" && std::memcmp(&now, &stored.real, sizeof now) == 0;
        }
        case StoredValue::Type::Text:
            if (type != "text") return false;
            break;
        case StoredValue::Type::Blob:
            if (type != "blob") return false;
            break;
    }
    if (!step.table.HasRowids()) {
        SqliteStatement bytes(db, "select " + name + " from scenes" + step.row.Where(step.table));
        step.row.Bind(bytes);
        if (!bytes.Next()) return false;
        const std::string_view now = bytes.Bytes(0);
        return value.file ? now == WholeFile(value) : now == stored.bytes;
    }
    SqliteBlob blob(db, step.columns[column], *step.row.rowid, SqliteBlob::Access::Read);
    if (blob.Size() != value.size) return false;
    if (!value.file) {
        std::string now(static_cast<size_t>(value.size), '\0');
        if (value.size > 0) blob.Read(now.data(), static_cast<int>(value.size), 0);
        return now == stored.bytes;
    }
    bool same = true;
    std::vector<char> now(static_cast<size_t>(std::min<std::int64_t>(value.size, kPiece)));
    ReadPieces(value, [&](const char* data, int n, std::int64_t offset) {
        if (!same) return;
        blob.Read(now.data(), n, static_cast<int>(offset));
        same = std::memcmp(data, now.data(), static_cast<size_t>(n)) == 0;
    });
    return same;
}

// An undo or redo applies only to the row it left: the same row, still holding `values` in
// `columns`. Anything else was written by someone else since, and is not overwritten.
void RefuseChangedRow(SqliteConnection& db, const Step& step, const std::vector<Value>& values,
                      const std::vector<size_t>& columns) {
    if (!RowExists(db, step.table, step.row))
        throw StepConflictError(QCoreApplication::translate(
                                    "orvanta::SceneHistory",
                                    "Scene %1 is no longer in the database; nothing was changed")
                                    .arg(step.id)
                                    .toStdString());
    std::string differing;
    for (size_t column : columns)
        if (!Holds(db, step, column, values[column]))
            differing += (differing.empty() ? "" : ", ") + step.columns[column];
    if (!differing.empty())
        throw StepConflictError(QCoreApplication::translate(
                                    "orvanta::SceneHistory",
                                    "Scene %1 was changed by another program since (%2); nothing "
                                    "was changed")
                                    .arg(step.id, QString::fromStdString(differing))
                                    .toStdString());
}

// Deletes the step's row (a Delete, or its redo) inside the caller's transaction.
void RemoveRow(SqliteConnection& db, const Step& step) {
    ExpectOneChange(DeleteRow(db, step.table, step.row));
}

std::vector<size_t> AllColumns(const Step& step) {
    std::vector<size_t> all(step.columns.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    return all;
}

std::string NameList(const std::vector<std::string>& columns, const char* before = "",
                     const char* after = "") {
    std::string list;
    for (const auto& name : columns)
        list += (list.empty() ? "" : ",") + std::string(before) + QuotedName(name) + after;
    return list;
}

// Reads the row of a table WITHOUT ROWID whole: SQLite streams values only by rowid.
void ReadById(SqliteConnection& db, Step& step) {
    std::vector<Value>& values = step.before;
    SqliteStatement select(
        db, "select " + NameList(step.columns) + " from scenes" + step.row.Where(step.table));
    step.row.Bind(select);
    if (!select.Next()) throw SceneGoneError();
    for (size_t i = 0; i < values.size(); ++i) {
        const int c = static_cast<int>(i);
        StoredValue& value = values[i].stored;
        switch (select.ColumnType(c)) {
            case SQLITE_INTEGER:
                value.type = StoredValue::Type::Integer;
                value.integer = select.Int64(c);
                break;
            case SQLITE_FLOAT:
                value.type = StoredValue::Type::Real;
                value.real = select.Double(c);
                break;
            case SQLITE_NULL:
                break;
            default:
                // The bytes as stored: a blob read of a text converts nothing.
                value.type = select.ColumnType(c) == SQLITE_TEXT ? StoredValue::Type::Text
                                                                 : StoredValue::Type::Blob;
                value.bytes = select.Bytes(c);
                values[i].size = static_cast<std::int64_t>(value.bytes.size());
        }
    }
}

// Reads the row by its rowid; texts and blobs longer than `inlineBytes` go to files made from
// `pattern`.
void ReadByRowid(SqliteConnection& db, Step& step, const RowKey& key, int inlineBytes,
                 const QByteArray& pattern) {
    std::vector<Value>& values = step.before;
    if (key.rowid) {
        step.row = key;
    } else {
        SqliteStatement find(
            db, "select " + step.table.rowidName + " from scenes" + key.Where(step.table));
        key.Bind(find);
        if (!find.Next()) throw SceneGoneError();
        step.row = RowKey{find.Int64(0), {}};
    }
    // The types first: typeof() reads no content, so a clip is not loaded into memory.
    {
        SqliteStatement select(db, "select " + NameList(step.columns, "typeof(", ")") +
                                       " from scenes" + step.row.Where(step.table));
        step.row.Bind(select);
        if (!select.Next()) throw SceneGoneError();
        for (size_t i = 0; i < values.size(); ++i) {
            const std::string_view t = select.Text(static_cast<int>(i));
            values[i].stored.type = t == "integer" ? StoredValue::Type::Integer
                                    : t == "real"  ? StoredValue::Type::Real
                                    : t == "text"  ? StoredValue::Type::Text
                                    : t == "blob"  ? StoredValue::Type::Blob
                                                   : StoredValue::Type::Null;
        }
    }
    std::vector<std::string> numbers;
    std::vector<size_t> numeric;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].stored.type == StoredValue::Type::Integer ||
            values[i].stored.type == StoredValue::Type::Real) {
            numbers.push_back(step.columns[i]);
            numeric.push_back(i);
        }
    if (!numeric.empty()) {
        SqliteStatement select(
            db, "select " + NameList(numbers) + " from scenes" + step.row.Where(step.table));
        step.row.Bind(select);
        if (!select.Next()) select.Fail();
        for (size_t n = 0; n < numeric.size(); ++n) {
            StoredValue& value = values[numeric[n]].stored;
            value.integer = select.Int64(static_cast<int>(n));
            value.real = select.Double(static_cast<int>(n));
        }
    }
    // Texts and blobs through blob I/O: their size without reading them, the bytes as stored.
    ReadAheadScope readAhead(db.get());
    for (size_t i = 0; i < values.size(); ++i) {
        Value& value = values[i];
        if (!IsTextOrBlob(value)) continue;
        SqliteBlob blob(db, step.columns[i], *step.row.rowid, SqliteBlob::Access::Read);
        const int size = blob.Size();
        value.size = size;
        if (size > inlineBytes) {
            value.file = SpillOut(blob, size, pattern);
        } else {
            value.stored.bytes.resize(static_cast<size_t>(size));
            if (size > 0) blob.Read(value.stored.bytes.data(), size, 0);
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
    : db_(OpenConnection(databasePath)), options_(options) {
    QString folder = spillFolder;
    if (!folder.endsWith(u'/')) folder += u'/';
    spillTemplate_ = folder + spillPrefix + QStringLiteral("undo-XXXXXX");
    db_.SetBusyTimeout(options_.busyTimeoutMs);
}

SceneHistory::~SceneHistory() {
    // Steps first: their files do not need the connection, but nothing may outlive it.
    Clear();
}

std::unique_ptr<SceneHistory::Step> SceneHistory::Snapshot(Kind kind, const RowKey& row,
                                                           const std::vector<QString>& columns) {
    // One read transaction, so that every column comes from the same state of the row.
    SqliteTransaction read(db_, SqliteTransaction::Lock::Read);
    auto step = ReadStep(kind, row, columns);
    read.Commit();
    return step;
}

std::unique_ptr<SceneHistory::Step> SceneHistory::ReadStep(Kind kind, const RowKey& row,
                                                           const std::vector<QString>& columns) {
    auto step = std::make_unique<Step>();
    step->kind = kind;
    step->table = SceneTable::Read(db_);
    step->encoding = TextEncoding(db_);
    for (const QString& wanted : columns) {
        bool found = false;
        for (const auto& name : step->table.columns)
            found = found || SameName(name, wanted.toStdString());
        if (!found) throw DatabaseStatementError("no such column: " + wanted.toStdString());
    }
    const std::string idColumn = kFieldColumns[SceneField::Id].name;
    for (const std::string& name : step->table.columns) {
        // The id labels the step.
        bool take = columns.empty() || SameName(name, idColumn);
        for (const QString& wanted : columns) take = take || SameName(name, wanted.toStdString());
        if (take) step->columns.push_back(name);
    }
    step->before.resize(step->columns.size());
    row.RefuseSharedId(db_, step->table);
    if (step->table.HasRowids()) {
        ReadByRowid(db_, *step, row, options_.inlineBytes, QFile::encodeName(spillTemplate_));
    } else {
        step->row = row;
        ReadById(db_, *step);
    }

    for (size_t i = 0; i < step->columns.size(); ++i)
        if (SameName(step->columns[i], idColumn)) {
            step->idColumn = i;
            step->id = QString::fromStdString(TextOf(step->before[i].stored));
        }
    if (step->id.isEmpty())
        step->id = row.rowid ? QString::number(*row.rowid) : QString::fromStdString(row.id);
    step->label = (kind == Kind::Save ? SaveLabel(step->id) : DeleteLabel(step->id));
    return step;
}

SceneHistory::Pending SceneHistory::BeginSave(const SceneKey& row,
                                              const std::vector<QString>& columns) {
    try {
        return Pending(Snapshot(Kind::Save, row.Row(), columns));
    } catch (const std::exception& e) {
        qCWarning(lcStore) << "Undo history: no snapshot before a save:" << e.what();
        throw;
    }
}

SceneHistory::Pending SceneHistory::BeginDelete(const SceneKey& row) {
    try {
        return Pending(Snapshot(Kind::Delete, row.Row(), {}));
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
    std::unique_ptr<Step> after;
    try {
        after = Snapshot(Kind::Save, step->row, columns);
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
        } else if (i != step->idColumn) {
            // Unchanged values are never written; their files go now. The id stays: an undo
            // checks that the row still has it.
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
    try {
        SqliteStatement count(db_, "select count(*) from scenes" + step->row.Where(step->table));
        step->row.Bind(count);
        if (!count.Next()) count.Fail();
        if (count.Int64(0) != 0) return false;
    } catch (const std::exception& e) {
        qCWarning(lcStore) << "Undo history: the deleted row cannot be checked:" << e.what();
        throw;
    }
    undo_.push_back(std::move(step));
    return true;
}

void SceneHistory::Apply(Step& step, bool undo) {
    SqliteTransaction write(db_);
    if (step.kind == Kind::Save) {
        const std::vector<Value>& values = undo ? step.before : step.after;
        std::vector<size_t> checked = step.changed;
        if (step.idColumn &&
            std::find(checked.begin(), checked.end(), *step.idColumn) == checked.end())
            checked.push_back(*step.idColumn);
        RefuseChangedRow(db_, step, undo ? step.after : step.before, checked);
        std::vector<std::string> names;
        for (size_t column : step.changed) names.push_back(step.columns[column]);
        ExpectOneChange(UpdateRow(db_, step.table, step.row, names,
                                  [&](SqliteStatement& update, int index, size_t i) {
                                      Bind(update, index, values[step.changed[i]], step.encoding);
                                  }));
        if (step.row.rowid) FillBlobs(db_, step, values, step.changed, *step.row.rowid);
        write.Commit();
    } else if (undo) {
        Reinsert(step, write);
    } else {
        RefuseChangedRow(db_, step, step.before, AllColumns(step));
        RemoveRow(db_, step);
        write.Commit();
    }
}

void SceneHistory::Reinsert(Step& step, SqliteTransaction& write) {
    const bool withRowid = step.table.HasRowids();
    // Whether another row took the deleted one's place meanwhile: its rowid, or its id.
    const bool rowTaken = RowExists(db_, step.table, step.row);
    const auto idHeld = [&](const StoredValue& id) {
        SqliteStatement count(db_, "select count(*) from scenes where " +
                                       QuotedName(step.columns[*step.idColumn]) + " = ?1");
        count.BindValue(1, id, step.encoding);
        if (!count.Next()) count.Fail();
        return count.Int64(0) != 0;
    };
    const bool idTaken = step.idColumn && idHeld(step.before[*step.idColumn].stored);
    const auto insert = [&](bool keepRowid, std::optional<std::int64_t> newId) {
        const bool rowidColumn = withRowid && keepRowid;
        std::string marks = rowidColumn ? "?" : "";
        for (size_t i = 0; i < step.columns.size(); ++i) marks += marks.empty() ? "?" : ",?";
        SqliteStatement statement(db_,
                                  "insert into scenes (" +
                                      (rowidColumn ? step.table.rowidName + "," : std::string()) +
                                      NameList(step.columns) + ") values (" + marks + ")");
        int index = 1;
        if (rowidColumn) statement.BindInt64(index++, *step.row.rowid);
        for (size_t i = 0; i < step.before.size(); ++i) {
            if (newId && i == step.idColumn)
                statement.BindInt64(index++, *newId);
            else
                Bind(statement, index++, step.before[i], step.encoding);
        }
        statement.Next();
        if (withRowid)
            FillBlobs(db_, step, step.before, AllColumns(step),
                      keepRowid ? *step.row.rowid : sqlite3_last_insert_rowid(db_.get()));
    };
    if (!rowTaken) {
        try {
            insert(true, std::nullopt);
            write.Commit();
            return;
        } catch (const DatabaseStatementError&) {
            // A failed insert undoes itself; with the id taken it is tried again under another.
            if (!idTaken) throw;
        }
    }
    if (!idTaken && !withRowid) throw StepConflictError("The scene's place is taken");
    // Another scene holds the id: the scene comes back under the next free one, never lost.
    std::optional<std::int64_t> newId;
    if (idTaken) {
        SqliteStatement largest(db_, "select max(" + QuotedName(step.columns[*step.idColumn]) +
                                         ") from scenes where typeof(" +
                                         QuotedName(step.columns[*step.idColumn]) +
                                         ") = 'integer'");
        if (!largest.Next()) largest.Fail();
        std::int64_t candidate = largest.Int64(0) + 1;
        StoredValue id;
        id.type = StoredValue::Type::Integer;
        for (id.integer = candidate; idHeld(id); ++id.integer) {
        }
        newId = id.integer;
    }
    insert(false, newId);
    const std::optional<std::int64_t> rowid =
        withRowid ? std::optional<std::int64_t>(sqlite3_last_insert_rowid(db_.get()))
                  : std::nullopt;
    write.Commit();

    // The step, and the older steps of the same scene, now name the row where it came back.
    const RowKey oldRow = step.row;
    const QString oldId = step.id;
    RowKey newRow{rowid, newId ? std::to_string(*newId) : step.row.id};
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
        Step& older = **it;
        if (&older == &step) continue;
        if (older.row.rowid != oldRow.rowid || (!oldRow.rowid && older.row.id != oldRow.id))
            continue;
        if (older.kind == Kind::Delete) break;  // a row before that delete was another one
        older.row = newRow;
        if (newId && older.idColumn) {
            for (auto* values : {&older.before, &older.after}) {
                if (values->size() <= *older.idColumn) continue;
                StoredValue& id = (*values)[*older.idColumn].stored;
                if (TextOf(id) == oldId.toStdString()) {
                    id = StoredValue();
                    id.type = StoredValue::Type::Integer;
                    id.integer = *newId;
                }
            }
            older.id = QString::number(*newId);
            older.label = SaveLabel(older.id);
        }
    }
    step.row = newRow;
    if (newId) {
        Value& id = step.before[*step.idColumn];
        id = Value();
        id.stored.type = StoredValue::Type::Integer;
        id.stored.integer = *newId;
        step.id = QString::number(*newId);
        step.label = DeleteLabel(step.id);
        notice_ = QCoreApplication::translate("orvanta::SceneHistory",
                                              "Scene %1 came back as scene %2: another scene has "
                                              "taken the id %1 meanwhile.")
                      .arg(oldId, step.id);
    }
}

QString SceneHistory::Undo() { return ApplyNewest(undo_, redo_, true); }

QString SceneHistory::Redo() { return ApplyNewest(redo_, undo_, false); }

QString SceneHistory::ApplyNewest(Steps& from, Steps& to, bool undo) {
    if (from.empty()) return {};
    notice_.clear();
    try {
        Apply(*from.back(), undo);
    } catch (const std::exception& e) {
        qCWarning(lcStore).noquote()
            << (undo ? "Undo of" : "Redo of") << from.back()->label << "failed:" << e.what();
        throw;
    }
    to.push_back(std::move(from.back()));
    from.pop_back();
    actedRowid_ = to.back()->row.rowid;
    return to.back()->id;
}

QString SceneHistory::Delete(const SceneKey& row) {
    std::unique_ptr<Step> step;
    try {
        // The copy and the delete in one write transaction: nothing changes the row between
        // them, and a failure anywhere leaves the row where it was.
        SqliteTransaction write(db_);
        step = ReadStep(Kind::Delete, row.Row(), {});
        RemoveRow(db_, *step);
        write.Commit();
    } catch (const std::exception& e) {
        qCWarning(lcStore) << "delete failed:" << e.what();
        throw;
    }
    redo_.clear();
    actedRowid_ = step->row.rowid;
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
