#include "tables/TableImage.h"

#include <QPainter>

namespace orvanta {

TableImage::TableImage(QWidget* parent) : QWidget(parent) {}

void TableImage::setPicture(const QImage& picture) {
    picture_ = picture;
    scaled_ = QImage();
    update();
}

void TableImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
    if (fitted.isEmpty()) return;
    if (scaled_.size() != fitted)
        scaled_ = fitted == picture_.size()
                      ? picture_
                      : picture_.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(this);
    painter.drawImage(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                      scaled_);
}

}  // namespace orvanta
