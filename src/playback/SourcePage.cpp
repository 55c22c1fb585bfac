#include "playback/SourcePage.h"

#include <QLineEdit>
#include <QSlider>
#include <cmath>

#include "platform/Logging.h"
#include "playback/GraphLifecycle.h"
#include "playback/PlaybackUnits.h"
#include "text/TextRoutines.h"

namespace orvanta {
namespace {

// FormatDuration of the whole seconds of a bar value in tenths.
QString WholeSecondsText(int tenths) {
    return FormatDuration(static_cast<std::int32_t>(std::trunc(tenths * 0.1)));
}

}  // namespace

SourcePage::SourcePage(Dialogs& dialogs, QWidget* parent)
    : VideoPage(dialogs, PlayerControls::WithoutSpeed, parent) {
    connect(controls_, &PlayerControls::volumeMoved, this, &SourcePage::ApplyVolume);
}

SourcePage::~SourcePage() { Unload(); }

void SourcePage::Load() {
    if (!scene_) return;
    if (ResumeGraph()) return;

    const QString recorded = scene_->sourceFile;
    QString candidate;
    if (std::optional<QString> located =
            LocateSourceVideo(recorded, scene_->databasePath, sourceLocations_)) {
        candidate = *located;
    } else {
        const std::optional<QString> picked =
            dialogs_.OpenFileName(lastPickedSource_, tr("Where is %1?").arg(FileNameOf(recorded)));
        if (!picked) return;
        lastPickedSource_ = *picked;
        candidate = *picked;
        sourceLocations_.Add(recorded, candidate);
    }
    if (!IsExistingFile(candidate)) {
        qCWarning(lcPlayback) << "no video file at" << candidate;
        dialogs_.ShowMessage(tr("File not found"));
        return;
    }

    ReleaseGraph();
    const std::int64_t start = SeekTargetOfSeconds(PositionSeconds(scene_->sourcePosition));
    BuildGraph(candidate, *volume_, [this, start] { StartPrerolledSource(start); });
}

void SourcePage::StartPrerolledSource(std::int64_t start) {
    FitBarToGraph();
    statusBar->setPanelText(0, tr("Duration: %1").arg(WholeSecondsText(positionBar->maximum())));
    // The start position is applied on preroll, as gst-play does, before the graph runs.
    graph_->SetPositions(start);
    StartPrerolledGraph();
}

QString SourcePage::PositionText(int tenths) const { return WholeSecondsText(tenths); }

void SourcePage::ApplyVolume() {
    const int percent = volumeBar->value();
    volumeBox->setText(IntegerText(percent));
    emit volumeMoved(percent);
}

void SourcePage::ClearSourceLocations() { sourceLocations_.Clear(); }

}  // namespace orvanta
