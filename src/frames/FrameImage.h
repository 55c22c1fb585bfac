#pragma once
// frameImage of the scene images page: draws its picture scaled to its own size with the picture's
// aspect ratio kept, centred (the page sizes it to fill the scroll box or to a fixed zoom).
#include <QImage>
#include <QWidget>

namespace orvanta {

class FrameImage : public QWidget {
    Q_OBJECT
  public:
    explicit FrameImage(QWidget* parent = nullptr);
    const QImage& picture() const { return picture_; }
    // Takes a copy of `image` as the picture (it does not follow later changes of `image`).
    void setPicture(const QImage& image);
    QSize sizeHint() const override { return {10, 10}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture_;
};

}  // namespace orvanta
