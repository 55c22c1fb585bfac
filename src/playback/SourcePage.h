#pragma once
// The page "Source video": the long video the active scene was cut from, played into videoPanel
// from the scene's position. The source video is found from the scene's File value (the current row
// of the scenes list at Play time): as recorded, beside the database, where the user located it
// before (SourceLocations), or by asking the user.
#include <QWidget>
#include <memory>

#include "platform/Dialogs.h"
#include "platform/StatusPanels.h"
#include "playback/OutputVolume.h"
#include "playback/PlaybackGraph.h"
#include "playback/PlayerControls.h"
#include "playback/SourceLocations.h"
#include "playback/VideoPanel.h"
#include "state/AppState.h"
#include "store/SceneGrid.h"

namespace orvanta {

// The control widgets (positionBar, playButton, volumeBar, ...) are those of its PlayerControls;
// the volume ones mirror the scene page's and act on its volume bar (PlaybackPages).
class SourcePage : public QWidget, public TransportWidgets {
    Q_OBJECT
  public:
    SourcePage(AppState& state, Dialogs& dialogs, const SceneGrid& grid, QWidget* parent = nullptr);
    ~SourcePage() override;  // releases the graph

    VideoPanel* videoPanel;
    // Created here, placed by the main window (it is not part of this page's layout).
    StatusPanels* statusBar;

    // The program's sound level the graph plays at (the scene page's); a level of its own until
    // set.
    void SetOutputVolume(OutputVolume& volume) { volume_ = &volume; }
    const SourceLocations& Locations() const { return sourceLocations_; }
    // The source graph while SourceGraphReady is set, else null.
    PlaybackGraph* SourceGraph() const { return sourceGraph_.get(); }
    // The source half of the position timer.
    void ShowPosition();
    // Forgets the previous scene's source: the texts of the status bar and the bar's position.
    void ClearScene();

    // The graph made last has prerolled and was started (or left paused).
    bool SourcePrerolled() const { return prerolled_; }

  signals:
    // The position may move from now on (played, resumed, sought): the position display wakes.
    void positionMayMove();
    // ApplyVolume: the volume bar moved to `percent`; the scene page's bar follows.
    void volumeMoved(int percent);

  public slots:
    void PlaySource();   // Play
    void PauseSource();  // Pause
    void StopSource();
    void SeekToBar();
    void ApplyVolume();
    // A database was opened: the source videos located by hand are forgotten.
    void ClearSourceLocations();
    void FitVideo();

  private:
    void BuildControls();
    bool prerolled_ = false;
    // The new graph has prerolled: its duration and the scene's position, then it runs.
    void StartPrerolledSource(std::int64_t start);

    PlayerControls* controls_;
    AppState& state_;
    Dialogs& dialogs_;
    const SceneGrid& grid_;
    OutputVolume ownVolume_;
    OutputVolume* volume_ = &ownVolume_;
    SourceLocations sourceLocations_;
    QString lastPickedSource_;  // the dialog proposes the file picked last
    std::unique_ptr<PlaybackGraph> sourceGraph_;
};

}  // namespace orvanta
