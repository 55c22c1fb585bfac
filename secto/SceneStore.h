#pragma once
// The target database as secto writes it: the table `scenes` as the program reads it, made in a
// new file with 64 KiB pages, numbers stored as numbers. Every value goes in bound; every scene is
// one transaction, so an interrupted run leaves a valid database holding every scene it finished.
// Written through the store's SQLite layer, whose column list it shares with the program.
#include <atomic>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"
#include "store/SqliteConnection.h"

namespace orvanta::secto {

// The database cannot be opened, made or written, or is not one secto may write into; the text
// names the file and the reason (SQLite's own where it has one).
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The table refused one row (a constraint or a trigger); the database itself can take others.
struct RowRefused : StoreError {
    using StoreError::StoreError;
};

struct SceneRow {
    std::string title, date, time, location;
    std::optional<double> latitude, longitude;
    std::string file;
    double position = 0, duration = 0;
};

// One secto at a time writes into a database: a second run waits until the first has ended and
// then finds its scenes there. The lock is an open file description lock on one byte of the
// database file that SQLite never locks (its own are 512 bytes from 1 GiB on, in a page it never
// uses), so it neither meets SQLite's locks nor those of a program reading the file meanwhile,
// and it goes with the process however that ends.
class WriterLock {
  public:
    // Opens the database file, making an empty one (a new database) when there is none unless
    // `make` is false. Throws StoreError.
    explicit WriterLock(const std::string& path, bool make = true);
    // Takes the lock without waiting: false while another secto holds it. Where the file system
    // keeps no record locks it counts as taken, but not as held.
    bool TryTake();
    // Takes the lock, waiting while another secto holds it; false when `stop` is set meanwhile.
    bool TakeWaiting(const std::atomic<bool>& stop);
    // True when the lock keeps every other secto out.
    bool Held() const { return held_; }

  private:
    std::string path_;
    UniqueFd fd_;
    bool held_ = false;
};

// The title of a source's scene numbered `number` (from 1): "VIDEO.mp4, scene 3".
std::string SceneTitle(const std::string& file, size_t number);

// The table that notes the slices a part was made of.
inline constexpr char kSlicesTable[] = "secto_slices";

class SceneStore {
  public:
    // Opens the database that `lock` (taken) holds, making the table when it is not there.
    // Before anything is written, refuses a file that holds other tables and no `scenes` unless
    // `addTable`, a table `scenes` that lacks any of the program's columns, and one with a column
    // secto cannot fill (NOT NULL without a default); the message names them.
    SceneStore(const std::string& path, bool addTable, WriterLock lock);
    SceneStore(const SceneStore&) = delete;
    SceneStore& operator=(const SceneStore&) = delete;

    // Where the scenes of `file` in the database start, in seconds, in no order.
    std::vector<double> Positions(const std::string& file);
    // Adds the scene with its clip in one transaction and returns its id, a number no other row
    // holds whatever the type of the id column. Where the lock is not held, another run may
    // write meanwhile: nothing is added then when a scene of the file already starts within
    // `tolerance` of its position. Throws RowRefused when the table refuses the row, StoreError
    // when the database cannot be written.
    std::optional<std::int64_t> Add(const SceneRow& row, const std::vector<std::uint8_t>& clip,
                                    double tolerance);
    // Notes that the scenes of `file` from `start` to `end` (0: its end) were made as a slice,
    // whose titles number the scenes from the slice's start: the merge numbers them along the
    // whole file. Kept in the table secto_slices beside scenes.
    void NoteSlice(const std::string& file, double start, double end);

    // For the merge, which writes rows of its own through the same checks.
    SqliteConnection& Connection() { return db_; }
    // The id above every id in the table (inside the caller's transaction).
    std::int64_t NextId();

  private:
    void Prepare(bool addTable);
    bool Holds(const std::string& file, double position, double tolerance);

    std::string path_;
    // Declared before the connection, so it goes after it: closing a descriptor of the file while
    // SQLite holds its locks would drop them.
    WriterLock lock_;
    SqliteConnection db_;
    bool idIsRowid_ = false;           // ids are the rowid: the largest is found at once
    bool coordinatesNotNull_ = false;  // the table wants a value even where there is no place
};

}  // namespace orvanta::secto
