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

ScenePage::ScenePage(Dialogs& dialogs, QWidget* parent)
    : VideoPage(dialogs, PlayerControls::WithSpeed, parent) {
    SpeedWidgets::operator=(*controls_);
    connect(controls_, &PlayerControls::speedMoved, this, &ScenePage::ApplySpeed);
    connect(controls_, &PlayerControls::volumeMoved, this, &ScenePage::ApplyVolume);
    connect(controls_, &PlayerControls::normalSpeedRequested, this, &ScenePage::SetNormalSpeed);
    connect(controls_, &PlayerControls::muteRequested, this, &ScenePage::Mute);
    connect(controls_, &PlayerControls::maximumRequested, this, &ScenePage::SetMaximumVolume);
}

ScenePage::~ScenePage() { Unload(); }

void ScenePage::Load() {
    if (!scene_) return;
    if (!scene_->hasClip) {
        statusBar->setPanelText(0, NoClipText());
        return;
    }
    if (ResumeGraph()) return;
    const QString clip = scene_->clipFile;
    if (!IsExistingFile(clip)) {
        qCWarning(lcPlayback) << "no video file at" << clip;
        dialogs_.ShowMessage(tr("File not found"));
        return;
    }
    ReleaseGraph();
    BuildGraph(clip, volume_, [this] { StartPrerolledScene(); });
}

void ScenePage::StartPrerolledScene() {
    FitBarToGraph();
    statusBar->setPanelText(0,
                            tr("Duration: %1 sec").arg(NumberText(positionBar->maximum() * 0.1)));

    const double rate = SpeedRate(speedBar->value());
    speedBox->setText(NumberText(rate));
    graph_->SetRate(rate);
    volume_.SetLevel(VolumeLevel(volumeBar->value()));
    StartPrerolledGraph();
}

QString ScenePage::PositionText(int tenths) const { return NumberText(tenths * 0.1); }

void ScenePage::ApplySpeed() {
    if (Playing()) graph_->Pause();
    speedBox->setText(NumberText(SpeedRate(speedBar->value())));
    // Left clear on purpose: the next Play rebuilds the graph and starts the clip at the new rate.
    paused_ = false;
}

void ScenePage::SetNormalSpeed() {
    speedBar->setValue(10);
    Load();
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
