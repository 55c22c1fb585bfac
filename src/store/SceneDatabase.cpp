#include "store/SceneDatabase.h"

#include <sqlite3.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/FileNameBytes.h"
#include "store/ClipFile.h"
#include "store/ColumnOrder.h"
#include "store/ReadAheadVfs.h"
#include "store/SceneTable.h"
#include "store/SqliteBlob.h"
#include "store/SqliteStatement.h"
#include "store/SqliteTransaction.h"

namespace orvanta {

namespace {

constexpr int kBusyTimeoutMs = 3000;
// Clips are copied in pieces of this size, so that memory does not grow with the clip.
constexpr int kClipChunk = 1 << 20;

using KeepGoing = std::function<bool()>;

void CheckKeepGoing(const KeepGoing& keepGoing) {
    if (keepGoing && !keepGoing())
        throw ClipExtractionAbandoned("The copy of the clip was abandoned for a newer request");
}

void WriteBytes(std::string_view bytes, const QString& target) {
    ClipFile file(target);
    if (!bytes.empty()) file.Write(bytes.data(), bytes.size());
    file.Commit();
}

// Copies the clip of one row into the target through incremental blob I/O. The caller's open
// statement or transaction holds the read lock for the whole copy, as the window needs.
void StreamBlob(SqliteConnection& db, std::int64_t rowid, const QString& target,
                std::vector<char>& buffer, const KeepGoing& keepGoing) {
    SqliteBlob blob(db, kClipColumn.name, rowid, SqliteBlob::Access::Read);
    const int size = blob.Size();
    ReadAheadScope readAhead(db.get());
    ClipFile file(target);
    if (size > 0 && buffer.empty()) buffer.resize(kClipChunk);
    for (int offset = 0; offset < size;) {
        CheckKeepGoing(keepGoing);
        const int n = std::min(kClipChunk, size - offset);
        blob.Read(buffer.data(), n, offset);
        file.Write(buffer.data(), static_cast<size_t>(n));
        offset += n;
    }
    file.Commit();
}

// The clip of the key's row read as one value: where incremental blob I/O cannot open it (a
// number stored as `video`, or a `scenes` without row ids).
void CopyClipValue(SqliteConnection& db, const SceneTable& table, const RowKey& key,
                   const QString& target, const KeepGoing& keepGoing) {
    SqliteStatement select(
        db, std::string("select ") + kClipColumn.name + " from scenes" + key.Where(table));
    key.Bind(select);
    const int rc = select.Step();
    if (rc != SQLITE_ROW)
        throw DatabaseReadError(rc == SQLITE_DONE ? "The scene is gone" : db.Message());
    CheckKeepGoing(keepGoing);
    WriteBytes(select.Bytes(0), target);
}

// Writes the clip of the current row of a statement whose columns `rowidColumn` and
// `rowidColumn + 1` are the row id and typeof(video), in a table with row ids.
void WriteRowClip(SqliteConnection& db, const SceneTable& table, const SqliteStatement& row,
                  int rowidColumn, const QString& target, std::vector<char>& buffer,
                  const KeepGoing& keepGoing) {
    const std::string_view type = row.Text(rowidColumn + 1);
    const std::int64_t rowid = row.Int64(rowidColumn);
    if (type == "null")
        WriteBytes({}, target);
    else if (type == "blob" || type == "text")
        StreamBlob(db, rowid, target, buffer, keepGoing);
    else
        CopyClipValue(db, table, RowKey{rowid, {}}, target, keepGoing);
}

// The stored fields of the key's row; nullopt when no row is the key.
std::optional<PerField<StoredValue>> ReadStoredRow(SqliteConnection& db, const SceneTable& table,
                                                   const RowKey& key) {
    SqliteStatement select(db, "select " + FieldColumnList() + " from scenes" + key.Where(table));
    key.Bind(select);
    if (!select.Next()) return std::nullopt;
    PerField<StoredValue> row;
    for (SceneField field : kSceneFields) row[field] = select.Value(FieldIndex(field));
    return row;
}

// One update of the given fields of the key's row, inside the caller's transaction.
int WriteFields(SqliteConnection& db, const SceneTable& table, const RowKey& key,
                const std::vector<std::pair<SceneField, StoredValue>>& values) {
    std::vector<std::string> columns;
    for (const auto& [field, value] : values) columns.emplace_back(FieldColumnName(field));
    return UpdateRow(db, table, key, columns, [&values](SqliteStatement& s, int index, size_t i) {
        s.BindValue(index, values[i].second);
    });
}

// The list's orders compare every value through these two, registered on each connection: a
// number stored as text ("11.240", as scene makers write positions) sorts as the number it reads
// as, among the integers and reals, and texts compare with their digits as numbers. The ORDER BY
// texts stay fixed; only the functions' names appear in them.
constexpr const char* kSortValueFunction = "orvanta_sort_value";
constexpr const char* kNaturalCollation = "orvanta_natural";

void SortValue(sqlite3_context* context, int, sqlite3_value** args) {
    if (sqlite3_value_type(args[0]) == SQLITE_TEXT) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
        const int size = sqlite3_value_bytes(args[0]);
        if (const std::optional<double> number =
                NumberOfText(std::string_view(text, static_cast<size_t>(size)))) {
            sqlite3_result_double(context, *number);
            return;
        }
    }
    sqlite3_result_value(context, args[0]);
}

int NaturalCollation(void*, int sizeA, const void* a, int sizeB, const void* b) {
    return CompareNatural(
        std::string_view(static_cast<const char*>(a), static_cast<size_t>(sizeA)),
        std::string_view(static_cast<const char*>(b), static_cast<size_t>(sizeB)));
}

void RegisterSortFunctions(SqliteConnection& db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    if (sqlite3_create_function_v2(db.get(), kSortValueFunction, 1, flags, nullptr, SortValue,
                                   nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_collation_v2(db.get(), kNaturalCollation, SQLITE_UTF8, nullptr,
                                    NaturalCollation, nullptr) != SQLITE_OK)
        throw DatabaseOpenError(db.Message());
}

// Whether `id` is the table's rowid (INTEGER PRIMARY KEY): it then holds integers only, and
// ordering by it as it is reads the rows in the table's own order, without a sort, so that a
// damaged page fails the read part way with the rows before it handed over.
bool IdIsRowid(SqliteConnection& db, const SceneTable& table) {
    if (!table.HasRowids()) return false;
    SqliteStatement info(db,
                         "select sum(pk > 0), sum(name = 'id' and pk = 1 and upper(type) = "
                         "'INTEGER') from pragma_table_info('scenes')");
    return info.Next() && info.Int64(0) == 1 && info.Int64(1) == 1;
}

// The ORDER BY of a key: each of its columns through the sort functions, in the key's order.
std::string SortKeySql(SortKey key, bool idIsRowid) {
    if (key == SortKey::Id && idIsRowid) return "id";
    std::string sql;
    std::string_view columns = SortKeyText(key);
    while (!columns.empty()) {
        const size_t comma = columns.find(',');
        const std::string_view column = columns.substr(0, comma);
        if (!sql.empty()) sql += ',';
        sql += std::string(kSortValueFunction) + "(" + std::string(column) + ") collate " +
               kNaturalCollation;
        columns = comma == std::string_view::npos ? std::string_view() : columns.substr(comma + 1);
    }
    return sql;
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

QString RealText(double value) {
    const std::string text = RealTextBytes(value);
    return text.empty() ? QString()
                        : QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::unique_ptr<SceneDatabase> SceneDatabase::Open(const QString& path) {
    if (path.isEmpty()) throw DatabaseOpenError("No database file name");
    // An absolute name never starts with "file:", so it is never read as a URI with options.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Read-write without CREATE: a missing file is an error, never a new empty database.
    // No mutex: a SceneDatabase is used by one thread at a time, and locking the connection in
    // every sqlite3_column_* call cost a fifth of reading a long list.
    // By its bytes: a name that is not UTF-8 comes here escaped (FileNameBytes.h).
    SqliteConnection db(EncodeFileName(absolute).toStdString(),
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, ReadAheadVfsName());
    db.SetBusyTimeout(kBusyTimeoutMs);
    RegisterSortFunctions(db);
    // SQLite reads the file lazily; reading the schema shows now whether it is a database at all.
    try {
        SqliteStatement schema(db, "select count(*) from sqlite_master");
        if (!schema.Next()) throw DatabaseOpenError(db.Message());
    } catch (const DatabaseStatementError& e) {
        throw DatabaseOpenError(e.what());
    }
    return std::unique_ptr<SceneDatabase>(new SceneDatabase(std::move(db), absolute));
}

bool SceneDatabase::ReadOnly() const { return sqlite3_db_readonly(db_.get(), "main") == 1; }

std::int64_t SceneDatabase::DataVersion() {
    SqliteStatement version(db_, "pragma data_version");
    if (!version.Next()) version.Fail();
    return version.Int64(0);
}

SceneDatabase::SceneDatabase(SqliteConnection db, QString path)
    : db_(std::move(db)), path_(std::move(path)) {}

SceneDatabase::~SceneDatabase() = default;

void SceneDatabase::ReadSceneListBytes(
    SortKey key,
    const std::function<void(const FieldBytes& row, std::optional<std::int64_t> rowid)>& onRow) {
    // The rowid comes first where the table has one: it is what Save and Delete act on.
    const SceneTable table = SceneTable::Read(db_);
    const bool withRowid = table.HasRowids();
    SqliteStatement select(db_, "select " + (withRowid ? table.rowidName + "," : std::string()) +
                                    FieldColumnList() + " from scenes order by " +
                                    SortKeySql(key, IdIsRowid(db_, table)));
    const int first = withRowid ? 1 : 0;
    int rc = select.Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) select.Fail();
    FieldBytes row;
    PerField<std::string> reals;  // texts of floating-point values
    for (; rc == SQLITE_ROW; rc = select.Step()) {
        for (SceneField field : kSceneFields)
            row[field] = select.ShownText(first + FieldIndex(field), reals[field]);
        onRow(row, withRowid ? std::optional<std::int64_t>(select.Int64(0)) : std::nullopt);
    }
    if (rc != SQLITE_DONE) throw DatabaseReadError(db_.Message());
}

bool SceneDatabase::ExtractClip(const SceneKey& key, const QString& target,
                                const std::function<bool()>& keepGoing) {
    // Whatever happens below, the previous scene's clip must not stay there to be played beside
    // this scene's fields.
    if (::unlink(QFile::encodeName(target).constData()) != 0 && errno != ENOENT)
        throw DatabaseReadError("Cannot remove " + target.toStdString() + ": " +
                                std::strerror(errno));
    const RowKey row = key.Row();
    // One read transaction: the row found is the row copied, whatever others write meanwhile.
    SqliteTransaction read(db_, SqliteTransaction::Lock::Read);
    const SceneTable table = SceneTable::Read(db_);
    row.RefuseSharedId(db_, table);
    if (table.HasRowids()) {
        SqliteStatement select(db_, "select " + table.rowidName + ", typeof(" + kClipColumn.name +
                                        ") from scenes" + row.Where(table));
        row.Bind(select);
        if (!select.Next()) return false;
        std::vector<char> buffer;
        WriteRowClip(db_, table, select, 0, target, buffer, keepGoing);
    } else {
        SqliteStatement select(
            db_, std::string("select ") + kClipColumn.name + " from scenes" + row.Where(table));
        row.Bind(select);
        if (!select.Next()) return false;
        CheckKeepGoing(keepGoing);
        WriteBytes(select.Bytes(0), target);
    }
    read.Commit();
    return true;
}

QString SceneDatabase::FieldColumn(SceneField field) {
    return QString::fromLatin1(FieldColumnName(field));
}

namespace {

// The number a typed text is stored as, where it reads as one written plainly: "-42", "4.5",
// "48,8584" (the comma as the program reads coordinates). "+42", "042" and "1e3" stay as typed:
// a sign, a leading zero or an exponent would not read back the same from the number.
std::optional<StoredValue> TypedNumber(const QString& text, bool keepReal) {
    const QByteArray bytes = text.toUtf8();
    qsizetype i = bytes.startsWith('-') ? 1 : 0;
    const qsizetype whole = i;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') ++i;
    const qsizetype wholeDigits = i - whole;
    if (wholeDigits == 0 || (wholeDigits > 1 && bytes[whole] == '0')) return std::nullopt;
    bool fraction = false;
    if (i < bytes.size() && (bytes[i] == '.' || bytes[i] == ',')) {
        const qsizetype point = ++i;
        while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') ++i;
        if (i == point) return std::nullopt;
        fraction = true;
    }
    if (i != bytes.size()) return std::nullopt;
    const std::optional<double> number =
        NumberOfText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (!number) return std::nullopt;
    StoredValue value;
    if (!fraction && !keepReal) {
        bool ok = false;
        const qlonglong integer = text.toLongLong(&ok);
        if (ok) {
            value.type = StoredValue::Type::Integer;
            value.integer = integer;
            return value;
        }
    }
    value.type = StoredValue::Type::Real;
    value.real = *number;
    return value;
}

bool HoldsNumbers(SceneField field) {
    return field == SceneField::Latitude || field == SceneField::Longitude ||
           field == SceneField::Position || field == SceneField::Duration ||
           field == SceneField::Priority;
}

}  // namespace

StoredValue SceneDatabase::ValueForText(const StoredValue& before, const QString& text) {
    return ValueForText(std::nullopt, before, text);
}

StoredValue SceneDatabase::ValueForText(std::optional<SceneField> field, const StoredValue& before,
                                        const QString& text) {
    using Type = StoredValue::Type;
    // A blob reads as its bytes' text, so the typed text reads back the same as a blob.
    if (before.type == Type::Blob) {
        StoredValue after;
        after.type = Type::Blob;
        after.bytes = text.toStdString();
        return after;
    }
    if (before.type == Type::Null && text.isEmpty()) return before;
    // A number stays a number (an edited REAL stays REAL), and the fields of numbers take one.
    if (before.type == Type::Integer || before.type == Type::Real ||
        (field && HoldsNumbers(*field))) {
        if (std::optional<StoredValue> number = TypedNumber(text, before.type == Type::Real))
            return *number;
    }
    StoredValue after;
    after.type = Type::Text;
    after.bytes = text.toStdString();
    return after;
}

SaveResult SceneDatabase::SaveScene(const SceneKey& key, const std::vector<FieldEdit>& edits,
                                    const std::vector<ShownField>& shown) {
    for (const FieldEdit& edit : edits)
        if (edit.field == SceneField::Id) throw std::invalid_argument("the field cannot be saved");
    SaveResult result;
    SqliteTransaction transaction(db_);
    const SceneTable table = SceneTable::Read(db_);
    const RowKey row = key.Row();
    row.RefuseSharedId(db_, table);
    const auto before = ReadStoredRow(db_, table, row);
    if (!before) return result;
    result.found = true;
    for (const ShownField& field : shown)
        if (TextOf((*before)[field.field]) != field.bytes)
            result.changedSinceShown.push_back(field.field);
    if (!result.changedSinceShown.empty()) return result;
    std::vector<std::pair<SceneField, StoredValue>> values;
    for (const FieldEdit& edit : edits) {
        const StoredValue& old = (*before)[edit.field];
        StoredValue after = ValueForText(edit.field, old, edit.text);
        if (after == old) continue;  // the same value: its bytes stay untouched
        values.emplace_back(edit.field, after);
        result.changes.push_back({edit.field, old, std::move(after)});
    }
    if (!values.empty() && WriteFields(db_, table, row, values) == 0) result = {};
    transaction.Commit();
    return result;
}

int SceneDatabase::WriteStoredValues(
    const SceneKey& key, const std::vector<std::pair<SceneField, StoredValue>>& values) {
    SqliteTransaction transaction(db_);
    const int changed = WriteFields(db_, SceneTable::Read(db_), key.Row(), values);
    transaction.Commit();
    return changed;
}

int SceneDatabase::DeleteScene(const SceneKey& key) {
    SqliteTransaction transaction(db_);
    const int deleted = DeleteRow(db_, SceneTable::Read(db_), key.Row());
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
        if (!count.Next()) count.Fail();
        total = static_cast<int>(count.Int64(0));
    }
    const SceneTable table = SceneTable::Read(db_);
    const bool streaming = table.HasRowids();
    const std::string id = FieldColumnName(SceneField::Id);
    SqliteStatement select(db_, streaming
                                    ? "select " + id + ", " + table.rowidName + ", typeof(" +
                                          kClipColumn.name + ") from scenes"
                                    : "select " + id + ", " + kClipColumn.name + " from scenes");
    std::vector<char> buffer;
    std::string real;
    int written = 0;
    int done = 0;
    int rc = select.Step();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) select.Fail();
    for (; rc == SQLITE_ROW; rc = select.Step()) {
        const std::string_view idText = select.ShownText(0, real);
        const SceneKey key{streaming ? std::optional<std::int64_t>(select.Int64(1)) : std::nullopt,
                           QString::fromUtf8(idText.data(), static_cast<qsizetype>(idText.size()))};
        const QString target = targetFor(key);
        if (!target.isEmpty()) {
            try {
                if (streaming)
                    WriteRowClip(db_, table, select, 1, target, buffer, {});
                else
                    WriteBytes(select.Bytes(1), target);
                ++written;
            } catch (const ClipFileError& e) {
                if (!clipFailed) throw;
                clipFailed(key, e.what());
            }
        }
        ++done;
        if (progress && !progress(done, std::max(total, done))) return written;
    }
    if (rc != SQLITE_DONE) throw DatabaseReadError(db_.Message());
    return written;
}

}  // namespace orvanta
