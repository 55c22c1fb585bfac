#pragma once
// Field texts of a list read, shared between rows that hold the same value in a column.
#include <sqlite3.h>

#include <QString>
#include <array>
#include <string>
#include <vector>

namespace orvanta {

// A scene list repeats values down its columns: the source file, the scene type, the place, the
// date, the persons. A text seen recently in the same column is handed out again as a shared
// copy of the same QString, which costs no allocation and no memory of its own; a 100 000-row list
// is then read about as fast as SQLite steps through it.
class SharedTexts {
  public:
    explicit SharedTexts(int columns) : columns_(static_cast<size_t>(columns)) {}
    // The text of the column as FieldText gives it.
    QString Text(sqlite3_stmt* stmt, int column);

  private:
    static constexpr size_t kSlots = 64;  // per column, chosen by a hash of the value
    static constexpr int kLongest = 256;  // longer values (descriptions) rarely repeat
    struct Slot {
        int type = 0;  // 0: empty slot
        std::string bytes;
        QString text;
    };
    std::vector<std::array<Slot, kSlots>> columns_;
};

}  // namespace orvanta
