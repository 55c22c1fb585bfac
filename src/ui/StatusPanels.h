#pragma once
// A status bar of fixed-width text panels, as the pages' status bars are laid out
// (for example 200, 200, 200 centred and 50). A bar with no panels stays empty.
#include <QStatusBar>
#include <vector>

class QLabel;

namespace orvanta {

struct PanelSpec {
    int width;
    bool centred = false;
};

class StatusPanels : public QStatusBar {
    Q_OBJECT
  public:
    explicit StatusPanels(const std::vector<PanelSpec>& panels, QWidget* parent = nullptr);
    int panelCount() const { return static_cast<int>(labels_.size()); }
    void setPanelText(int index, const QString& text);
    QString panelText(int index) const;

  private:
    std::vector<QLabel*> labels_;
};

}  // namespace orvanta
