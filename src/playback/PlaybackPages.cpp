#include "playback/PlaybackPages.h"

#include <QAction>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>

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
    positionTimer->start();
}

void PlaybackPages::ShowPositions() {
    scene_.ShowPosition();
    source_.ShowPosition();
}

}  // namespace orvanta
