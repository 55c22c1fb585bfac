#include "playback/PlaybackPages.h"

#include "playback/ScenePage.h"
#include "playback/SourcePage.h"
#include "text/TextRoutines.h"

#include <QAction>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>

namespace orvanta {

PlaybackPages::PlaybackPages(ScenePage& scene, SourcePage& source, QObject* parent)
    : QObject(parent), scene_(scene), source_(source) {
    source.SetOutputVolume(scene.Volume());

    // The mirror ends by itself: a bar set to the value it holds raises no change.
    connect(&scene, &ScenePage::volumeChanged, &source, [&source](int percent) {
        source.TrackBar6->setValue(percent);
        source.Edit3->setText(IntegerText(percent));
    });
    connect(&source, &SourcePage::volumeMoved, &scene, [&scene](int percent) { scene.TrackBar5->setValue(percent); });
    connect(source.Mute1, &QAction::triggered, &scene, &ScenePage::Mute);
    connect(source.Maximum1, &QAction::triggered, &scene, &ScenePage::SetMaximumVolume);

    Timer1 = new QTimer(this);
    Timer1->setInterval(40);
    connect(Timer1, &QTimer::timeout, this, &PlaybackPages::ShowPositions);
    Timer1->start();
}

void PlaybackPages::ShowPositions() {
    scene_.ShowPosition();
    source_.ShowPosition();
}

}  // namespace orvanta
