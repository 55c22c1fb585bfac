#include "store/RowSnapshot.h"

#include <sqlite3.h>

#include <string_view>

#include "store/ColumnList.h"
#include "store/DatabaseErrors.h"
#include "store/ReadAheadVfs.h"
#include "store/SqliteBlob.h"
#include "store/SqliteConnection.h"
#include "store/SqliteStatement.h"

namespace orvanta {

namespace {

bool SameName(const std::string& a, const std::string& b) {
    return sqlite3_stricmp(a.c_str(), b.c_str()) == 0;
}

// Reads the row of a table WITHOUT ROWID whole: SQLite streams values only by rowid.
void ReadById(SqliteConnection& db, RowSnapshot& row) {
    SqliteStatement select(
        db, "select " + NameList(row.columns) + " from scenes" + row.key.Where(row.table));
    row.key.Bind(select);
    if (!select.Next()) throw SceneGoneError();
    for (size_t i = 0; i < row.values.size(); ++i) {
        const int c = static_cast<int>(i);
        StoredValue& value = row.values[i].stored;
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
                row.values[i].size = static_cast<std::int64_t>(value.bytes.size());
        }
    }
}

// Reads the row by its rowid; texts and blobs longer than the spill place's limit go to files.
void ReadByRowid(SqliteConnection& db, RowSnapshot& row, const RowKey& key,
                 const SpillPlace& spill) {
    std::vector<RowValue>& values = row.values;
    if (key.rowid) {
        row.key = key;
    } else {
        SqliteStatement find(
            db, "select " + row.table.rowidName + " from scenes" + key.Where(row.table));
        key.Bind(find);
        if (!find.Next()) throw SceneGoneError();
        row.key = RowKey{find.Int64(0), {}};
    }
    // The types first: typeof() reads no content, so a clip is not loaded into memory.
    {
        SqliteStatement select(db, "select " + NameList(row.columns, "typeof(", ")") +
                                       " from scenes" + row.key.Where(row.table));
        row.key.Bind(select);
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
            numbers.push_back(row.columns[i]);
            numeric.push_back(i);
        }
    if (!numeric.empty()) {
        SqliteStatement select(
            db, "select " + NameList(numbers) + " from scenes" + row.key.Where(row.table));
        row.key.Bind(select);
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
        RowValue& value = values[i];
        if (!value.IsTextOrBlob()) continue;
        SqliteBlob blob(db, row.columns[i], *row.key.rowid, SqliteBlob::Access::Read);
        const int size = blob.Size();
        value.size = size;
        if (size > spill.inlineBytes) {
            value.file = SpillFile::FromBlob(blob, spill.pattern);
        } else {
            value.stored.bytes.resize(static_cast<size_t>(size));
            if (size > 0) blob.Read(value.stored.bytes.data(), size, 0);
        }
    }
}

}  // namespace

std::vector<size_t> RowSnapshot::AllColumns() const {
    std::vector<size_t> all(columns.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = i;
    return all;
}

RowSnapshot ReadRow(SqliteConnection& db, const RowKey& key, const std::vector<QString>& columns,
                    const SpillPlace& spill) {
    RowSnapshot row;
    row.table = SceneTable::Read(db);
    row.encoding = TextEncoding(db);
    for (const QString& wanted : columns) {
        bool found = false;
        for (const auto& name : row.table.columns)
            found = found || SameName(name, wanted.toStdString());
        if (!found) throw DatabaseStatementError("no such column: " + wanted.toStdString());
    }
    const std::string idColumn = FieldColumnName(SceneField::Id);
    for (const std::string& name : row.table.columns) {
        bool take = columns.empty() || SameName(name, idColumn);
        for (const QString& wanted : columns) take = take || SameName(name, wanted.toStdString());
        if (take) row.columns.push_back(name);
    }
    row.values.resize(row.columns.size());
    key.RefuseSharedId(db, row.table);
    if (row.table.HasRowids()) {
        ReadByRowid(db, row, key, spill);
    } else {
        row.key = key;
        ReadById(db, row);
    }

    for (size_t i = 0; i < row.columns.size(); ++i)
        if (SameName(row.columns[i], idColumn)) {
            row.idColumn = i;
            row.id = QString::fromStdString(TextOf(row.values[i].stored));
        }
    if (row.id.isEmpty())
        row.id = key.rowid ? QString::number(*key.rowid) : QString::fromStdString(key.id);
    return row;
}

bool RowExists(SqliteConnection& db, const SceneTable& table, const RowKey& key) {
    SqliteStatement count(db, "select count(*) from scenes" + key.Where(table));
    key.Bind(count);
    if (!count.Next()) count.Fail();
    return count.Int64(0) != 0;
}

std::string NameList(const std::vector<std::string>& columns, const char* before,
                     const char* after) {
    std::string list;
    for (const auto& name : columns)
        list += (list.empty() ? "" : ",") + std::string(before) + QuotedName(name) + after;
    return list;
}

}  // namespace orvanta
