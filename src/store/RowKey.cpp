#include "store/RowKey.h"

#include <charconv>

#include "store/DatabaseErrors.h"
#include "store/SceneTable.h"
#include "store/SqliteConnection.h"
#include "store/SqliteStatement.h"
#include "store/StoredValue.h"

namespace orvanta {

namespace {

template <typename Number>
std::optional<Number> Parse(const std::string& text) {
    Number number{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, number);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return number;
}

}  // namespace

std::string RowKey::Where(const SceneTable& table) const {
    if (rowid) {
        if (!table.HasRowids()) throw DatabaseStatementError("The table scenes has no row ids");
        return " where " + table.rowidName + " = ?1";
    }
    const std::string c = FieldColumnName(SceneField::Id);
    // The IN list only narrows the search, so that an index on the id (the rowid itself where
    // the id is the integer primary key) finds the candidates without a scan; the terms after it
    // decide.
    std::string where = "(" + c + " in (?1, ?2, ?3, cast(?1 as blob)) and ((typeof(" + c +
                        ") = 'integer' and " + c + " = ?2) or (typeof(" + c + ") = 'real' and " +
                        c + " = ?3) or (typeof(" + c + ") in ('text', 'blob') and cast(" + c +
                        " as blob) = cast(?1 as blob))))";
    if (id.empty()) where += " or " + c + " is null";
    return " where " + where;
}

void RowKey::Bind(SqliteStatement& statement) const {
    if (rowid) {
        statement.BindInt64(1, *rowid);
        return;
    }
    statement.BindText(1, id);
    // The numbers only where the text is the one SQLite would show for them.
    if (const auto integer = Parse<std::int64_t>(id); integer && std::to_string(*integer) == id)
        statement.BindInt64(2, *integer);
    if (const auto real = Parse<double>(id); real && RealTextBytes(*real) == id)
        statement.BindDouble(3, *real);
}

void RowKey::RefuseSharedId(SqliteConnection& db, const SceneTable& table) const {
    if (rowid) return;
    SqliteStatement count(db, "select count(*) from scenes" + Where(table));
    Bind(count);
    if (!count.Next()) count.Fail();
    if (count.Int64(0) > 1)
        throw AmbiguousSceneError(
            "The scene's id " + id + " is held by several rows" +
            (table.HasRowids() ? "; give its row id" : " of a table without row ids"));
}

}  // namespace orvanta
