#include "playback/VideoPage.h"

#include <QSlider>

#include "playback/GraphLifecycle.h"
#include "playback/PageControls.h"
#include "playback/PlaybackUnits.h"

namespace orvanta {

VideoPage::VideoPage(Dialogs& dialogs, PlayerControls::Speed speed, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs) {
    videoPanel = new VideoPanel(this);
    controls_ = new PlayerControls(speed, this);
    TransportWidgets::operator=(*controls_);
    statusBar = LayOutVideoPage(this, videoPanel, controls_);
    connect(controls_, &PlayerControls::positionMoved, this, &VideoPage::SeekToBar);
    connect(controls_, &PlayerControls::playRequested, this, [this] { Load(); });
    connect(controls_, &PlayerControls::pauseRequested, this, &VideoPage::Pause);
}

bool VideoPage::ResumeGraph() {
    if (!graphReady_ || !paused_) return false;
    graph_->Run();
    paused_ = false;
    emit positionMayMove();
    return true;
}

void VideoPage::Pause() {
    if (!graphReady_) return;
    graph_->Pause();
    paused_ = true;
}

void VideoPage::ReleaseGraph() {
    if (!graphReady_) return;
    ReleasePlaybackGraph(graph_, *videoPanel);
    graphReady_ = false;
}

void VideoPage::Unload() {
    ReleaseGraph();
    paused_ = false;
}

void VideoPage::BuildGraph(const QString& file, OutputVolume& volume,
                           std::function<void()> prerolled) {
    prerolled_ = false;
    if (!BuildPlaybackGraph(graph_, file, *videoPanel, dialogs_, volume, this, std::move(prerolled),
                            [this] {
                                ReleasePlaybackGraph(graph_, *videoPanel);
                                graphReady_ = false;
                            }))
        return;
    // Where no sound output opens the clip plays all the same, and the page says why it is mute.
    statusBar->setPanelText(2, graph_->Silent() ? tr("No sound output") : QString());
    paused_ = false;
    graphReady_ = true;
}

void VideoPage::MoveBarQuietly(int tenths) {
    const bool seekEnabled = seekEnabled_;
    seekEnabled_ = false;
    positionBar->setValue(tenths);
    seekEnabled_ = seekEnabled;
}

void VideoPage::FitBarToGraph() {
    // A bar clamped by a shorter video's maximum must not seek: the new one plays from where the
    // page starts it.
    const bool seekEnabled = seekEnabled_;
    seekEnabled_ = false;
    positionBar->setMaximum(TenthsOfGraphTime(graph_->Duration()));
    seekEnabled_ = seekEnabled;
}

void VideoPage::StartPrerolledGraph() {
    if (!paused_) RunPlaybackGraph(*graph_, dialogs_);
    prerolled_ = true;
    emit positionMayMove();
}

void VideoPage::ShowScene(const ActiveScene* scene) {
    Unload();
    scene_.reset();
    if (scene) scene_ = *scene;
    MoveBarQuietly(0);
    statusBar->setPanelText(0, QString());
    statusBar->setPanelText(1, QString());
}

void VideoPage::ShowPosition() {
    // Before its preroll a graph has no position yet: the bar keeps what it shows.
    if (!graphReady_ || !prerolled_) return;
    const std::int64_t position = graph_->CurrentPosition();
    seekEnabled_ = false;
    positionBar->setValue(TenthsOfGraphTime(position));
    statusBar->setPanelText(1, tr("Position: %1").arg(PositionText(positionBar->value())));
    seekEnabled_ = true;
}

void VideoPage::SeekToBar() {
    if (!scene_ || !seekEnabled_) return;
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
