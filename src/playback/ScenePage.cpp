#include "playback/ScenePage.h"

#include "playback/GraphLifecycle.h"
#include "playback/PageControls.h"
#include "playback/PlaybackUnits.h"
#include "playback/SourceLocations.h"
#include "text/TextRoutines.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace orvanta {

ScenePage::ScenePage(AppState& state, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), state_(state), dialogs_(dialogs) {
    BuildControls();
    connect(BitBtn3, &QPushButton::clicked, this, &ScenePage::PlayScene);
    connect(BitBtn4, &QPushButton::clicked, this, &ScenePage::PauseScene);
    connect(TrackBar1, &QSlider::valueChanged, this, &ScenePage::SeekToBar);
    connect(TrackBar4, &QSlider::valueChanged, this, &ScenePage::ApplySpeed);
    connect(TrackBar5, &QSlider::valueChanged, this, &ScenePage::ApplyVolume);
    connect(Normalspeed1, &QAction::triggered, this, &ScenePage::SetNormalSpeed);
    connect(Mute1, &QAction::triggered, this, &ScenePage::Mute);
    connect(Maximum1, &QAction::triggered, this, &ScenePage::SetMaximumVolume);
}

ScenePage::~ScenePage() {
    StopScene();
}

void ScenePage::BuildControls() {
    Panel1 = new VideoPanel(this);
    TrackBar1 = MakeTrackBar(0, 0, 0, this);

    Panel2 = new QWidget(this);
    BitBtn3 = new QPushButton(tr("Play"), Panel2);
    BitBtn4 = new QPushButton(tr("Pause"), Panel2);
    SpeedGroup = new QGroupBox(tr("Speed"), Panel2);
    Edit1 = MakeNumberBox(SpeedGroup);
    TrackBar4 = MakeTrackBar(1, 16, 10, SpeedGroup);
    VolumeGroup = new QGroupBox(tr("Volume"), Panel2);
    Edit2 = MakeNumberBox(VolumeGroup);
    TrackBar5 = MakeTrackBar(0, 100, 100, VolumeGroup);

    auto* speedRow = new QHBoxLayout(SpeedGroup);
    speedRow->addWidget(Edit1);
    speedRow->addWidget(TrackBar4, 1);
    auto* volumeRow = new QHBoxLayout(VolumeGroup);
    volumeRow->addWidget(Edit2);
    volumeRow->addWidget(TrackBar5, 1);
    auto* strip = new QHBoxLayout(Panel2);
    strip->setContentsMargins(4, 2, 4, 2);
    strip->addWidget(BitBtn3);
    strip->addWidget(BitBtn4);
    strip->addWidget(SpeedGroup, 1);
    strip->addWidget(VolumeGroup, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(Panel1, 1);
    column->addWidget(TrackBar1);
    column->addWidget(Panel2);

    PopupMenu2 = new QMenu(this);
    Normalspeed1 = PopupMenu2->addAction(tr("Normal speed"));
    UseContextMenu(PopupMenu2, {SpeedGroup, Edit1, TrackBar4});
    PopupMenu3 = new QMenu(this);
    Mute1 = PopupMenu3->addAction(tr("Mute"));
    PopupMenu3->addSeparator();
    Maximum1 = PopupMenu3->addAction(tr("Maximum"));
    UseContextMenu(PopupMenu3, {VolumeGroup, Edit2, TrackBar5});

    // A hidden child until the main window places it under the pages; it goes with the page.
    StatusBar1 = new StatusPanels({{200}, {200}, {200, true}, {50}}, this);
    StatusBar1->hide();
}

void ScenePage::PlayScene() {
    if (!state_.DatabaseOpen) return;
    if (state_.SceneGraphReady && state_.ScenePaused) {
        sceneGraph_->Run();
        state_.ScenePaused = false;
        return;
    }
    if (!IsExistingFile(state_.SceneVideoFile)) {
        dialogs_.ShowMessage(QStringLiteral("File not found"));
        return;
    }
    if (state_.SceneGraphReady) {
        ReleasePlaybackGraph(sceneGraph_, *Panel1);
        state_.SceneGraphReady = false;
    }
    if (!BuildPlaybackGraph(sceneGraph_, state_.SceneVideoFile, *Panel1, state_.SceneGraphReady, state_.ScenePaused,
                            dialogs_, volume_))
        return;

    // A bar clamped by a shorter clip's maximum is not the user's move: the new clip plays from its start.
    const bool seekEnabled = state_.SeekEnabled;
    state_.SeekEnabled = false;
    TrackBar1->setMaximum(TenthsOfGraphTime(sceneGraph_->Duration()));
    state_.SeekEnabled = seekEnabled;
    StatusBar1->setPanelText(0, QStringLiteral("Duration: ") + NumberText(TrackBar1->maximum() * 0.1) +
                                    QStringLiteral(" sec"));

    const double rate = SpeedRate(TrackBar4->value());
    Edit1->setText(NumberText(rate));
    sceneGraph_->SetRate(rate);
    volume_.SetLevel(VolumeLevel(TrackBar5->value()));
}

void ScenePage::PauseScene() {
    if (!state_.SceneGraphReady) return;
    sceneGraph_->Pause();
    state_.ScenePaused = true;
}

void ScenePage::StopScene() {
    if (state_.SceneGraphReady) {
        ReleasePlaybackGraph(sceneGraph_, *Panel1);
        state_.SceneGraphReady = false;
    }
    state_.ScenePaused = false;
}

void ScenePage::ShowPosition() {
    if (!state_.SceneGraphReady) return;
    const std::int64_t position = sceneGraph_->CurrentPosition();
    state_.SeekEnabled = false;
    TrackBar1->setValue(TenthsOfGraphTime(position));
    StatusBar1->setPanelText(1, QStringLiteral("Position: ") + NumberText(TrackBar1->value() * 0.1));
    state_.SeekEnabled = true;
}

void ScenePage::SeekToBar() {
    if (!state_.DatabaseOpen || !state_.SeekEnabled) return;
    state_.ScenePaused = true;
    if (!sceneGraph_) return;
    sceneGraph_->Pause();
    sceneGraph_->SetPositions(GraphTimeOfTenths(TrackBar1->value()));
}

void ScenePage::ApplySpeed() {
    if (state_.SceneGraphReady && !state_.ScenePaused) {
        sceneGraph_->Pause();
        state_.ScenePaused = true;
    }
    Edit1->setText(NumberText(SpeedRate(TrackBar4->value())));
    // Left clear on purpose: the next Play rebuilds the graph and starts the clip at the new rate.
    state_.ScenePaused = false;
}

void ScenePage::SetNormalSpeed() {
    TrackBar4->setValue(10);
    PlayScene();
}

void ScenePage::ApplyVolume() {
    const int percent = TrackBar5->value();
    volume_.SetLevel(VolumeLevel(percent));
    Edit2->setText(IntegerText(percent));
    emit volumeChanged(percent);
}

void ScenePage::Mute() { TrackBar5->setValue(0); }

void ScenePage::SetMaximumVolume() { TrackBar5->setValue(100); }

void ScenePage::FitVideo() {
    if (state_.SceneGraphReady) Panel1->update();
}

}  // namespace orvanta
