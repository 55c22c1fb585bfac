#include "playback/VideoPanel.h"

#include <QPainter>

namespace orvanta {

VideoPanel::VideoPanel(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted each time; nothing behind the panel needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(16, 16);
}

void VideoPanel::Attach(PlaybackGraph& graph) {
    Detach();
    graph_ = &graph;
    connection_ = connect(&graph, &PlaybackGraph::frameReady, this, &VideoPanel::TakeFrame,
                          Qt::QueuedConnection);
}

void VideoPanel::Detach() {
    disconnect(connection_);
    graph_.clear();
    frame_ = {};
    update();
}

void VideoPanel::TakeFrame() {
    // A notice may arrive after its graph was released; only the attached graph is shown.
    if (!graph_ || sender() != graph_.data()) return;
    VideoFrame frame = graph_->TakeFrame();
    if (frame.image.isNull()) return;
    frame_ = std::move(frame);
    update();
}

QRect VideoPanel::PictureRect() const {
    if (frame_.image.isNull() || frame_.displaySize.isEmpty()) return {};
    const QSizeF fitted = frame_.displaySize.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QSize whole(qMax(1, qRound(fitted.width())), qMax(1, qRound(fitted.height())));
    return QRect(QPoint((width() - whole.width()) / 2, (height() - whole.height()) / 2), whole);
}

void VideoPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect picture = PictureRect();
    if (picture.isEmpty()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // Black only around the picture: the picture itself covers the rest.
    const QRegion around = QRegion(rect()).subtracted(QRegion(picture));
    for (const QRect& part : around) painter.fillRect(part, Qt::black);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(picture, frame_.image);
    ++framesPainted_;
}

}  // namespace orvanta
