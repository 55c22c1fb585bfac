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
    if (scaled_.size() != fitted) {
        // A smooth pass straight from a page of many megapixels to a small size holds the GUI
        // thread for hundreds of milliseconds; a fast pass to twice the size first, then the
        // smooth one, looks the same at a fraction of the cost.
        QImage source = picture_;
        if (source.width() > fitted.width() * 4)
            source = source.scaled(fitted * 2, Qt::KeepAspectRatio, Qt::FastTransformation);
        scaled_ = fitted == source.size()
                      ? source
                      : source.scaled(fitted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QPainter painter(this);
    painter.drawImage(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                      scaled_);
}

}  // namespace orvanta
