#include "store/SqliteStatement.h"

#include "store/DatabaseErrors.h"
#include "store/SqliteConnection.h"

namespace orvanta {

namespace {

std::string_view View(const void* data, int size) {
    return data ? std::string_view(static_cast<const char*>(data), static_cast<size_t>(size))
                : std::string_view();
}

}  // namespace

SqliteStatement::SqliteStatement(SqliteConnection& db, const std::string& sql) {
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
        std::string message = db.Message();
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw DatabaseStatementError(message);
    }
}

void SqliteStatement::Check(int rc) const {
    if (rc != SQLITE_OK) Fail();
}

void SqliteStatement::Fail() const {
    throw DatabaseStatementError(SqliteMessage(sqlite3_db_handle(stmt_)));
}

void SqliteStatement::BindNull(int index) { Check(sqlite3_bind_null(stmt_, index)); }

void SqliteStatement::BindInt64(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(stmt_, index, value));
}

void SqliteStatement::BindDouble(int index, double value) {
    Check(sqlite3_bind_double(stmt_, index, value));
}

void SqliteStatement::BindText(int index, std::string_view bytes, int encoding) {
    // A null pointer would bind NULL: an empty text stays a text.
    Check(sqlite3_bind_text64(stmt_, index, bytes.data() ? bytes.data() : "", bytes.size(),
                              SQLITE_TRANSIENT, static_cast<unsigned char>(encoding)));
}

void SqliteStatement::BindBlob(int index, const void* data, std::uint64_t size, bool copy) {
    Check(sqlite3_bind_blob64(stmt_, index, data, size, copy ? SQLITE_TRANSIENT : SQLITE_STATIC));
}

void SqliteStatement::BindZeroBlob(int index, std::uint64_t size) {
    Check(sqlite3_bind_zeroblob64(stmt_, index, size));
}

void SqliteStatement::BindValue(int index, const StoredValue& value, int encoding) {
    switch (value.type) {
        case StoredValue::Type::Null:
            BindNull(index);
            break;
        case StoredValue::Type::Integer:
            BindInt64(index, value.integer);
            break;
        case StoredValue::Type::Real:
            BindDouble(index, value.real);
            break;
        case StoredValue::Type::Text:
            BindText(index, value.bytes, encoding);
            break;
        case StoredValue::Type::Blob:
            BindBlob(index, value.bytes.data(), value.bytes.size());
            break;
    }
}

bool SqliteStatement::Next() {
    const int rc = Step();
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail();
    return false;
}

std::string_view SqliteStatement::Text(int column) const {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    return View(text, sqlite3_column_bytes(stmt_, column));
}

std::string_view SqliteStatement::Bytes(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    return View(data, sqlite3_column_bytes(stmt_, column));
}

StoredValue SqliteStatement::Value(int column) const {
    StoredValue value;
    switch (ColumnType(column)) {
        case SQLITE_INTEGER:
            value.type = StoredValue::Type::Integer;
            value.integer = Int64(column);
            break;
        case SQLITE_FLOAT:
            value.type = StoredValue::Type::Real;
            value.real = Double(column);
            break;
        case SQLITE_TEXT:
            value.type = StoredValue::Type::Text;
            value.bytes = Text(column);
            break;
        case SQLITE_BLOB:
            value.type = StoredValue::Type::Blob;
            value.bytes = Bytes(column);
            break;
        default:
            break;
    }
    return value;
}

std::string_view SqliteStatement::ShownText(int column, std::string& real) const {
    switch (ColumnType(column)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_FLOAT:
            real = RealTextBytes(Double(column));
            return real;
        default:
            return Text(column);
    }
}

}  // namespace orvanta
