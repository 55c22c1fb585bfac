#pragma once
// What the two video pages share: the picture (videoPanel) over the PlayerControls strip, the
// status bar the main window places, and one playback graph whose existence and pause are the
// page's two flags of AppState.
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/Dialogs.h"
#include "platform/StatusPanels.h"
#include "playback/OutputVolume.h"
#include "playback/PlaybackGraph.h"
#include "playback/PlayerControls.h"
#include "playback/VideoPanel.h"
#include "state/AppState.h"

namespace orvanta {

// The control widgets (positionBar, playButton, volumeBar, ...) are those of its PlayerControls.
class VideoPage : public QWidget, public TransportWidgets {
    Q_OBJECT
  public:
    VideoPanel* videoPanel;
    // Created here, placed by the main window (it is not part of this page's layout).
    StatusPanels* statusBar;

    // The page's half of the position timer.
    void ShowPosition();
    // Forgets the previous scene: the texts of the status bar and the bar's position.
    void ClearScene();

  signals:
    // The position may move from now on (played, resumed, sought): the position display wakes.
    void positionMayMove();

  public slots:
    void SeekToBar();
    void FitVideo();

  protected:
    // `graphReady` and `paused` are the page's flags in `state`.
    VideoPage(AppState& state, Dialogs& dialogs, bool& graphReady, bool& paused,
              PlayerControls::Speed speed, QWidget* parent);
    // A bar value in tenths as the status bar's "Position: " shows it.
    virtual QString PositionText(int tenths) const = 0;

    // Runs the graph again when it stands paused; false when there is none paused.
    bool ResumeGraph();
    void PauseGraph();
    // Releases the graph, if any, and clears the pause: the page's Stop.
    void StopGraph();
    // Releases the graph before a new one is built.
    void ReleaseGraph();
    // Builds the graph on `file` at the level of `volume`; `prerolled` runs when its preroll is
    // complete.
    void BuildGraph(const QString& file, OutputVolume& volume, std::function<void()> prerolled);
    // The position bar takes the prerolled graph's length, which is not the user's move.
    void FitBarToGraph();
    // Ends a preroll: the graph runs unless it was paused (by the user or a bar move) before its
    // first picture was out.
    void StartPrerolledGraph();

    PlayerControls* controls_;
    AppState& state_;
    Dialogs& dialogs_;
    bool& graphReady_;
    bool& paused_;
    std::unique_ptr<PlaybackGraph> graph_;
    // The graph made last has prerolled and was started (or left paused).
    bool prerolled_ = false;
};

}  // namespace orvanta
