#include "playback/ScenePage.h"

#include <QLineEdit>
#include <QSlider>

#include "platform/Logging.h"
#include "playback/GraphLifecycle.h"
#include "playback/PlaybackUnits.h"
#include "playback/SourceLocations.h"
#include "session/ActiveScene.h"
#include "text/TextRoutines.h"

namespace orvanta {

ScenePage::ScenePage(AppState& state, Dialogs& dialogs, QWidget* parent)
    : VideoPage(state, dialogs, state.SceneGraphReady, state.ScenePaused, PlayerControls::WithSpeed,
                parent) {
    SpeedWidgets::operator=(*controls_);
    connect(controls_, &PlayerControls::playRequested, this, &ScenePage::PlayScene);
    connect(controls_, &PlayerControls::pauseRequested, this, &ScenePage::PauseScene);
    connect(controls_, &PlayerControls::speedMoved, this, &ScenePage::ApplySpeed);
    connect(controls_, &PlayerControls::volumeMoved, this, &ScenePage::ApplyVolume);
    connect(controls_, &PlayerControls::normalSpeedRequested, this, &ScenePage::SetNormalSpeed);
    connect(controls_, &PlayerControls::muteRequested, this, &ScenePage::Mute);
    connect(controls_, &PlayerControls::maximumRequested, this, &ScenePage::SetMaximumVolume);
}

ScenePage::~ScenePage() { StopScene(); }

void ScenePage::PlayScene() {
    if (!state_.DatabaseOpen) return;
    if (state_.SceneWithoutClip) {
        statusBar->setPanelText(0, NoClipText());
        return;
    }
    if (ResumeGraph()) return;
    if (!IsExistingFile(state_.SceneVideoFile)) {
        qCWarning(lcPlayback) << "no video file at" << state_.SceneVideoFile;
        dialogs_.ShowMessage(QStringLiteral("File not found"));
        return;
    }
    ReleaseGraph();
    BuildGraph(state_.SceneVideoFile, volume_, [this] { StartPrerolledScene(); });
}

void ScenePage::StartPrerolledScene() {
    FitBarToGraph();
    statusBar->setPanelText(0, QStringLiteral("Duration: ") +
                                   NumberText(positionBar->maximum() * 0.1) +
                                   QStringLiteral(" sec"));

    const double rate = SpeedRate(speedBar->value());
    speedBox->setText(NumberText(rate));
    graph_->SetRate(rate);
    volume_.SetLevel(VolumeLevel(volumeBar->value()));
    StartPrerolledGraph();
}

void ScenePage::PauseScene() { PauseGraph(); }

void ScenePage::StopScene() { StopGraph(); }

QString ScenePage::PositionText(int tenths) const { return NumberText(tenths * 0.1); }

void ScenePage::ApplySpeed() {
    if (state_.SceneGraphReady && !state_.ScenePaused) {
        graph_->Pause();
        state_.ScenePaused = true;
    }
    speedBox->setText(NumberText(SpeedRate(speedBar->value())));
    // Left clear on purpose: the next Play rebuilds the graph and starts the clip at the new rate.
    state_.ScenePaused = false;
}

void ScenePage::SetNormalSpeed() {
    speedBar->setValue(10);
    PlayScene();
}

void ScenePage::ApplyVolume() {
    const int percent = volumeBar->value();
    volume_.SetLevel(VolumeLevel(percent));
    volumeBox->setText(IntegerText(percent));
    emit volumeChanged(percent);
}

void ScenePage::Mute() { volumeBar->setValue(0); }

void ScenePage::SetMaximumVolume() { volumeBar->setValue(100); }

}  // namespace orvanta
