#include "SceneStore.h"

#include <sqlite3.h>

#include <cstdio>
#include <set>

#include "store/ColumnList.h"
#include "store/DatabaseErrors.h"
#include "store/SqliteStatement.h"
#include "store/SqliteTransaction.h"

namespace orvanta::secto {
namespace {

constexpr int kBusyTimeoutMs = 10000;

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

void BindText(SqliteStatement& s, int index, const std::string& text) { s.BindText(index, text); }

void BindReal(SqliteStatement& s, int index, const std::optional<double>& value) {
    if (value)
        s.BindDouble(index, *value);
    else
        s.BindNull(index);
}

}  // namespace

std::string SceneStore::SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

SceneStore::SceneStore(const std::string& path) : path_(path), db_(Open(path)) {
    db_.SetBusyTimeout(kBusyTimeoutMs);
    Named(path_, [this] {
        std::set<std::string> columns;
        bool empty = true;
        {
            SqliteStatement info(db_, "select name from pragma_table_info('scenes')");
            while (info.Step() == SQLITE_ROW) columns.emplace(info.Text(0));
            SqliteStatement tables(db_, "select count(*) from sqlite_master");
            if (tables.Step() != SQLITE_ROW)
                throw StoreError("\"" + path_ + "\": not a database: " + db_.Message());
            empty = tables.Int64(0) == 0;
        }
        if (columns.empty()) {
            // The page size can be chosen only before the first table is made.
            if (empty) db_.Exec("pragma page_size = 65536");
            db_.Exec(CreateScenesTableSql().c_str());
            return;
        }
        const auto require = [&](const char* column) {
            if (!columns.count(column))
                throw StoreError("\"" + path_ + "\": its table scenes has no column \"" + column +
                                 "\"; it is not a scene database");
        };
        for (const TableColumn& column : kFieldColumns) require(column.name);
        require(kClipColumn.name);
    });
}

bool SceneStore::Has(const std::string& file, double position, double tolerance) {
    return Named(path_, [&] {
        SqliteStatement find(db_,
                             "select 1 from scenes where file = ? and abs(cast(position as real) - "
                             "?) < ? limit 1");
        BindText(find, 1, file);
        find.BindDouble(2, position);
        find.BindDouble(3, tolerance);
        return find.Next();
    });
}

std::int64_t SceneStore::Add(const SceneRow& row, const std::vector<std::uint8_t>& clip) {
    return Named(path_, [&] {
        // Left open, a failed scene's transaction would take every later scene down with it.
        SqliteTransaction transaction(db_);
        std::int64_t id = 1;
        {
            SqliteStatement next(db_, "select coalesce(max(id), 0) + 1 from scenes");
            if (!next.Next()) next.Fail();
            id = next.Int64(0);
        }
        {
            SqliteStatement insert(
                db_, "insert into scenes (" + FieldColumnList(", ") + ", " + kClipColumn.name +
                         ") values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            insert.BindInt64(1, id);
            BindText(insert, 2, "shot");
            BindText(insert, 3, "3");
            BindText(insert, 4, row.date);
            BindText(insert, 5, row.time);
            BindText(insert, 6, row.title);
            BindText(insert, 7, row.location);
            BindReal(insert, 8, row.latitude);
            BindReal(insert, 9, row.longitude);
            BindText(insert, 10, "");
            BindText(insert, 11, "");
            BindText(insert, 12, row.file);
            BindText(insert, 13, SecondsText(row.position));
            BindText(insert, 14, SecondsText(row.duration));
            // The clip is not copied: it lives until the insert has run.
            insert.BindBlob(15, clip.data(), clip.size(), false);
            insert.Next();
        }
        transaction.Commit();
        return id;
    });
}

}  // namespace orvanta::secto
