#include "playback/SourcePage.h"

#include <QLineEdit>
#include <QSlider>
#include <cmath>

#include "platform/Logging.h"
#include "playback/GraphLifecycle.h"
#include "playback/PageControls.h"
#include "playback/PlaybackUnits.h"
#include "text/TextRoutines.h"

namespace orvanta {
namespace {

// FormatDuration of the whole seconds of a bar value in tenths.
QString WholeSecondsText(int tenths) {
    return FormatDuration(static_cast<std::int32_t>(std::trunc(tenths * 0.1)));
}

}  // namespace

SourcePage::SourcePage(AppState& state, Dialogs& dialogs, const SceneGrid& grid, QWidget* parent)
    : QWidget(parent), state_(state), dialogs_(dialogs), grid_(grid) {
    BuildControls();
    connect(controls_, &PlayerControls::playRequested, this, &SourcePage::PlaySource);
    connect(controls_, &PlayerControls::pauseRequested, this, &SourcePage::PauseSource);
    connect(controls_, &PlayerControls::positionMoved, this, &SourcePage::SeekToBar);
    connect(controls_, &PlayerControls::volumeMoved, this, &SourcePage::ApplyVolume);
}

SourcePage::~SourcePage() { StopSource(); }

void SourcePage::BuildControls() {
    videoPanel = new VideoPanel(this);
    controls_ = new PlayerControls(PlayerControls::WithoutSpeed, this);
    TransportWidgets::operator=(*controls_);
    statusBar = LayOutVideoPage(this, videoPanel, controls_);
}

void SourcePage::PlaySource() {
    if (!state_.DatabaseOpen) return;
    if (state_.SourceGraphReady && state_.SourcePaused) {
        sourceGraph_->Run();
        state_.SourcePaused = false;
        emit positionMayMove();
        return;
    }

    const int row = grid_.CurrentRow();
    const QString recorded = grid_.Cell(SceneColumn::File, row);
    QString candidate;
    if (std::optional<QString> located =
            LocateSourceVideo(recorded, state_.DatabasePath, sourceLocations_)) {
        candidate = *located;
    } else {
        const std::optional<QString> picked = dialogs_.OpenFileName(
            lastPickedSource_, QStringLiteral("Where is %1?").arg(FileNameOf(recorded)));
        if (!picked) return;
        lastPickedSource_ = *picked;
        candidate = *picked;
        sourceLocations_.Add(recorded, candidate);
    }
    if (!IsExistingFile(candidate)) {
        qCWarning(lcPlayback) << "no video file at" << candidate;
        dialogs_.ShowMessage(QStringLiteral("File not found"));
        return;
    }

    if (state_.SourceGraphReady) {
        ReleasePlaybackGraph(sourceGraph_, *videoPanel);
        state_.SourceGraphReady = false;
    }
    const std::int64_t start =
        SeekTargetOfSeconds(PositionSeconds(grid_.Cell(SceneColumn::Position, row)));
    prerolled_ = false;
    BuildPlaybackGraph(
        sourceGraph_, candidate, *videoPanel, state_.SourceGraphReady, state_.SourcePaused,
        dialogs_, *volume_, this, [this, start] { StartPrerolledSource(start); },
        [this] {
            ReleasePlaybackGraph(sourceGraph_, *videoPanel);
            state_.SourceGraphReady = false;
        });
}

void SourcePage::StartPrerolledSource(std::int64_t start) {
    // A bar clamped by a shorter video's maximum is not the user's move: it must not seek.
    const bool seekEnabled = state_.SeekEnabled;
    state_.SeekEnabled = false;
    positionBar->setMaximum(TenthsOfGraphTime(sourceGraph_->Duration()));
    state_.SeekEnabled = seekEnabled;
    statusBar->setPanelText(
        0, QStringLiteral("Duration: ") + WholeSecondsText(positionBar->maximum()));
    // The start position is applied on preroll, as gst-play does, before the graph runs.
    sourceGraph_->SetPositions(start);
    if (!state_.SourcePaused) RunPlaybackGraph(*sourceGraph_, dialogs_);
    prerolled_ = true;
    emit positionMayMove();
}

void SourcePage::PauseSource() {
    if (!state_.SourceGraphReady) return;
    sourceGraph_->Pause();
    state_.SourcePaused = true;
}

void SourcePage::StopSource() {
    if (state_.SourceGraphReady) {
        ReleasePlaybackGraph(sourceGraph_, *videoPanel);
        state_.SourceGraphReady = false;
    }
    state_.SourcePaused = false;
}

void SourcePage::ClearScene() {
    const bool seekEnabled = state_.SeekEnabled;
    state_.SeekEnabled = false;
    positionBar->setValue(0);
    state_.SeekEnabled = seekEnabled;
    statusBar->setPanelText(0, QString());
    statusBar->setPanelText(1, QString());
}

void SourcePage::ShowPosition() {
    // Before its preroll a graph has no position yet: the bar keeps what it shows.
    if (!state_.SourceGraphReady || !prerolled_) return;
    const std::int64_t position = sourceGraph_->CurrentPosition();
    state_.SeekEnabled = false;
    positionBar->setValue(TenthsOfGraphTime(position));
    statusBar->setPanelText(1,
                            QStringLiteral("Position: ") + WholeSecondsText(positionBar->value()));
    state_.SeekEnabled = true;
}

void SourcePage::SeekToBar() {
    if (!state_.DatabaseOpen || !state_.SeekEnabled) return;
    state_.SourcePaused = true;
    if (!sourceGraph_) return;
    sourceGraph_->Pause();
    sourceGraph_->SetPositions(GraphTimeOfTenths(positionBar->value()));
    emit positionMayMove();
}

void SourcePage::ApplyVolume() {
    const int percent = volumeBar->value();
    volumeBox->setText(IntegerText(percent));
    emit volumeMoved(percent);
}

void SourcePage::ClearSourceLocations() { sourceLocations_.Clear(); }

void SourcePage::FitVideo() {
    if (state_.SourceGraphReady) videoPanel->update();
}

}  // namespace orvanta
