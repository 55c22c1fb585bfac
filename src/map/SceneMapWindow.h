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
#include "store/SceneDatabase.h"
#include "store/SceneList.h"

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
    explicit SceneMapWindow(AppState& state, QWidget* parent = nullptr);

    // Rebuilds the page whenever `session` activates a scene (once its clip is out) or saves one,
    // so a place set and saved shows at once; the markers come from its list snapshot.
    void Follow(SceneSession& session);
    // The scenes the page shows and the active one (Follow keeps them; tests set them). Only an
    // active scene is marked as the current one and can be given a place.
    void ShowScenes(SceneListSnapshot list, const SceneKey& active);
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
    // A marker was clicked: its scene.
    void sceneChosen(const SceneKey& key);
    // "Set location of scene <id> here" was chosen for the current scene.
    void locationChosen(double latitude, double longitude);

  public slots:
    // Rebuilds the page for the active scene, writes MapPageFile and navigates the browser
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
    // The active scene's row in the list, if it is there.
    std::optional<size_t> ActiveRow() const;

    AppState& state_;
    SceneListSnapshot list_ = std::make_shared<const SceneList>();
    SceneKey active_;
    QActionGroup* mapTypes_;
    MapPageBuilder builder_;
    bool loadedWhileHidden_ = false;  // the page is reloaded when the window first shows
    std::function<void(const QString&)> showFailure_;
    double offeredLatitude_ = 0, offeredLongitude_ = 0;
};

}  // namespace orvanta
