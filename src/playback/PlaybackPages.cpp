#include "playback/PlaybackPages.h"

#include <QAction>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>

#include "playback/PlaybackGraph.h"
#include "playback/ScenePage.h"
#include "playback/SourcePage.h"
#include "text/TextRoutines.h"

namespace orvanta {

PlaybackPages::PlaybackPages(ScenePage& scene, SourcePage& source, QObject* parent)
    : QObject(parent), scene_(scene), source_(source) {
    source.SetOutputVolume(scene.Volume());

    // The mirror ends by itself: a bar set to the value it holds raises no change.
    connect(&scene, &ScenePage::volumeChanged, &source, [&source](int percent) {
        source.volumeBar->setValue(percent);
        source.volumeBox->setText(IntegerText(percent));
    });
    connect(&source, &SourcePage::volumeMoved, &scene,
            [&scene](int percent) { scene.volumeBar->setValue(percent); });
    connect(source.muteAction, &QAction::triggered, &scene, &ScenePage::Mute);
    connect(source.maximumAction, &QAction::triggered, &scene, &ScenePage::SetMaximumVolume);

    positionTimer = new QTimer(this);
    positionTimer->setInterval(40);
    connect(positionTimer, &QTimer::timeout, this, &PlaybackPages::ShowPositions);
    const auto wake = [this] { positionTimer->start(); };
    connect(&scene, &ScenePage::positionMayMove, positionTimer, wake);
    connect(&source, &SourcePage::positionMayMove, positionTimer, wake);
}

void PlaybackPages::ShowPositions() {
    scene_.ShowPosition();
    source_.ShowPosition();
    // The tick that finds both players standing still has shown where they stand; the next
    // play, resume or seek wakes the timer again.
    PlaybackGraph* scene = scene_.SceneGraph();
    PlaybackGraph* source = source_.SourceGraph();
    if (!(scene && scene->Advancing()) && !(source && source->Advancing())) positionTimer->stop();
}

}  // namespace orvanta
