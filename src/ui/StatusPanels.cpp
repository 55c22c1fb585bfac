#include "ui/StatusPanels.h"

#include <QLabel>

namespace orvanta {

StatusPanels::StatusPanels(const std::vector<PanelSpec>& panels, QWidget* parent)
    : QStatusBar(parent) {
    setFixedHeight(19);
    setSizeGripEnabled(false);
    for (const PanelSpec& spec : panels) {
        auto* label = new QLabel(this);
        label->setFixedWidth(spec.width);
        label->setAlignment((spec.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        addWidget(label);
        labels_.push_back(label);
    }
}

void StatusPanels::setPanelText(int index, const QString& text) {
    if (index >= 0 && index < panelCount()) labels_[static_cast<size_t>(index)]->setText(text);
}

QString StatusPanels::panelText(int index) const {
    if (index < 0 || index >= panelCount()) return {};
    return labels_[static_cast<size_t>(index)]->text();
}

}  // namespace orvanta
