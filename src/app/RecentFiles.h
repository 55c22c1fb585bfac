#pragma once
// The list behind File > Open Recent: the newest first, each path once, at most ten.
#include <QStringList>

namespace orvanta {

class RecentFiles {
  public:
    static constexpr int kMaximum = 10;

    explicit RecentFiles(QStringList files = {});
    // `path` becomes the newest entry.
    void Add(const QString& path);
    void Remove(const QString& path);
    const QStringList& Files() const { return files_; }

  private:
    QStringList files_;
};

}  // namespace orvanta
