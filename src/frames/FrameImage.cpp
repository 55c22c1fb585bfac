#include "frames/FrameImage.h"

#include <QPainter>
#include <cstring>

namespace orvanta {

FrameImage::FrameImage(QWidget* parent) : QWidget(parent) {}

void FrameImage::setPicture(const QImage& image) {
    // Copied into the picture's own pixels when the size stays: sharing them instead would make
    // the next frame written into `image` copy all of it to a fresh allocation first.
    if (picture_.size() == image.size() && picture_.format() == image.format() &&
        picture_.isDetached() && !picture_.isNull())
        std::memcpy(picture_.bits(), image.constBits(),
                    static_cast<std::size_t>(image.sizeInBytes()));
    else
        picture_ = image.copy();
    update();
}

void FrameImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull() || width() <= 0 || height() <= 0) return;
    QSize target = picture_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect where((width() - target.width()) / 2, (height() - target.height()) / 2,
                      target.width(), target.height());
    QPainter painter(this);
    painter.drawImage(where, picture_);
}

}  // namespace orvanta
