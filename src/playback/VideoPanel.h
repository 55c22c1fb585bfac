#pragma once
// The panel a playback graph is shown in: it paints the graph's newest frame scaled to fit,
// centred with its aspect kept, black around it, and all black while no graph is attached.
// Plain raster painting, so it works on any Qt platform, offscreen included, without a GPU.
#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "playback/PlaybackGraph.h"

namespace orvanta {

class VideoPanel : public QWidget {
    Q_OBJECT
  public:
    explicit VideoPanel(QWidget* parent = nullptr);

    // Shows the graph's frames from now on (frames cross from its streaming threads queued).
    void Attach(PlaybackGraph& graph);
    // Forgets the graph and its last frame: the panel turns black.
    void Detach();

    bool HasFrame() const { return !frame_.image.isNull(); }
    // Frames painted so far (for the benchmarks and tests that wait for a picture).
    std::uint64_t FramesPainted() const { return framesPainted_; }
    // Where the frame is drawn for the panel's current size.
    QRect PictureRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void TakeFrame();

    QPointer<PlaybackGraph> graph_;
    QMetaObject::Connection connection_;
    VideoFrame frame_;
    std::uint64_t framesPainted_ = 0;
};

}  // namespace orvanta
