#pragma once
// One playback graph: a GStreamer playbin on a file, with picture and sound. No widgets: the
// picture leaves as QImage frames through TakeFrame, announced by frameReady; the sound goes to
// the default audio output (or a sink that keeps time and discards the sound where there is none).
// Times at this interface are 64-bit counts of 100 ns.
#include <gst/app/gstappsink.h>

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "playback/GstHandles.h"

namespace orvanta {

// Why a graph could not be made: `message` is the text for the user, `detail` GStreamer's own.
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

    // Opens the file and waits until the pipeline has prerolled (the first picture is out) or
    // has failed, at most `timeout`. False with GStreamer's message in `detail` on failure.
    bool RenderFile(const QString& file, QString* detail = nullptr,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10));
    const QString& File() const { return file_; }

    bool Run();    // start or resume; false when the pipeline refuses
    void Pause();  // takes effect asynchronously, as a graph's pause does
    // GStreamer's error and debug text of the oldest failure not yet read, or nothing.
    QString TakeError();
    // True from Run until Pause or the end of the clip: only then can the position change.
    bool Advancing();

    std::int64_t Duration();         // 0 while unknown
    std::int64_t CurrentPosition();  // the last known position when the pipeline cannot say
    // Playback continues (or, when paused, will continue) from `target`; the rate is kept.
    // A negative target counts as the start.
    void SetPositions(std::int64_t target);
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

  private:
    PlaybackGraph() = default;
    void OnSample(GstSample* sample);  // streaming thread
    void DrainBus();
    static GstFlowReturn NewSample(GstAppSink* sink, gpointer self);
    static GstFlowReturn NewPreroll(GstAppSink* sink, gpointer self);

    ElementPtr playbin_;
    ElementPtr videoSink_;
    BusPtr bus_;
    QString file_;
    double rate_ = 1.0;
    std::int64_t lastPosition_ = 0;
    bool running_ = false;
    bool ended_ = false;  // the end of the stream reached the bus
    // A seek whose new position the pipeline has not reached yet (until its ASYNC_DONE).
    bool seekPending_ = false;
    std::int64_t seekTarget_ = 0;

    QMutex frameMutex_;
    VideoFrame frame_;
    bool framePending_ = false;
    std::atomic<std::uint64_t> framesDelivered_{0};
};

}  // namespace orvanta
