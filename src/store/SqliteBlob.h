#pragma once
// One value of a row opened for incremental I/O, closed with its holder: a clip moves in pieces,
// so that memory does not grow with its size.
#include <cstdint>
#include <string>

struct sqlite3_blob;

namespace orvanta {

class SqliteConnection;

class SqliteBlob {
  public:
    enum class Access { Read, Write };
    // Opens the text or blob in `column` of the row `rowid` of the table `scenes`. Throws with
    // SQLite's message: DatabaseReadError for reading, DatabaseStatementError for writing.
    SqliteBlob(SqliteConnection& db, const std::string& column, std::int64_t rowid, Access access);
    ~SqliteBlob();
    SqliteBlob(const SqliteBlob&) = delete;
    SqliteBlob& operator=(const SqliteBlob&) = delete;

    int Size() const;
    // Both throw like the constructor.
    void Read(void* data, int size, int offset);
    void Write(const void* data, int size, int offset);

  private:
    [[noreturn]] void Fail() const;
    SqliteConnection& db_;
    Access access_;
    sqlite3_blob* blob_ = nullptr;
};

}  // namespace orvanta
