#pragma once
// A file dropped onto any of the given windows (or any control in them, the map's browser
// included) is opened as File > Open opens a chosen file.
#include <QObject>
#include <functional>
#include <vector>

class QWidget;

namespace orvanta {

class DatabaseDrop : public QObject {
    Q_OBJECT
  public:
    // Installed on the application, so that controls which take drops themselves (text fields,
    // the browser) do not swallow a database; removed on destruction.
    DatabaseDrop(std::vector<QWidget*> windows, std::function<void(const QString&)> open);
    ~DatabaseDrop() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::vector<QWidget*> windows_;
    std::function<void(const QString&)> open_;
};

}  // namespace orvanta
