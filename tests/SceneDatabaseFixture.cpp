#include "SceneDatabaseFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>

namespace orvanta::test {

namespace {

struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

Statement Prepare(sqlite3* db, const SqlText& sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return nullptr;
    }
    return Statement(raw);
}

}  // namespace

ScenesTable::ScenesTable(Types types) {
    const bool text = types == Types::Text, numbers = types == Types::Numbers;
    const std::string texts = types == Types::None ? "" : "text";
    const std::string real = numbers ? "real" : "";
    columns_ = {{"id", "integer primary key"},
                {"scene", texts},
                {"priority", numbers ? "integer" : texts},
                {"date", texts},
                {"time", texts},
                {"title", texts},
                {"location", texts},
                {"latitude", real},
                {"longitude", real},
                {"persons", texts},
                {"description", texts},
                {"file", texts},
                {"position", text ? "text" : real},
                {"duration", text ? "text" : real},
                {"video", types == Types::None ? "" : "blob"}};
}

ScenesTable& ScenesTable::Id(const std::string& declaration) { return Column("id", declaration); }

ScenesTable& ScenesTable::Column(const std::string& name, const std::string& declaration) {
    const auto column = std::find_if(columns_.begin(), columns_.end(),
                                     [&](const auto& c) { return c.first == name; });
    if (column != columns_.end())
        column->second = declaration;
    else
        columns_.emplace_back(name, declaration);
    return *this;
}

ScenesTable& ScenesTable::Without(std::initializer_list<std::string> names) {
    std::erase_if(columns_, [&](const auto& c) {
        return std::find(names.begin(), names.end(), c.first) != names.end();
    });
    return *this;
}

ScenesTable& ScenesTable::Only(std::initializer_list<std::string> names) {
    std::erase_if(columns_, [&](const auto& c) {
        return std::find(names.begin(), names.end(), c.first) == names.end();
    });
    return *this;
}

ScenesTable& ScenesTable::WithoutRowid() {
    withoutRowid_ = true;
    return *this;
}

std::string ScenesTable::Sql() const {
    std::string sql = "create table scenes (";
    for (const auto& [name, declaration] : columns_) {
        if (&name != &columns_.front().first) sql += ", ";
        sql += name;
        if (!declaration.empty()) sql += " " + declaration;
    }
    sql += ")";
    if (withoutRowid_) sql += " without rowid";
    return sql;
}

RawDb::RawDb(const QString& path, bool create) {
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK)
        ADD_FAILURE() << "cannot open " << path.toStdString() << ": " << sqlite3_errmsg(raw);
}

void RawDb::Exec(const SqlText& sql) {
    const std::string message = TryExec(sql);
    if (!message.empty()) ADD_FAILURE() << sql.str() << ": " << message;
}

std::string RawDb::TryExec(const SqlText& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return {};
    std::string text = message ? message : sqlite3_errmsg(db_.get());
    sqlite3_free(message);
    return text;
}

std::string RawDb::Text(const SqlText& sql) {
    const Statement statement = Prepare(db_.get(), sql);
    if (!statement) {
        ADD_FAILURE() << sql.str() << ": " << sqlite3_errmsg(db_.get());
        return {};
    }
    if (sqlite3_step(statement.get()) != SQLITE_ROW ||
        sqlite3_column_type(statement.get(), 0) == SQLITE_NULL)
        return {};
    return reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
}

QByteArray RawDb::Blob(const SqlText& sql, const QString& param) {
    const Statement statement = Prepare(db_.get(), sql);
    if (!statement) {
        ADD_FAILURE() << sql.str() << ": " << sqlite3_errmsg(db_.get());
        return {};
    }
    if (!param.isNull()) {
        const QByteArray p = param.toUtf8();
        sqlite3_bind_text(statement.get(), 1, p.constData(), static_cast<int>(p.size()),
                          SQLITE_TRANSIENT);
    }
    if (sqlite3_step(statement.get()) != SQLITE_ROW) return {};
    return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement.get(), 0)),
                      sqlite3_column_bytes(statement.get(), 0));
}

QStringList RawDb::Rows(const SqlText& sql) {
    const Statement statement = Prepare(db_.get(), sql);
    if (!statement) return {"error: " + QString::fromUtf8(sqlite3_errmsg(db_.get()))};
    sqlite3_stmt* s = statement.get();
    QStringList rows;
    while (sqlite3_step(s) == SQLITE_ROW) {
        QStringList columns;
        for (int i = 0; i < sqlite3_column_count(s); ++i)
            columns << (sqlite3_column_type(s, i) == SQLITE_NULL
                            ? QStringLiteral("NULL")
                            : QString::fromUtf8(
                                  reinterpret_cast<const char*>(sqlite3_column_text(s, i))));
        rows << columns.join('|');
    }
    return rows;
}

void Exec(const QString& path, const SqlText& sql) { RawDb(path).Exec(sql); }

QByteArray Query(const QString& path, const SqlText& sql) { return RawDb(path).Blob(sql); }

}  // namespace orvanta::test
