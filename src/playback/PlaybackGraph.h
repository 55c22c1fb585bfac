#pragma once
// One playback graph: a GStreamer playbin on a file, with picture and sound. No widgets: the
// picture leaves as QImage frames through TakeFrame, announced by frameReady; the sound goes to
// the desktop's sound output (or a sink that keeps time and discards the sound where none opens).
// Times at this interface are GStreamer's own: 64-bit counts of nanoseconds.
#include <gst/app/gstappsink.h>

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>

#include "playback/GstHandles.h"

namespace orvanta {

// Why a graph could not be made: `message` says what failed, in words for the user ("GStreamer
// could not ..."), `detail` GStreamer's own.
struct GraphFailure {
    QString message;
    QString detail;
};

// The newest picture and the size it is meant to be shown at (pixel aspect applied).
struct VideoFrame {
    QImage image;
    QSizeF displaySize;
};

class PlaybackGraph : public QObject {
    Q_OBJECT
  public:
    // Initialises GStreamer, makes the playbin with its video and audio outputs and takes its bus.
    // Returns null and fills `failure` when a step fails; nothing made is kept.
    static std::unique_ptr<PlaybackGraph> Create(GraphFailure* failure);
    // Stops the pipeline (its streaming threads end before anything is freed).
    ~PlaybackGraph() override;

    // Opens the file and starts prerolling; returns at once. False with GStreamer's message in
    // `detail` when the pipeline refuses outright; otherwise prerolled or failed follows.
    bool StartRender(const QString& file, QString* detail = nullptr);
    // The first ASYNC_DONE came: the first picture is out and the duration is known.
    bool Prerolled() const { return prerolled_.load(); }

    const QString& File() const { return file_; }
    // No sound output opened, so the sound is dropped (the picture still plays at its pace).
    bool Silent() const { return silent_; }

    bool Run();    // start or resume; false when the pipeline refuses
    void Pause();  // takes effect asynchronously, as a graph's pause does
    // GStreamer's error and debug text of the oldest failure not yet read, or nothing.
    QString TakeError();
    // True from Run until Pause or the end of the clip, and while a seek has not landed: only
    // then can the position change.
    bool Advancing();

    std::int64_t Duration();         // 0 while unknown
    std::int64_t CurrentPosition();  // the last known position when the pipeline cannot say
    // Playback continues (or, when paused, will continue) from `target`; the rate is kept.
    // A negative target counts as the start. While an earlier seek is still on its way, the
    // target waits and only the newest waiting target is sought, once that seek has landed
    // (looked at with the position): a drag of the bar never queues a seek per value.
    void SetPositions(std::int64_t target);
    // Seeks handed to the pipeline so far (for tests and benchmarks).
    int SeeksIssued() const { return seeksIssued_; }
    // The speed factor; the sound keeps its pitch. The position is kept.
    void SetRate(double rate);
    double Rate() const { return rate_; }

    void SetVolume(double linear);  // 0..1
    double Volume() const;

    // The newest frame, handed over once (a null image when none came since the last take).
    VideoFrame TakeFrame();
    // Frames that reached the video output, and those it dropped as too late (video QoS).
    std::uint64_t FramesDelivered() const { return framesDelivered_.load(); }
    std::uint64_t FramesDropped() const;

  signals:
    // Emitted on a streaming thread when a new frame waits in TakeFrame; connect it queued.
    // Not emitted again until the frame has been taken, so frames never pile up.
    void frameReady();
    // Emitted on the thread that posted the bus message; connect them queued. prerolled comes
    // once, with the first ASYNC_DONE; failed with GStreamer's text of the first error before it.
    void prerolled();
    void failed(const QString& detail);

  private:
    PlaybackGraph() = default;
    void OnSample(GstSample* sample);  // streaming thread
    void DrainBus();
    static GstFlowReturn NewSample(GstAppSink* sink, gpointer self);
    static GstFlowReturn NewPreroll(GstAppSink* sink, gpointer self);
    static GstBusSyncReply WatchBus(GstBus* bus, GstMessage* message, gpointer self);

    ElementPtr playbin_;
    ElementPtr videoSink_;
    BusPtr bus_;
    QString file_;
    double rate_ = 1.0;
    std::int64_t lastPosition_ = 0;
    bool running_ = false;
    bool silent_ = false;
    bool ended_ = false;  // the end of the stream reached the bus
    // A seek whose new position the pipeline has not reached yet (until its ASYNC_DONE).
    bool seekPending_ = false;
    std::int64_t seekTarget_ = 0;
    bool seekWaiting_ = false;  // seekTarget_ is still to be sought
    int seeksIssued_ = 0;
    std::atomic<bool> prerolled_{false};
    std::atomic<bool> failed_{false};
    std::atomic<bool> closing_{false};  // the graph is being torn down: nothing more is told
    bool Seek(std::int64_t target);

    QMutex frameMutex_;
    VideoFrame frame_;
    bool framePending_ = false;
    std::atomic<std::uint64_t> framesDelivered_{0};
};

}  // namespace orvanta
