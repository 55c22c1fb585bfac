#pragma once
// Which files the scene maker gets when the person names a folder (or drops one): the video files
// in it and in every folder below it, recognised by name. Files named one by one are taken as
// they are: the person chose them, and secto reports one it cannot read.
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>

namespace orvanta {

// True for a name with one of the usual video extensions, in any case.
bool IsVideoFileName(const QString& name);

// The open dialog's filter: the video files first, then all files.
QString VideoFileFilter();

// The video files in `folder` and below it (hidden ones and linked folders left out): a folder's
// own files, then those of its subfolders, each in natural name order ("2" before "10"). Stops
// with what it has once `abandon` is set.
QStringList VideosInFolder(const QString& folder, const std::atomic<bool>& abandon);

// Looks through folders on a thread of its own (a WorkerThread), so that a large or slow folder
// never holds up the window; requests are answered one at a time, in the order made.
class VideoSearch : public QObject {
    Q_OBJECT
  public:
    // Set by the owner when no answer is wanted any more; the search at hand ends early.
    std::atomic<bool> abandon{false};

  public slots:
    // `paths`: files (kept as they are) and folders (replaced by the videos in them).
    void Expand(const QStringList& paths);

  signals:
    void Found(const QStringList& requested, const QStringList& files);
};

}  // namespace orvanta
