#include "playback/ScenePage.h"

#include <QLineEdit>
#include <QSlider>

#include "platform/Logging.h"
#include "playback/GraphLifecycle.h"
#include "playback/PageControls.h"
#include "playback/PlaybackUnits.h"
#include "playback/SourceLocations.h"
#include "text/TextRoutines.h"

namespace orvanta {

ScenePage::ScenePage(AppState& state, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), state_(state), dialogs_(dialogs) {
    BuildControls();
    connect(controls_, &PlayerControls::playRequested, this, &ScenePage::PlayScene);
    connect(controls_, &PlayerControls::pauseRequested, this, &ScenePage::PauseScene);
    connect(controls_, &PlayerControls::positionMoved, this, &ScenePage::SeekToBar);
    connect(controls_, &PlayerControls::speedMoved, this, &ScenePage::ApplySpeed);
    connect(controls_, &PlayerControls::volumeMoved, this, &ScenePage::ApplyVolume);
    connect(controls_, &PlayerControls::normalSpeedRequested, this, &ScenePage::SetNormalSpeed);
    connect(controls_, &PlayerControls::muteRequested, this, &ScenePage::Mute);
    connect(controls_, &PlayerControls::maximumRequested, this, &ScenePage::SetMaximumVolume);
}

ScenePage::~ScenePage() { StopScene(); }

void ScenePage::BuildControls() {
    videoPanel = new VideoPanel(this);
    controls_ = new PlayerControls(PlayerControls::WithSpeed, this);
    TransportWidgets::operator=(*controls_);
    SpeedWidgets::operator=(*controls_);
    statusBar = LayOutVideoPage(this, videoPanel, controls_);
}

void ScenePage::PlayScene() {
    if (!state_.DatabaseOpen) return;
    if (state_.SceneWithoutClip) {
        statusBar->setPanelText(0, NoClipText());
        return;
    }
    if (state_.SceneGraphReady && state_.ScenePaused) {
        sceneGraph_->Run();
        state_.ScenePaused = false;
        emit positionMayMove();
        return;
    }
    if (!IsExistingFile(state_.SceneVideoFile)) {
        qCWarning(lcPlayback) << "no video file at" << state_.SceneVideoFile;
        dialogs_.ShowMessage(QStringLiteral("File not found"));
        return;
    }
    if (state_.SceneGraphReady) {
        ReleasePlaybackGraph(sceneGraph_, *videoPanel);
        state_.SceneGraphReady = false;
    }
    prerolled_ = false;
    BuildPlaybackGraph(
        sceneGraph_, state_.SceneVideoFile, *videoPanel, state_.SceneGraphReady, state_.ScenePaused,
        dialogs_, volume_, this, [this] { StartPrerolledScene(); },
        [this] {
            ReleasePlaybackGraph(sceneGraph_, *videoPanel);
            state_.SceneGraphReady = false;
        });
}

void ScenePage::StartPrerolledScene() {
    // A bar clamped by a shorter clip's maximum is not the user's move: the new clip plays from its
    // start.
    const bool seekEnabled = state_.SeekEnabled;
    state_.SeekEnabled = false;
    positionBar->setMaximum(TenthsOfGraphTime(sceneGraph_->Duration()));
    state_.SeekEnabled = seekEnabled;
    statusBar->setPanelText(0, QStringLiteral("Duration: ") +
                                   NumberText(positionBar->maximum() * 0.1) +
                                   QStringLiteral(" sec"));

    const double rate = SpeedRate(speedBar->value());
    speedBox->setText(NumberText(rate));
    sceneGraph_->SetRate(rate);
    volume_.SetLevel(VolumeLevel(volumeBar->value()));
    // Paused (by the user or a bar move) before the first picture was out: it stays paused.
    if (!state_.ScenePaused) RunPlaybackGraph(*sceneGraph_, dialogs_);
    prerolled_ = true;
    emit positionMayMove();
}

void ScenePage::PauseScene() {
    if (!state_.SceneGraphReady) return;
    sceneGraph_->Pause();
    state_.ScenePaused = true;
}

void ScenePage::StopScene() {
    if (state_.SceneGraphReady) {
        ReleasePlaybackGraph(sceneGraph_, *videoPanel);
        state_.SceneGraphReady = false;
    }
    state_.ScenePaused = false;
}

void ScenePage::ClearScene() {
    const bool seekEnabled = state_.SeekEnabled;
    state_.SeekEnabled = false;
    positionBar->setValue(0);
    state_.SeekEnabled = seekEnabled;
    statusBar->setPanelText(0, QString());
    statusBar->setPanelText(1, QString());
}

void ScenePage::ShowPosition() {
    // Before its preroll a graph has no position yet: the bar keeps what it shows.
    if (!state_.SceneGraphReady || !prerolled_) return;
    const std::int64_t position = sceneGraph_->CurrentPosition();
    state_.SeekEnabled = false;
    positionBar->setValue(TenthsOfGraphTime(position));
    statusBar->setPanelText(1,
                            QStringLiteral("Position: ") + NumberText(positionBar->value() * 0.1));
    state_.SeekEnabled = true;
}

void ScenePage::SeekToBar() {
    if (!state_.DatabaseOpen || !state_.SeekEnabled) return;
    state_.ScenePaused = true;
    if (!sceneGraph_) return;
    sceneGraph_->Pause();
    sceneGraph_->SetPositions(GraphTimeOfTenths(positionBar->value()));
    emit positionMayMove();
}

void ScenePage::ApplySpeed() {
    if (state_.SceneGraphReady && !state_.ScenePaused) {
        sceneGraph_->Pause();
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

void ScenePage::FitVideo() {
    if (state_.SceneGraphReady) videoPanel->update();
}

}  // namespace orvanta
