#include "playback/PageControls.h"

#include <QLineEdit>
#include <QMenu>
#include <QSlider>

namespace orvanta {

QSlider* MakeTrackBar(int minimum, int maximum, int value, QWidget* parent) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setRange(minimum, maximum);
    bar->setValue(value);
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

}  // namespace orvanta
