#pragma once
// The source videos that the user located by hand during this run: each recorded File value
// (compared exactly, case and all) paired with the path chosen for it. Entries are only added;
// opening a database empties the table. Nothing of it is written to disk.
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

class SourceLocations {
  public:
    void Add(const QString& recorded, const QString& chosen) {
        entries_.emplace_back(recorded, chosen);
    }
    // The path chosen for the recorded value; the earliest entry wins.
    std::optional<QString> Find(const QString& recorded) const;
    void Clear() { entries_.clear(); }
    int Count() const { return static_cast<int>(entries_.size()); }

  private:
    std::vector<std::pair<QString, QString>> entries_;
};

// Where the source video of a scene is, without asking anyone: the recorded path if it names an
// existing file, else the file of the same name beside the database (the name taken after the
// last '\' or '/', since databases may come from Windows), else the path located before by hand
// (used as it stands). Nothing when only the user can tell.
std::optional<QString> LocateSourceVideo(const QString& recorded, const QString& databasePath,
                                         const SourceLocations& locations);

// True only for an existing file (links followed), as a file test of the players needs it.
bool IsExistingFile(const QString& path);

}  // namespace orvanta
