#pragma once
// A label that acts as a link: link colour, hand pointer, and a click signal; Tab reaches it and
// Enter or Space follows it.
#include <QColor>
#include <QLabel>

namespace orvanta {

// `link` itself when it reads well on `background`, else the same hue made lighter (on a dark
// background) or darker (on a light one) until it does. A dark application style sheet leaves
// the palette's link colour at its light-theme dark blue, which is unreadable there.
QColor ReadableLinkColour(const QColor& link, const QColor& background);

class LinkLabel : public QLabel {
    Q_OBJECT
  public:
    explicit LinkLabel(QWidget* parent = nullptr);

    // The colour the text is drawn in: the palette's link colour, made readable on the
    // label's background.
    QColor LinkColour() const;

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool pressed_ = false;
};

}  // namespace orvanta
