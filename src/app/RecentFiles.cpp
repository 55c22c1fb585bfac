#include "app/RecentFiles.h"

namespace orvanta {

RecentFiles::RecentFiles(QStringList files) {
    // A hand-edited settings file may hold repeats, empty entries or more than ten.
    for (QString& file : files) {
        if (!file.isEmpty() && !files_.contains(file) && files_.size() < kMaximum)
            files_ << std::move(file);
    }
}

void RecentFiles::Add(const QString& path) {
    files_.removeAll(path);
    files_.prepend(path);
    while (files_.size() > kMaximum) files_.removeLast();
}

void RecentFiles::Remove(const QString& path) { files_.removeAll(path); }

}  // namespace orvanta
