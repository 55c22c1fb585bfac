#pragma once
// What ties the two video pages together: the 40 ms position timer of both players (running only
// while a position may move, so that nothing polls while nothing plays) and the one
// volume shown on both pages (volumeBar and volumeBar kept equal; "Mute" and "Maximum" of either
// page act on volumeBar). The main window makes one after the two pages.
#include <QObject>

class QTimer;

namespace orvanta {

class ScenePage;
class SourcePage;

class PlaybackPages : public QObject {
    Q_OBJECT
  public:
    PlaybackPages(ScenePage& scene, SourcePage& source, QObject* parent = nullptr);

    QTimer* positionTimer;  // every 40 ms while either player advances, and once after

  public slots:
    void ShowPositions();

  private:
    ScenePage& scene_;
    SourcePage& source_;
};

}  // namespace orvanta
