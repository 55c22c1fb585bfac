#pragma once
// The picture of a table page, drawn scaled to the widget's size with its aspect ratio kept and
// centred (an image with Stretch, Proportional and Center on).
#include <QImage>
#include <QWidget>

namespace orvanta {

class TableImage : public QWidget {
    Q_OBJECT
  public:
    explicit TableImage(QWidget* parent = nullptr);

    // Shows `picture`; `pageSize` is the page's own size when `picture` is a reduced decode of
    // it, drawn at the same place and size as the page would be.
    void setPicture(const QImage& picture, QSize pageSize = QSize());
    // The whole page of the reduced picture shown: what is drawn at the present size stays, so
    // the GUI thread scales nothing until the size changes (unless drawn larger than reduced).
    void setWholePicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    QSize pageSize() const { return pageSize_; }
    bool showsReducedPicture() const { return picture_.size() != pageSize_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture_;
    QSize pageSize_;
    QImage scaled_;  // the picture at the size last drawn, so scrolling does not rescale it
};

}  // namespace orvanta
