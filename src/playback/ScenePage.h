#pragma once
// The page "Scene video": the scene's clip (AppState::SceneVideoFile) played into videoPanel, with
// the position bar, Play and Pause, the speed and the program's volume. The main window puts the
// page into its tab and statusBar at its bottom, and calls the handlers below by name.
#include "playback/VideoPage.h"

namespace orvanta {

// The speed widgets (speedBar, speedMenu, ...) are those of its PlayerControls too.
class ScenePage : public VideoPage, public SpeedWidgets {
    Q_OBJECT
  public:
    ScenePage(AppState& state, Dialogs& dialogs, QWidget* parent = nullptr);
    ~ScenePage() override;  // releases the graph

    // The program's sound level, which the source page's graph shares.
    OutputVolume& Volume() { return volume_; }
    // The scene graph while SceneGraphReady is set, else null.
    PlaybackGraph* SceneGraph() const { return graph_.get(); }
    // The graph made last has prerolled and was started (or left paused).
    bool ScenePrerolled() const { return prerolled_; }

  signals:
    // ApplyVolume has set the volume to `percent`; the source page's bar follows.
    void volumeChanged(int percent);

  public slots:
    void PlayScene();   // Play
    void PauseScene();  // Pause
    void StopScene();
    void ApplySpeed();
    void SetNormalSpeed();
    void ApplyVolume();
    void Mute();
    void SetMaximumVolume();

  private:
    QString PositionText(int tenths) const override;
    // The new graph has prerolled: its duration, rate and level, then it runs.
    void StartPrerolledScene();

    OutputVolume volume_;
};

}  // namespace orvanta
