#include "SceneStore.h"

#include <sqlite3.h>

#include <cstdio>
#include <set>

namespace orvanta::secto {
namespace {

constexpr int kBusyTimeoutMs = 10000;

// The columns and types of the table as the program's sample maker and readers know it.
constexpr const char* kCreateTable =
    "create table scenes (id integer primary key, scene text, priority text, date text, time text, "
    "title text, location text, latitude, longitude, persons text, description text, file text, "
    "position text, duration text, video blob)";
constexpr const char* kColumns[] = {"id",          "scene",    "priority", "date",      "time",
                                    "title",       "location", "latitude", "longitude", "persons",
                                    "description", "file",     "position", "duration",  "video"};

struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

Statement Prepare(sqlite3* db, const char* sql, const std::string& path) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        throw StoreError("\"" + path + "\": " + sqlite3_errmsg(db));
    return Statement(raw);
}

void BindText(sqlite3_stmt* s, int index, const std::string& text) {
    sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void BindReal(sqlite3_stmt* s, int index, const std::optional<double>& value) {
    if (value)
        sqlite3_bind_double(s, index, *value);
    else
        sqlite3_bind_null(s, index);
}

}  // namespace

std::string SceneStore::SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

SceneStore::SceneStore(const std::string& path) : path_(path) {
    const int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw StoreError("\"" + path + "\": cannot open the database: " + reason);
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    try {
        std::set<std::string> columns;
        bool empty = true;
        {
            Statement info = Prepare(db_, "select name from pragma_table_info('scenes')", path_);
            while (sqlite3_step(info.get()) == SQLITE_ROW)
                columns.insert(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 0)));
            Statement tables = Prepare(db_, "select count(*) from sqlite_master", path_);
            if (sqlite3_step(tables.get()) != SQLITE_ROW)
                throw StoreError("\"" + path_ + "\": not a database: " + sqlite3_errmsg(db_));
            empty = sqlite3_column_int(tables.get(), 0) == 0;
        }
        if (columns.empty()) {
            // The page size can be chosen only before the first table is made.
            if (empty) Exec("pragma page_size = 65536");
            Exec(kCreateTable);
        } else {
            for (const char* column : kColumns)
                if (!columns.count(column))
                    throw StoreError("\"" + path_ + "\": its table scenes has no column \"" +
                                     column + "\"; it is not a scene database");
        }
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

SceneStore::~SceneStore() { sqlite3_close_v2(db_); }

void SceneStore::Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw StoreError("\"" + path_ + "\": " + sqlite3_errmsg(db_));
}

bool SceneStore::Has(const std::string& file, double position, double tolerance) {
    Statement find =
        Prepare(db_,
                "select 1 from scenes where file = ? and abs(cast(position as real) - ?) < ? "
                "limit 1",
                path_);
    BindText(find.get(), 1, file);
    sqlite3_bind_double(find.get(), 2, position);
    sqlite3_bind_double(find.get(), 3, tolerance);
    const int rc = sqlite3_step(find.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw StoreError("\"" + path_ + "\": " + sqlite3_errmsg(db_));
    return rc == SQLITE_ROW;
}

std::int64_t SceneStore::Add(const SceneRow& row, const std::vector<std::uint8_t>& clip) {
    Exec("begin immediate");
    try {
        std::int64_t id = 1;
        {
            Statement next = Prepare(db_, "select coalesce(max(id), 0) + 1 from scenes", path_);
            if (sqlite3_step(next.get()) != SQLITE_ROW)
                throw StoreError("\"" + path_ + "\": " + sqlite3_errmsg(db_));
            id = sqlite3_column_int64(next.get(), 0);
        }
        Statement insert =
            Prepare(db_,
                    "insert into scenes (id, scene, priority, date, time, title, location, "
                    "latitude, longitude, persons, description, file, position, duration, "
                    "video) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    path_);
        sqlite3_stmt* s = insert.get();
        sqlite3_bind_int64(s, 1, id);
        BindText(s, 2, "shot");
        BindText(s, 3, "3");
        BindText(s, 4, row.date);
        BindText(s, 5, row.time);
        BindText(s, 6, row.title);
        BindText(s, 7, row.location);
        BindReal(s, 8, row.latitude);
        BindReal(s, 9, row.longitude);
        BindText(s, 10, "");
        BindText(s, 11, "");
        BindText(s, 12, row.file);
        BindText(s, 13, SecondsText(row.position));
        BindText(s, 14, SecondsText(row.duration));
        sqlite3_bind_blob64(s, 15, clip.data(), clip.size(), SQLITE_STATIC);
        if (sqlite3_step(s) != SQLITE_DONE)
            throw StoreError("\"" + path_ + "\": " + sqlite3_errmsg(db_));
        insert.reset();
        Exec("commit");
        return id;
    } catch (...) {
        // Left open, the transaction would take every later scene down with it.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "rollback", nullptr, nullptr, nullptr);
        throw;
    }
}

}  // namespace orvanta::secto
