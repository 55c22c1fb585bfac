#include "store/ColumnList.h"

namespace orvanta {

std::string FieldColumnList(const char* separator) {
    std::string list;
    for (const TableColumn& column : kFieldColumns) {
        if (!list.empty()) list += separator;
        list += column.name;
    }
    return list;
}

std::string CreateScenesTableSql() {
    std::string sql = "create table scenes (";
    const auto declare = [&sql](const TableColumn& column) {
        sql += column.name;
        if (*column.declaredType) sql += std::string(" ") + column.declaredType;
    };
    for (const TableColumn& column : kFieldColumns) {
        declare(column);
        sql += ", ";
    }
    declare(kClipColumn);
    return sql + ")";
}

}  // namespace orvanta
