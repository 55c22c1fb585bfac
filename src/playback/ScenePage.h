#pragma once
// The page "Scene video": the scene's clip (AppState::SceneVideoFile) played into videoPanel, with
// the position bar, Play and Pause, the speed and the program's volume. The main window puts the
// page into its tab and statusBar at its bottom, and calls the handlers below by name.
#include <QWidget>
#include <memory>

#include "platform/Dialogs.h"
#include "platform/StatusPanels.h"
#include "playback/OutputVolume.h"
#include "playback/PlaybackGraph.h"
#include "playback/PlayerControls.h"
#include "playback/VideoPanel.h"
#include "state/AppState.h"

namespace orvanta {

// The control widgets (positionBar, playButton, speedBar, volumeMenu, ...) are those of its
// PlayerControls.
class ScenePage : public QWidget, public TransportWidgets, public SpeedWidgets {
    Q_OBJECT
  public:
    ScenePage(AppState& state, Dialogs& dialogs, QWidget* parent = nullptr);
    ~ScenePage() override;  // releases the graph

    VideoPanel* videoPanel;
    // Created here, placed by the main window (it is not part of this page's layout).
    StatusPanels* statusBar;

    // The program's sound level, which the source page's graph shares.
    OutputVolume& Volume() { return volume_; }
    // The scene graph while SceneGraphReady is set, else null.
    PlaybackGraph* SceneGraph() const { return sceneGraph_.get(); }
    // The scene half of the position timer.
    void ShowPosition();
    // Forgets the previous scene: the texts of the status bar and the bar's position.
    void ClearScene();

    // The graph made last has prerolled and was started (or left paused).
    bool ScenePrerolled() const { return prerolled_; }

  signals:
    // The position may move from now on (played, resumed, sought): the position display wakes.
    void positionMayMove();
    // ApplyVolume has set the volume to `percent`; the source page's bar follows.
    void volumeChanged(int percent);

  public slots:
    void PlayScene();   // Play
    void PauseScene();  // Pause
    void StopScene();
    void SeekToBar();
    void ApplySpeed();
    void SetNormalSpeed();
    void ApplyVolume();
    void Mute();
    void SetMaximumVolume();
    void FitVideo();

  private:
    void BuildControls();
    bool prerolled_ = false;
    // The new graph has prerolled: its duration, rate and level, then it runs.
    void StartPrerolledScene();

    PlayerControls* controls_;
    AppState& state_;
    Dialogs& dialogs_;
    OutputVolume volume_;
    std::unique_ptr<PlaybackGraph> sceneGraph_;
};

}  // namespace orvanta
