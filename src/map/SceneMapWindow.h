#pragma once
// The "Scene map" tool window: the map page in an embedded browser, the zoom bar and the map type
// menu. Created hidden at start-up; closing it only hides it. The page is rebuilt on every scene
// activation (RebuildPage), visible or not, so a rebuild writes the file and starts navigation
// without waiting for the page to load. The page answers through a MapBridge: a marker click
// chooses its scene, a right-click offers to place the current scene there.
#include <QMainWindow>
#include <functional>

#include "map/MapPage.h"
#include "state/AppState.h"
#include "store/SceneGrid.h"

class QAction;
class QActionGroup;
class QMenu;
class QSlider;
class QStatusBar;
class QWebEngineView;

namespace orvanta {

class MapBridge;
class SceneSession;

class SceneMapWindow : public QMainWindow {
    Q_OBJECT

  public:
    SceneMapWindow(AppState& state, const SceneGrid& grid, QWidget* parent = nullptr);

    // Rebuilds the page whenever `session` activates a scene (once its clip is out) or saves one,
    // so a place set and saved shows at once.
    void Follow(SceneSession& session);
    // Whether a scene of an open database is active (Follow keeps it); only such a scene is marked
    // as the current one and can be given a place.
    void SetSceneActive(bool active) { sceneActive_ = active; }
    // Where a rebuild started by this window's own controls (zoom bar, map type) reports a failure
    // to write the page; main passes the message display of its Dialogs. Without one the message
    // goes to the status bar.
    void SetFailureDisplay(std::function<void(const QString&)> show) {
        showFailure_ = std::move(show);
    }

    QWebEngineView* browser;
    QSlider* zoomBar;  // zoom level 0..21
    QStatusBar* statusBar;
    QMenu* mapTypeMenu;
    QAction* roadmapAction;
    QAction* satelliteAction;
    QAction* hybridAction;
    QAction* terrainAction;
    QMenu* locationMenu;         // offered on a right-click on the map
    QAction* setLocationAction;  // "Set location of scene <id> here"
    MapBridge* bridge;

  signals:
    // A marker was clicked: its scene's row in the scenes list.
    void sceneChosen(int row);
    // "Set location of scene <id> here" was chosen for the current scene.
    void locationChosen(double latitude, double longitude);

  public slots:
    // Rebuilds the page for the grid's current row, writes MapPageFile and navigates the browser
    // to it. Throws std::runtime_error (message for the user) when the page cannot be written; the
    // browser is then left as it was.
    void RebuildPage();
    // RebuildPage for callers that go on whatever happens (a scene activation, this window's own
    // controls): a failure is logged and shown through the failure display.
    void RebuildReportingFailure();
    void ShowRoadmap();
    void ShowSatellite();
    void ShowHybrid();
    void ShowTerrain();

  private slots:
    void ApplyZoom();
    void ChooseMarkerScene(int marker);
    void OfferLocation(double latitude, double longitude);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Check(QAction* item);
    MapType CheckedMapType() const;

    AppState& state_;
    const SceneGrid& grid_;
    QActionGroup* mapTypes_;
    MapPageBuilder builder_;
    bool loadedWhileHidden_ = false;  // the page is reloaded when the window first shows
    std::function<void(const QString&)> showFailure_;
    bool sceneActive_ = false;
    double offeredLatitude_ = 0, offeredLongitude_ = 0;
};

}  // namespace orvanta
