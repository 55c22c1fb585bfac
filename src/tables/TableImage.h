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

    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture_;
    QImage scaled_;  // the picture at the size last drawn, so scrolling does not rescale it
};

}  // namespace orvanta
