#include "playback/ScenePage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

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
    connect(playButton, &QPushButton::clicked, this, &ScenePage::PlayScene);
    connect(pauseButton, &QPushButton::clicked, this, &ScenePage::PauseScene);
    connect(positionBar, &QSlider::valueChanged, this, &ScenePage::SeekToBar);
    connect(speedBar, &QSlider::valueChanged, this, &ScenePage::ApplySpeed);
    connect(volumeBar, &QSlider::valueChanged, this, &ScenePage::ApplyVolume);
    connect(normalSpeedAction, &QAction::triggered, this, &ScenePage::SetNormalSpeed);
    connect(muteAction, &QAction::triggered, this, &ScenePage::Mute);
    connect(maximumAction, &QAction::triggered, this, &ScenePage::SetMaximumVolume);
}

ScenePage::~ScenePage() { StopScene(); }

void ScenePage::BuildControls() {
    videoPanel = new VideoPanel(this);
    positionBar = MakeTrackBar(0, 0, 0, this);

    controlStrip = new QWidget(this);
    playButton = new QPushButton(tr("Play"), controlStrip);
    pauseButton = new QPushButton(tr("Pause"), controlStrip);
    speedGroup = new QGroupBox(tr("Speed"), controlStrip);
    speedBox = MakeNumberBox(speedGroup);
    speedBar = MakeTrackBar(1, 16, 10, speedGroup);
    volumeGroup = new QGroupBox(tr("Volume"), controlStrip);
    volumeBox = MakeNumberBox(volumeGroup);
    volumeBar = MakeTrackBar(0, 100, 100, volumeGroup);

    auto* speedRow = new QHBoxLayout(speedGroup);
    speedRow->addWidget(speedBox);
    speedRow->addWidget(speedBar, 1);
    auto* volumeRow = new QHBoxLayout(volumeGroup);
    volumeRow->addWidget(volumeBox);
    volumeRow->addWidget(volumeBar, 1);
    auto* strip = new QHBoxLayout(controlStrip);
    strip->setContentsMargins(4, 2, 4, 2);
    strip->addWidget(playButton);
    strip->addWidget(pauseButton);
    strip->addWidget(speedGroup, 1);
    strip->addWidget(volumeGroup, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(videoPanel, 1);
    column->addWidget(positionBar);
    column->addWidget(controlStrip);

    speedMenu = new QMenu(this);
    normalSpeedAction = speedMenu->addAction(tr("Normal speed"));
    UseContextMenu(speedMenu, {speedGroup, speedBox, speedBar});
    volumeMenu = new QMenu(this);
    muteAction = volumeMenu->addAction(tr("Mute"));
    volumeMenu->addSeparator();
    maximumAction = volumeMenu->addAction(tr("Maximum"));
    UseContextMenu(volumeMenu, {volumeGroup, volumeBox, volumeBar});

    // A hidden child until the main window places it under the pages; it goes with the page.
    statusBar = new StatusPanels({{200}, {200}, {200, true}, {50}}, this);
    statusBar->hide();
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
    if (!BuildPlaybackGraph(sceneGraph_, state_.SceneVideoFile, *videoPanel, state_.SceneGraphReady,
                            state_.ScenePaused, dialogs_, volume_))
        return;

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
    if (!state_.SceneGraphReady) return;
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
