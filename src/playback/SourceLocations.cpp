#include "playback/SourceLocations.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "text/TextRoutines.h"

namespace orvanta {

std::optional<QString> SourceLocations::Find(const QString& recorded) const {
    const auto hit = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const auto& entry) { return entry.first == recorded; });
    if (hit == entries_.end()) return std::nullopt;
    return hit->second;
}

bool IsExistingFile(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

std::optional<QString> LocateSourceVideo(const QString& recorded, const QString& databasePath,
                                         const SourceLocations& locations) {
    if (IsExistingFile(recorded)) return recorded;
    if (!databasePath.isEmpty()) {
        // The database is a local file, so its folder is split at this platform's separator.
        const QString beside =
            QFileInfo(databasePath).path() + QDir::separator() + FileNameOf(recorded);
        if (IsExistingFile(beside)) return beside;
    }
    return locations.Find(recorded);
}

}  // namespace orvanta
