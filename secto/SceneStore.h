#pragma once
// The target database as secto writes it: the table `scenes` exactly as the program reads it,
// made in a new file with 64 KiB pages. Every value goes in bound; every scene is one
// transaction, so an interrupted run leaves a valid database holding every scene it finished.
// Written through the store's SQLite layer, whose column list it shares with the program.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "store/SqliteConnection.h"

namespace orvanta::secto {

// The database cannot be opened, made or written; the text names the file and SQLite's reason.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct SceneRow {
    std::string title, date, time, location;
    std::optional<double> latitude, longitude;
    std::string file;
    double position = 0, duration = 0;
};

class SceneStore {
  public:
    // Opens the database, making the file and the table when they are not there. Refuses a
    // table `scenes` that lacks any of the program's columns.
    explicit SceneStore(const std::string& path);
    SceneStore(const SceneStore&) = delete;
    SceneStore& operator=(const SceneStore&) = delete;

    // True when a scene of `file` starts within `tolerance` seconds of `position`.
    bool Has(const std::string& file, double position, double tolerance);
    // Adds the scene with its clip in one transaction; returns its id.
    std::int64_t Add(const SceneRow& row, const std::vector<std::uint8_t>& clip);

    // The texts secto writes for seconds: three decimals, a point.
    static std::string SecondsText(double seconds);

  private:
    std::string path_;
    SqliteConnection db_;
};

}  // namespace orvanta::secto
