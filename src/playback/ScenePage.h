#pragma once
// The page "Scene video": the shown scene's clip played into videoPanel, with the position bar,
// Play and Pause, the speed and the program's volume. The main window puts the page into its tab
// and statusBar at its bottom.
#include "playback/VideoPage.h"

namespace orvanta {

// The speed widgets (speedBar, speedMenu, ...) are those of its PlayerControls too.
class ScenePage : public VideoPage, public SpeedWidgets {
    Q_OBJECT
  public:
    explicit ScenePage(Dialogs& dialogs, QWidget* parent = nullptr);
    ~ScenePage() override;  // releases the graph

    // Play: resumes a paused clip, else plays the scene's clip from its start (a scene without a
    // clip says so in the status bar).
    void Load() override;

    // The program's sound level, which the source page's graph shares.
    OutputVolume& Volume() { return volume_; }
    // The scene graph while Loaded, else null.
    PlaybackGraph* SceneGraph() const { return graph_.get(); }

  signals:
    // ApplyVolume has set the volume to `percent`; the source page's bar follows.
    void volumeChanged(int percent);

  public slots:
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
