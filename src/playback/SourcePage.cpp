#include "playback/SourcePage.h"

#include "playback/GraphLifecycle.h"
#include "playback/PageControls.h"
#include "playback/PlaybackUnits.h"
#include "text/TextRoutines.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace orvanta {
namespace {

// FormatDuration of the whole seconds of a bar value in tenths.
QString WholeSecondsText(int tenths) { return FormatDuration(static_cast<std::int32_t>(std::trunc(tenths * 0.1))); }

}  // namespace

SourcePage::SourcePage(AppState& state, Dialogs& dialogs, const SceneGrid& grid, QWidget* parent)
    : QWidget(parent), state_(state), dialogs_(dialogs), grid_(grid) {
    BuildControls();
    connect(BitBtn7, &QPushButton::clicked, this, &SourcePage::PlaySource);
    connect(BitBtn8, &QPushButton::clicked, this, &SourcePage::PauseSource);
    connect(TrackBar3, &QSlider::valueChanged, this, &SourcePage::SeekToBar);
    connect(TrackBar6, &QSlider::valueChanged, this, &SourcePage::ApplyVolume);
}

SourcePage::~SourcePage() {
    StopSource();
}

void SourcePage::BuildControls() {
    Panel4 = new VideoPanel(this);
    TrackBar3 = MakeTrackBar(0, 0, 0, this);

    Panel5 = new QWidget(this);
    BitBtn7 = new QPushButton(tr("Play"), Panel5);
    BitBtn8 = new QPushButton(tr("Pause"), Panel5);
    VolumeGroup = new QGroupBox(tr("Volume"), Panel5);
    Edit3 = MakeNumberBox(VolumeGroup);
    TrackBar6 = MakeTrackBar(0, 100, 100, VolumeGroup);

    auto* volumeRow = new QHBoxLayout(VolumeGroup);
    volumeRow->addWidget(Edit3);
    volumeRow->addWidget(TrackBar6, 1);
    auto* strip = new QHBoxLayout(Panel5);
    strip->setContentsMargins(4, 2, 4, 2);
    strip->addWidget(BitBtn7);
    strip->addWidget(BitBtn8);
    strip->addWidget(VolumeGroup, 1);
    strip->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(Panel4, 1);
    column->addWidget(TrackBar3);
    column->addWidget(Panel5);

    PopupMenu3 = new QMenu(this);
    Mute1 = PopupMenu3->addAction(tr("Mute"));
    PopupMenu3->addSeparator();
    Maximum1 = PopupMenu3->addAction(tr("Maximum"));
    UseContextMenu(PopupMenu3, {VolumeGroup, Edit3, TrackBar6});

    // A hidden child until the main window places it under the pages; it goes with the page.
    StatusBar4 = new StatusPanels({{200}, {200}, {200, true}, {50}}, this);
    StatusBar4->hide();
}

void SourcePage::PlaySource() {
    if (!state_.DatabaseOpen) return;
    if (state_.SourceGraphReady && state_.SourcePaused) {
        sourceGraph_->Run();
        state_.SourcePaused = false;
        return;
    }

    const int row = grid_.CurrentRow();
    const QString recorded = grid_.Cell(SceneColumn::File, row);
    QString candidate;
    if (std::optional<QString> located = LocateSourceVideo(recorded, state_.DatabasePath, sourceLocations_)) {
        candidate = *located;
    } else {
        const std::optional<QString> picked = dialogs_.OpenFileName(openDialog2FileName_);
        if (!picked) return;
        openDialog2FileName_ = *picked;
        candidate = *picked;
        sourceLocations_.Add(recorded, candidate);
    }
    if (!IsExistingFile(candidate)) {
        dialogs_.ShowMessage(QStringLiteral("File not found"));
        return;
    }

    if (state_.SourceGraphReady) {
        ReleasePlaybackGraph(sourceGraph_, *Panel4);
        state_.SourceGraphReady = false;
    }
    if (!BuildPlaybackGraph(sourceGraph_, candidate, *Panel4, state_.SourceGraphReady, state_.SourcePaused,
                            dialogs_, *volume_))
        return;

    // A bar clamped by a shorter video's maximum is not the user's move: it must not seek.
    const bool seekEnabled = state_.SeekEnabled;
    state_.SeekEnabled = false;
    TrackBar3->setMaximum(TenthsOfGraphTime(sourceGraph_->Duration()));
    state_.SeekEnabled = seekEnabled;
    StatusBar4->setPanelText(0, QStringLiteral("Duration: ") + WholeSecondsText(TrackBar3->maximum()));

    sourceGraph_->SetPositions(SeekTargetOfSeconds(PositionSeconds(grid_.Cell(SceneColumn::Position, row))));
}

void SourcePage::PauseSource() {
    if (!state_.SourceGraphReady) return;
    sourceGraph_->Pause();
    state_.SourcePaused = true;
}

void SourcePage::StopSource() {
    if (state_.SourceGraphReady) {
        ReleasePlaybackGraph(sourceGraph_, *Panel4);
        state_.SourceGraphReady = false;
    }
    state_.SourcePaused = false;
}

void SourcePage::ShowPosition() {
    if (!state_.SourceGraphReady) return;
    const std::int64_t position = sourceGraph_->CurrentPosition();
    state_.SeekEnabled = false;
    TrackBar3->setValue(TenthsOfGraphTime(position));
    StatusBar4->setPanelText(1, QStringLiteral("Position: ") + WholeSecondsText(TrackBar3->value()));
    state_.SeekEnabled = true;
}

void SourcePage::SeekToBar() {
    if (!state_.DatabaseOpen || !state_.SeekEnabled) return;
    state_.SourcePaused = true;
    if (!sourceGraph_) return;
    sourceGraph_->Pause();
    sourceGraph_->SetPositions(GraphTimeOfTenths(TrackBar3->value()));
}

void SourcePage::ApplyVolume() {
    const int percent = TrackBar6->value();
    Edit3->setText(IntegerText(percent));
    emit volumeMoved(percent);
}

void SourcePage::ClearSourceLocations() { sourceLocations_.Clear(); }

void SourcePage::FitVideo() {
    if (state_.SourceGraphReady) Panel4->update();
}

}  // namespace orvanta
