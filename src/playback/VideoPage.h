#pragma once
// What the two video pages share: the picture (videoPanel) over the PlayerControls strip, the
// status bar the main window places, one playback graph, and the page's own state: the scene it
// shows, whether its graph exists, whether it stands paused, and whether moves of the position
// bar seek.
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "playback/OutputVolume.h"
#include "playback/PlaybackGraph.h"
#include "playback/PlayerControls.h"
#include "playback/VideoPanel.h"
#include "session/ActiveScene.h"
#include "session/ActiveScenePage.h"
#include "ui/Dialogs.h"
#include "ui/StatusPanels.h"

namespace orvanta {

// The control widgets (positionBar, playButton, volumeBar, ...) are those of its PlayerControls.
class VideoPage : public QWidget, public TransportWidgets, public ActiveScenePage {
    Q_OBJECT
  public:
    VideoPanel* videoPanel;
    // Created here, placed by the main window (it is not part of this page's layout).
    StatusPanels* statusBar;

    // Releases the graph and forgets the previous scene's texts and the bar's position; keeps the
    // new scene for Load.
    void ShowScene(const ActiveScene* scene) override;
    // Unload: releases the graph, if any, and clears the pause.
    void Unload() override;
    // Holds the picture where it is; Load resumes it.
    void Pause() override;
    // The graph exists (made by Load, not released since).
    bool Loaded() const override { return graphReady_; }

    // The graph runs: it exists and is not paused.
    bool Playing() const { return graphReady_ && !paused_; }
    // Load resumes the graph instead of rebuilding it (paused by the user or by a bar move).
    bool Paused() const { return paused_; }
    // Moves of the position bar seek: set once the position display has run with a graph, and
    // cleared around the program's own moves of the bar.
    bool SeekEnabled() const { return seekEnabled_; }
    // The graph made last has prerolled and was started (or left paused).
    bool Prerolled() const { return prerolled_; }

    // The page's half of the position timer.
    void ShowPosition();

  signals:
    // The position may move from now on (played, resumed, sought): the position display wakes.
    void positionMayMove();

  public slots:
    void SeekToBar();
    void FitVideo();

  protected:
    VideoPage(Dialogs& dialogs, PlayerControls::Speed speed, QWidget* parent);
    // A bar value in tenths as the status bar's "Position: " shows it.
    virtual QString PositionText(int tenths) const = 0;

    // Runs the graph again when it stands paused; false when there is none paused.
    bool ResumeGraph();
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
    // Sets the bar to `tenths` without seeking.
    void MoveBarQuietly(int tenths);

    PlayerControls* controls_;
    Dialogs& dialogs_;
    std::optional<ActiveScene> scene_;  // the scene shown; none: Load does nothing
    std::unique_ptr<PlaybackGraph> graph_;
    bool graphReady_ = false;  // graph_ exists and was started
    bool paused_ = false;
    bool seekEnabled_ = false;
    bool prerolled_ = false;
};

}  // namespace orvanta
