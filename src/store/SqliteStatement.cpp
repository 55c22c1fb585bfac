#include "store/SqliteStatement.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "store/SceneDatabase.h"

namespace orvanta {

std::string SqliteMessage(sqlite3* db) {
    const char* message = sqlite3_errmsg(db);
    return message ? message : "unknown SQLite error";
}

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        std::string message = SqliteMessage(db);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw DatabaseStatementError(message);
    }
}

void SqliteStatement::BindText(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()),
                      SQLITE_TRANSIENT);
}

void SqliteStatement::BindInt64(int index, sqlite3_int64 value) {
    sqlite3_bind_int64(stmt_, index, value);
}

std::string RealTextBytes(double value) {
    if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
    if (std::isnan(value)) return {};  // SQLite stores NaN as NULL; kept for completeness
    char buf[64];
    // The shortest round-trip digits, first in scientific form to learn the exponent.
    auto sci = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string text(buf, sci.ptr);
    const auto e = text.find('e');
    const int exponent = std::atoi(text.c_str() + e + 1);
    // Plain notation in the range where SQLite's own conversion uses it, an exponent outside.
    if (exponent >= -4 && exponent < 15) {
        auto fixed = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
        text.assign(buf, fixed.ptr);
        if (text.find('.') == std::string::npos) text += ".0";
    } else if (text.find('.') == std::string::npos) {
        text.insert(e, ".0");
    }
    return text;
}

QString RealText(double value) {
    if (std::isnan(value)) return QString();
    const std::string text = RealTextBytes(value);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString FieldText(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_NULL:
            return QString();
        case SQLITE_FLOAT:
            return RealText(sqlite3_column_double(stmt, column));
        default: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
        }
    }
}

}  // namespace orvanta
