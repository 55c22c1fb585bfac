#pragma once
// An SQLite VFS that passes everything to the default one, except that a database file can be
// told to read ahead: while that is on, reads are served from a window of consecutive bytes that
// is filled by one large read. A clip's overflow pages then cost one system call per window
// instead of one per 4 KiB page, and memory stays at one window.
#include <sqlite3.h>

namespace orvanta {

// The name to pass to sqlite3_open_v2; registers the VFS on first use. Null when it cannot be
// registered (the default VFS is then used).
const char* ReadAheadVfsName();

// Switches read-ahead on for the main database file of `db` for the life of the object. Only for
// reads under a lock that the caller holds throughout (an open statement, a write transaction):
// the window is dropped whenever a lock is released or anything is written over it.
class ReadAheadScope {
  public:
    explicit ReadAheadScope(sqlite3* db);
    ~ReadAheadScope();
    ReadAheadScope(const ReadAheadScope&) = delete;
    ReadAheadScope& operator=(const ReadAheadScope&) = delete;

  private:
    sqlite3* db_;
};

}  // namespace orvanta
