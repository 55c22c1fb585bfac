#pragma once
// A panel framed by a lowered outer and a raised inner bevel, one pixel each: the classic
// "group of information" look of an about box.
#include <QFrame>

namespace orvanta {

class BevelPanel : public QFrame {
    Q_OBJECT
  public:
    explicit BevelPanel(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace orvanta
