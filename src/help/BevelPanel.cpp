#include "help/BevelPanel.h"

#include <QPainter>

namespace orvanta {
namespace {

// One bevel: `topLeft` colours the top and left edges, `bottomRight` the other two.
void DrawBevel(QPainter& p, QRect r, const QColor& topLeft, const QColor& bottomRight) {
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

BevelPanel::BevelPanel(QWidget* parent) : QFrame(parent) {}

void BevelPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Shades of the panel's own background, so that the bevel suits light and dark styles alike
    // (a style sheet sets the background but leaves the palette's shade roles as they were).
    const QColor face = palette().color(backgroundRole());
    const bool dark = face.lightness() < 96;
    const QColor light = dark ? face.lighter(170) : face.lighter(130);
    const QColor shadow = dark ? face.darker(170) : face.darker(150);
    const QRect outer = rect();
    DrawBevel(p, outer, shadow, light);
    DrawBevel(p, outer.adjusted(1, 1, -1, -1), light, shadow);
}

}  // namespace orvanta
