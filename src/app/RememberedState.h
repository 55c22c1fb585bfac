#pragma once
// What the program remembers between runs, in the user's settings file (QSettings' user scope,
// ~/.config/Orvanta/Orvanta.conf, beside the named settings): the windows' places, the recent
// databases, the last database, the volume, the pages' scale and table choices and the map's zoom
// and type. A damaged or unwritable file costs only this memory: every read falls back to the
// first-start value and a failed write is logged.
#include <QSettings>
#include <QString>
#include <vector>

#include "app/RecentFiles.h"

class QAction;
class QComboBox;
class QSlider;
class QWidget;

namespace orvanta {

class RememberedState {
  public:
    // The controls whose choice outlives the run.
    struct Controls {
        QSlider* volume = nullptr;
        std::vector<QComboBox*> choices;  // each under its object name
        QSlider* mapZoom = nullptr;
        std::vector<QAction*> mapTypes;  // checkable; the checked one is kept
    };

    RememberedState();

    // Each window by its object name: the remembered place when there is a usable one, else its
    // share of the screen it is on (ArrangeFirstStart).
    void PlaceWindows(const std::vector<QWidget*>& windows);
    // Their places and whether each was open.
    void SaveWindows(const std::vector<QWidget*>& windows);
    // Those of `windows` that were open when the program last ended.
    std::vector<QWidget*> OpenAtExit(const std::vector<QWidget*>& windows) const;
    void RestoreControls(const Controls& controls);
    void SaveControls(const Controls& controls);

    // At start with no database named: the last one, when that is wanted and it still exists.
    QString DatabaseToReopen() const;
    QString LastDatabase() const;
    // A database was opened: it heads the recent list and becomes the last one (written at once).
    void DatabaseOpened(const QString& path);
    void ForgetRecent(const QString& path);
    const RecentFiles& Recent() const { return recent_; }

  private:
    void Write();

    QSettings settings_;
    RecentFiles recent_;
};

}  // namespace orvanta
