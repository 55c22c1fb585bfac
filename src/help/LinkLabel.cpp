#include "help/LinkLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace orvanta {
namespace {

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double Luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr double kReadableContrast = 4.5;

}  // namespace

QColor ReadableLinkColour(const QColor& link, const QColor& background) {
    if (Contrast(link, background) >= kReadableContrast) return link;
    const bool darkBackground = Luminance(background) < 0.18;
    QColor candidate = link.toHsl();
    const int hue = candidate.hslHue();
    const int saturation = candidate.hslSaturation();
    for (int lightness = candidate.lightness(); lightness >= 0 && lightness <= 255;
         lightness += darkBackground ? 5 : -5) {
        candidate.setHsl(hue, saturation, lightness);
        if (Contrast(candidate, background) >= kReadableContrast) return candidate.toRgb();
    }
    return darkBackground ? QColor(Qt::white) : QColor(Qt::black);
}

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QColor LinkLabel::LinkColour() const {
    return ReadableLinkColour(palette().color(QPalette::Link), palette().color(backgroundRole()));
}

// Drawn here rather than by QLabel: an application style sheet's text colour would otherwise
// override the link colour.
void LinkLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(LinkColour());
    p.drawText(contentsRect(), int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0), text());
    if (hasFocus()) {
        p.setPen(QPen(LinkColour(), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

// Like a button: the click counts when the press and the release both fall on the label.
void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click) emit clicked();
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(event);
}

}  // namespace orvanta
