#include "tables/TableImage.h"

#include <QPainter>

namespace orvanta {

TableImage::TableImage(QWidget* parent) : QWidget(parent) {}

void TableImage::setPicture(const QImage& picture, QSize pageSize) {
    picture_ = picture;
    pageSize_ = pageSize.isValid() ? pageSize : picture.size();
    scaled_ = QImage();
    update();
}

void TableImage::setWholePicture(const QImage& picture) {
    // Drawn smaller than the reduced picture, the page looks the same from either; drawn larger
    // (a scale chosen meanwhile), it is drawn again from the whole one.
    const bool drawnSharp = !scaled_.isNull() && scaled_.width() <= picture_.width() &&
                            scaled_.height() <= picture_.height();
    picture_ = picture;
    pageSize_ = picture.size();
    if (!drawnSharp) {
        scaled_ = QImage();
        update();
    }
}

void TableImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    const QSize fitted = pageSize_.scaled(size(), Qt::KeepAspectRatio);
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
                      : source.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPainter painter(this);
    painter.drawImage(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2),
                      scaled_);
}

}  // namespace orvanta
