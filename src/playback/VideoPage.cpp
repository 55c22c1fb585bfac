#include "playback/VideoPage.h"

#include <QSlider>

#include "playback/GraphLifecycle.h"
#include "playback/PageControls.h"
#include "playback/PlaybackUnits.h"

namespace orvanta {

VideoPage::VideoPage(AppState& state, Dialogs& dialogs, bool& graphReady, bool& paused,
                     PlayerControls::Speed speed, QWidget* parent)
    : QWidget(parent), state_(state), dialogs_(dialogs), graphReady_(graphReady), paused_(paused) {
    videoPanel = new VideoPanel(this);
    controls_ = new PlayerControls(speed, this);
    TransportWidgets::operator=(*controls_);
    statusBar = LayOutVideoPage(this, videoPanel, controls_);
    connect(controls_, &PlayerControls::positionMoved, this, &VideoPage::SeekToBar);
}

bool VideoPage::ResumeGraph() {
    if (!graphReady_ || !paused_) return false;
    graph_->Run();
    paused_ = false;
    emit positionMayMove();
    return true;
}

void VideoPage::PauseGraph() {
    if (!graphReady_) return;
    graph_->Pause();
    paused_ = true;
}

void VideoPage::ReleaseGraph() {
    if (!graphReady_) return;
    ReleasePlaybackGraph(graph_, *videoPanel);
    graphReady_ = false;
}

void VideoPage::StopGraph() {
    ReleaseGraph();
    paused_ = false;
}

void VideoPage::BuildGraph(const QString& file, OutputVolume& volume,
                           std::function<void()> prerolled) {
    prerolled_ = false;
    BuildPlaybackGraph(graph_, file, *videoPanel, graphReady_, paused_, dialogs_, volume, this,
                       std::move(prerolled), [this] {
                           ReleasePlaybackGraph(graph_, *videoPanel);
                           graphReady_ = false;
                       });
}

void VideoPage::FitBarToGraph() {
    // A bar clamped by a shorter video's maximum must not seek: the new one plays from where the
    // page starts it.
    const bool seekEnabled = state_.SeekEnabled;
    state_.SeekEnabled = false;
    positionBar->setMaximum(TenthsOfGraphTime(graph_->Duration()));
    state_.SeekEnabled = seekEnabled;
}

void VideoPage::StartPrerolledGraph() {
    if (!paused_) RunPlaybackGraph(*graph_, dialogs_);
    prerolled_ = true;
    emit positionMayMove();
}

void VideoPage::ClearScene() {
    const bool seekEnabled = state_.SeekEnabled;
    state_.SeekEnabled = false;
    positionBar->setValue(0);
    state_.SeekEnabled = seekEnabled;
    statusBar->setPanelText(0, QString());
    statusBar->setPanelText(1, QString());
}

void VideoPage::ShowPosition() {
    // Before its preroll a graph has no position yet: the bar keeps what it shows.
    if (!graphReady_ || !prerolled_) return;
    const std::int64_t position = graph_->CurrentPosition();
    state_.SeekEnabled = false;
    positionBar->setValue(TenthsOfGraphTime(position));
    statusBar->setPanelText(1, QStringLiteral("Position: ") + PositionText(positionBar->value()));
    state_.SeekEnabled = true;
}

void VideoPage::SeekToBar() {
    if (!state_.DatabaseOpen || !state_.SeekEnabled) return;
    paused_ = true;
    if (!graph_) return;
    graph_->Pause();
    graph_->SetPositions(GraphTimeOfTenths(positionBar->value()));
    emit positionMayMove();
}

void VideoPage::FitVideo() {
    if (graphReady_) videoPanel->update();
}

}  // namespace orvanta
