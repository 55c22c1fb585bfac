#include "store/SharedTexts.h"

#include <cstring>

#include "store/SqliteStatement.h"

namespace orvanta {

QString SharedTexts::Text(sqlite3_stmt* stmt, int column) {
    const int type = sqlite3_column_type(stmt, column);
    if (type == SQLITE_NULL) return QString();
    const char* bytes;
    int size;
    double real;
    if (type == SQLITE_FLOAT) {
        // Keyed by the value's bits: the text is made from the number, not from SQLite's text.
        real = sqlite3_column_double(stmt, column);
        bytes = reinterpret_cast<const char*>(&real);
        size = sizeof real;
    } else {
        bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        size = sqlite3_column_bytes(stmt, column);
    }
    if (size > kLongest) return FieldText(stmt, column);
    std::uint32_t hash = 2166136261u;  // FNV-1a
    for (int i = 0; i < size; ++i) hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
    Slot& slot = columns_[static_cast<size_t>(column)][hash % kSlots];
    if (slot.type == type && slot.bytes.size() == static_cast<size_t>(size) &&
        std::memcmp(slot.bytes.data(), bytes, static_cast<size_t>(size)) == 0)
        return slot.text;
    slot.type = type;
    slot.bytes.assign(bytes, static_cast<size_t>(size));
    slot.text = type == SQLITE_FLOAT ? RealText(real) : QString::fromUtf8(bytes, size);
    return slot.text;
}

}  // namespace orvanta
