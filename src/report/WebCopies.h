#pragma once
// Web-playable copies for the report: a WebM copy of an Ogg clip (VP8 video, Vorbis audio, made
// with FFmpeg's libraries) and a poster picture (a JPEG of the frame in the middle of the clip).
// Plain C++; failures are thrown carrying FFmpeg's own message.
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <vector>

namespace orvanta {

struct WebCopyError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The poster's largest width in pixels; smaller clips keep their size.
constexpr int kPosterWidth = 480;

struct WebCopyJob {
    QString clip;    // the Ogg clip
    QString webm;    // the WebM copy to write
    QString poster;  // the JPEG to write
};

// Makes one job's two files, each written under a temporary name and renamed when complete.
// Returns false, writing nothing, when stopped early by `cancel`. Throws WebCopyError naming the
// clip and carrying FFmpeg's words.
bool MakeWebCopy(const WebCopyJob& job, const std::atomic<bool>& cancel);

struct WebCopiesOutcome {
    int made = 0;
    bool cancelled = false;
    QStringList failures;  // "<clip>: <FFmpeg's words>" of each job that failed
};

// Runs the jobs on one worker per core. `progress(done)` is called on the calling thread whenever
// a job ends (and every few tenths of a second between), and returns false to cancel.
WebCopiesOutcome MakeWebCopies(const std::vector<WebCopyJob>& jobs,
                               const std::function<bool(int done)>& progress);

}  // namespace orvanta
