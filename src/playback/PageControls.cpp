#include "playback/PageControls.h"

#include <QLineEdit>
#include <QMenu>
#include <QProxyStyle>
#include <QSlider>
#include <QVBoxLayout>

#include "ui/StatusPanels.h"

namespace orvanta {

QSlider* MakeTrackBar(int minimum, int maximum, int value, QWidget* parent) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setRange(minimum, maximum);
    bar->setValue(value);
    return bar;
}

namespace {

// The left button sets the bar to the point clicked, as the middle button does by default.
class JumpToClickStyle : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons) return Qt::LeftButton | Qt::MiddleButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

QSlider* MakePositionBar(QWidget* parent) {
    QSlider* bar = MakeTrackBar(0, 0, 0, parent);
    // A proxy of the application's style, owned by the bar; the visual style sheet still applies.
    auto* style = new JumpToClickStyle;
    style->setParent(bar);
    bar->setStyle(style);
    return bar;
}

QLineEdit* MakeNumberBox(QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setReadOnly(true);
    box->setFixedWidth(40);
    return box;
}

void UseContextMenu(QMenu* menu, const std::vector<QWidget*>& widgets) {
    for (QWidget* widget : widgets) {
        widget->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(
            widget, &QWidget::customContextMenuRequested, menu,
            [menu, widget](const QPoint& at) { menu->popup(widget->mapToGlobal(at)); });
    }
}

StatusPanels* LayOutVideoPage(QWidget* page, QWidget* picture, QWidget* controls) {
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(picture, 1);
    column->addWidget(controls);

    auto* statusBar = new StatusPanels({{200}, {200}, {200, true}, {50}}, page);
    statusBar->hide();
    return statusBar;
}

}  // namespace orvanta
