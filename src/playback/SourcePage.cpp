#include "playback/SourcePage.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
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
    connect(playButton, &QPushButton::clicked, this, &SourcePage::PlaySource);
    connect(pauseButton, &QPushButton::clicked, this, &SourcePage::PauseSource);
    connect(positionBar, &QSlider::valueChanged, this, &SourcePage::SeekToBar);
    connect(volumeBar, &QSlider::valueChanged, this, &SourcePage::ApplyVolume);
}

SourcePage::~SourcePage() { StopSource(); }

void SourcePage::BuildControls() {
    videoPanel = new VideoPanel(this);
    positionBar = MakeTrackBar(0, 0, 0, this);

    controlStrip = new QWidget(this);
    playButton = new QPushButton(tr("Play"), controlStrip);
    pauseButton = new QPushButton(tr("Pause"), controlStrip);
    volumeGroup = new QGroupBox(tr("Volume"), controlStrip);
    volumeBox = MakeNumberBox(volumeGroup);
    volumeBar = MakeTrackBar(0, 100, 100, volumeGroup);

    auto* volumeRow = new QHBoxLayout(volumeGroup);
    volumeRow->addWidget(volumeBox);
    volumeRow->addWidget(volumeBar, 1);
    auto* strip = new QHBoxLayout(controlStrip);
    strip->setContentsMargins(4, 2, 4, 2);
    strip->addWidget(playButton);
    strip->addWidget(pauseButton);
    strip->addWidget(volumeGroup, 1);
    strip->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(videoPanel, 1);
    column->addWidget(positionBar);
    column->addWidget(controlStrip);

    volumeMenu = new QMenu(this);
    muteAction = volumeMenu->addAction(tr("Mute"));
    volumeMenu->addSeparator();
    maximumAction = volumeMenu->addAction(tr("Maximum"));
    UseContextMenu(volumeMenu, {volumeGroup, volumeBox, volumeBar});

    // A hidden child until the main window places it under the pages; it goes with the page.
    statusBar = new StatusPanels({{200}, {200}, {200, true}, {50}}, this);
    statusBar->hide();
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
    if (!BuildPlaybackGraph(sourceGraph_, candidate, *videoPanel, state_.SourceGraphReady,
                            state_.SourcePaused, dialogs_, *volume_))
        return;

    // A bar clamped by a shorter video's maximum is not the user's move: it must not seek.
    const bool seekEnabled = state_.SeekEnabled;
    state_.SeekEnabled = false;
    positionBar->setMaximum(TenthsOfGraphTime(sourceGraph_->Duration()));
    state_.SeekEnabled = seekEnabled;
    statusBar->setPanelText(
        0, QStringLiteral("Duration: ") + WholeSecondsText(positionBar->maximum()));

    sourceGraph_->SetPositions(
        SeekTargetOfSeconds(PositionSeconds(grid_.Cell(SceneColumn::Position, row))));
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
    if (!state_.SourceGraphReady) return;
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
