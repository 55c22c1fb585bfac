#include "SceneStore.h"

#include <fcntl.h>
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <thread>

#include "store/ColumnList.h"
#include "store/DatabaseErrors.h"
#include "store/SceneTable.h"
#include "store/SqliteStatement.h"
#include "store/SqliteTransaction.h"

namespace orvanta::secto {
namespace {

constexpr int kBusyTimeoutMs = 10000;
// The byte the writer lock takes: past SQLite's pending, reserved and shared bytes (1 GiB and the
// 511 bytes after it).
constexpr off_t kWriterByte = 0x40000000 + 512;
// Tables listed by name when a file is refused; the rest are counted.
constexpr size_t kTablesNamed = 6;

SqliteConnection Open(const std::string& path) {
    try {
        return SqliteConnection(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    } catch (const DatabaseOpenError& e) {
        throw StoreError("\"" + path + "\": cannot open the database: " + e.what());
    }
}

// Runs `step`, naming the file in front of SQLite's message when it fails.
template <typename Step>
auto Named(const std::string& path, Step&& step) {
    try {
        return step();
    } catch (const DatabaseStatementError& e) {
        throw StoreError("\"" + path + "\": " + e.what());
    }
}

void BindReal(SqliteStatement& s, int index, const std::optional<double>& value, bool notNull) {
    if (value)
        s.BindDouble(index, *value);
    else if (notNull)
        s.BindText(index, "");  // read as "" just as NULL is
    else
        s.BindNull(index);
}

// Seconds as stored: whole milliseconds, so the list shows 12.345 and not 12.345333333333.
double Milliseconds(double seconds) { return std::round(seconds * 1000) / 1000; }

bool SameName(const std::string& a, const char* b) { return sqlite3_stricmp(a.c_str(), b) == 0; }

bool IsOurs(const std::string& name) {
    for (const TableColumn& column : kFieldColumns)
        if (SameName(name, column.name)) return true;
    return SameName(name, kClipColumn.name);
}

// The declared type of a column in the table secto makes: the program's, except that the
// priority, the position and the duration keep numbers as numbers (the program's Save binds
// texts, which these types turn back into numbers where they are numbers).
const char* DeclaredType(SceneField field) {
    switch (field) {
        case SceneField::Priority:
            return "integer";
        case SceneField::Position:
        case SceneField::Duration:
            return "real";
        default:
            return kFieldColumns[field].declaredType;
    }
}

std::string CreateTableSql() {
    std::string sql = "create table if not exists scenes (";
    for (SceneField field : kSceneFields) {
        sql += FieldColumnName(field);
        if (*DeclaredType(field)) sql += std::string(" ") + DeclaredType(field);
        sql += ", ";
    }
    return sql + kClipColumn.name + " " + kClipColumn.declaredType + ")";
}

struct ColumnInfo {
    std::string name, type;
    bool notNull = false, hasDefault = false;
    int primaryKey = 0;  // position in the primary key, 0 when not in it
};

std::vector<ColumnInfo> StoredColumns(SqliteConnection& db) {
    std::vector<ColumnInfo> columns;
    // Generated and hidden columns (hidden != 0) are never given values.
    SqliteStatement info(db,
                         "select name, type, \"notnull\", dflt_value is not null, pk "
                         "from pragma_table_xinfo('scenes') where hidden = 0");
    while (info.Next())
        columns.push_back({std::string(info.Text(0)), std::string(info.Text(1)), info.Int64(2) != 0,
                           info.Int64(3) != 0, static_cast<int>(info.Int64(4))});
    return columns;
}

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

std::string SceneTitle(const std::string& file, size_t number) {
    return std::filesystem::path(file).filename().string() + ", scene " + std::to_string(number);
}

WriterLock::WriterLock(const std::string& path, bool make)
    : path_(path), fd_(::open(path.c_str(), O_RDWR | (make ? O_CREAT : 0) | O_CLOEXEC, 0644)) {
    if (!fd_)
        throw StoreError("\"" + path + "\": cannot open the database: " + std::strerror(errno));
}

bool WriterLock::TryTake() {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kWriterByte;
    fl.l_len = 1;
    held_ = fcntl(fd_.get(), F_OFD_SETLK, &fl) == 0;
    return held_ || (errno != EAGAIN && errno != EACCES);
}

bool WriterLock::TakeWaiting(const std::atomic<bool>& stop) {
    // Polled rather than a blocking F_OFD_SETLKW, so that a stop is heard within a tenth of a
    // second.
    constexpr auto kPoll = std::chrono::milliseconds(100);
    while (!TryTake()) {
        if (stop) return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

SceneStore::SceneStore(const std::string& path, bool addTable, WriterLock lock)
    : path_(path), lock_(std::move(lock)), db_(Open(path)) {
    db_.SetBusyTimeout(kBusyTimeoutMs);
    Named(path_, [&] { Prepare(addTable); });
}

void SceneStore::Prepare(bool addTable) {
    std::vector<std::string> others;
    {
        SqliteStatement tables(db_,
                               "select name from sqlite_master where type in ('table', 'view') "
                               "and name not like 'sqlite\\_%' escape '\\' order by name");
        while (tables.Next()) others.emplace_back(tables.Text(0));
    }
    std::vector<ColumnInfo> columns = StoredColumns(db_);
    if (columns.empty()) {
        if (!others.empty() && !addTable) {
            std::string names;
            for (size_t i = 0; i < others.size() && i < kTablesNamed; ++i)
                names += (i > 0 ? ", " : "") + others[i];
            if (others.size() > kTablesNamed)
                names += " and " + std::to_string(others.size() - kTablesNamed) + " more";
            throw StoreError("\"" + path_ + "\" holds the tables " + names +
                             " and no table scenes: it is not a scene database (--add-table "
                             "adds the table scenes to it)");
        }
        // The page size can be chosen only before the first table is made.
        if (others.empty()) db_.Exec("pragma page_size = 65536");
        db_.Exec(CreateTableSql().c_str());
        columns = StoredColumns(db_);
    }

    const auto has = [&](const char* name) {
        for (const ColumnInfo& c : columns)
            if (SameName(c.name, name)) return true;
        return false;
    };
    for (const TableColumn& column : kFieldColumns)
        if (!has(column.name))
            throw StoreError("\"" + path_ + "\": its table scenes has no column \"" + column.name +
                             "\"; it is not a scene database");
    if (!has(kClipColumn.name))
        throw StoreError("\"" + path_ + "\": its table scenes has no column \"" + kClipColumn.name +
                         "\"; it is not a scene database");

    // The rowid has a column's name when that column alone is the key and is declared INTEGER.
    const bool rowids = SceneTable::Read(db_).HasRowids();
    int keyColumns = 0;
    for (const ColumnInfo& c : columns) keyColumns += c.primaryKey > 0 ? 1 : 0;
    const auto isRowid = [&](const ColumnInfo& c) {
        return rowids && keyColumns == 1 && c.primaryKey == 1 && SameName(c.type, "integer");
    };
    std::string unfilled;
    int unfilledCount = 0;
    for (const ColumnInfo& c : columns) {
        // Without rowids every key column must hold a value.
        const bool needsValue = (c.notNull || (!rowids && c.primaryKey > 0)) && !c.hasDefault;
        if (SameName(c.name, FieldColumnName(SceneField::Id))) idIsRowid_ = isRowid(c);
        if (SameName(c.name, FieldColumnName(SceneField::Latitude)) ||
            SameName(c.name, FieldColumnName(SceneField::Longitude)))
            coordinatesNotNull_ = coordinatesNotNull_ || needsValue;
        if (needsValue && !IsOurs(c.name) && !isRowid(c)) {
            unfilled += (unfilled.empty() ? "" : ", ") + Quoted(c.name);
            ++unfilledCount;
        }
    }
    if (unfilledCount > 0)
        throw StoreError("\"" + path_ + "\": its table scenes has " +
                         (unfilledCount == 1 ? "a column" : "columns") + " that secto cannot " +
                         "fill and that must be given a value (NOT NULL, no default): " + unfilled);
}

bool SceneStore::Holds(const std::string& file, double position, double tolerance) {
    SqliteStatement find(db_,
                         "select 1 from scenes where file = ? and abs(cast(position as real) - ?) "
                         "< ? limit 1");
    find.BindText(1, file);
    find.BindDouble(2, position);
    find.BindDouble(3, tolerance);
    return find.Next();
}

std::vector<double> SceneStore::Positions(const std::string& file) {
    return Named(path_, [&] {
        std::vector<double> positions;
        SqliteStatement find(db_, "select cast(position as real) from scenes where file = ?");
        find.BindText(1, file);
        while (find.Next()) positions.push_back(find.Double(0));
        return positions;
    });
}

std::int64_t SceneStore::NextId() {
    // An id column of another type may hold texts, which order as texts ("9" after "10"), reals
    // and words: every value is taken as the whole number it starts with, so the next one above
    // them all is no row's id in any form. Ids that are the rowid are whole numbers already.
    SqliteStatement largest(db_, idIsRowid_
                                     ? "select max(coalesce(max(id), 0), 0) from scenes"
                                     : "select max(coalesce(max(cast(id as integer)), 0), 0) "
                                       "from scenes");
    if (!largest.Next()) largest.Fail();
    const std::int64_t top = largest.Int64(0);
    if (top == std::numeric_limits<std::int64_t>::max())
        throw StoreError("\"" + path_ + "\": no id is left above the largest one");
    return top + 1;
}

void SceneStore::NoteSlice(const std::string& file, double start, double end) {
    Named(path_, [&] {
        db_.Exec((std::string("create table if not exists ") + kSlicesTable +
                  " (file text, start real, \"end\" real)")
                     .c_str());
        SqliteStatement note(db_, std::string("insert into ") + kSlicesTable +
                                      " (file, start, \"end\") select ?1, ?2, ?3 where not "
                                      "exists (select 1 from " +
                                      kSlicesTable + " where file = ?1 and start = ?2)");
        note.BindText(1, file);
        note.BindDouble(2, start);
        note.BindDouble(3, end);
        if (note.Step() != SQLITE_DONE) note.Fail();
    });
}

std::optional<std::int64_t> SceneStore::Add(const SceneRow& row,
                                            const std::vector<std::uint8_t>& clip,
                                            double tolerance) {
    return Named(path_, [&]() -> std::optional<std::int64_t> {
        // Left open, a failed scene's transaction would take every later scene down with it.
        SqliteTransaction transaction(db_);
        // The look reads every row, so it is left out where no other run can write.
        if (!lock_.Held() && Holds(row.file, row.position, tolerance)) return std::nullopt;
        const std::int64_t id = NextId();
        {
            SqliteStatement insert(
                db_, "insert into scenes (" + FieldColumnList(", ") + ", " + kClipColumn.name +
                         ") values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            insert.BindInt64(1, id);
            insert.BindText(2, "shot");
            insert.BindInt64(3, 3);
            insert.BindText(4, row.date);
            insert.BindText(5, row.time);
            insert.BindText(6, row.title);
            insert.BindText(7, row.location);
            BindReal(insert, 8, row.latitude, coordinatesNotNull_);
            BindReal(insert, 9, row.longitude, coordinatesNotNull_);
            insert.BindText(10, "");
            insert.BindText(11, "");
            insert.BindText(12, row.file);
            insert.BindDouble(13, Milliseconds(row.position));
            insert.BindDouble(14, Milliseconds(row.duration));
            // The clip is not copied: it lives until the insert has run.
            insert.BindBlob(15, clip.data(), clip.size(), false);
            if (const int rc = insert.Step(); rc != SQLITE_DONE) {
                if ((rc & 0xff) == SQLITE_CONSTRAINT)
                    throw RowRefused("\"" + path_ + "\": " + db_.Message());
                insert.Fail();
            }
        }
        transaction.Commit();
        return id;
    });
}

}  // namespace orvanta::secto
