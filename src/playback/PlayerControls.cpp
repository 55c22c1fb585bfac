#include "playback/PlayerControls.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "playback/PageControls.h"

namespace orvanta {
namespace {

// A titled group of a display-only number box and its track bar.
QGroupBox* MakeBarGroup(const QString& title, QLineEdit*& box, QSlider*& bar, int minimum,
                        int maximum, int value, QWidget* parent) {
    auto* group = new QGroupBox(title, parent);
    box = MakeNumberBox(group);
    bar = MakeTrackBar(minimum, maximum, value, group);
    auto* row = new QHBoxLayout(group);
    row->addWidget(box);
    row->addWidget(bar, 1);
    return group;
}

}  // namespace

PlayerControls::PlayerControls(Speed speed, QWidget* parent) : QWidget(parent) {
    positionBar = MakePositionBar(this);

    controlStrip = new QWidget(this);
    playButton = new QPushButton(tr("Play"), controlStrip);
    pauseButton = new QPushButton(tr("Pause"), controlStrip);
    if (speed == WithSpeed)
        speedGroup = MakeBarGroup(tr("Speed"), speedBox, speedBar, 1, 16, 10, controlStrip);
    volumeGroup = MakeBarGroup(tr("Volume"), volumeBox, volumeBar, 0, 100, 100, controlStrip);

    auto* strip = new QHBoxLayout(controlStrip);
    strip->setContentsMargins(4, 2, 4, 2);
    strip->addWidget(playButton);
    strip->addWidget(pauseButton);
    if (speedGroup) strip->addWidget(speedGroup, 1);
    strip->addWidget(volumeGroup, 1);
    if (!speedGroup) strip->addStretch(1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(positionBar);
    column->addWidget(controlStrip);

    if (speedGroup) {
        speedMenu = new QMenu(this);
        normalSpeedAction = speedMenu->addAction(tr("Normal speed"));
        UseContextMenu(speedMenu, {speedGroup, speedBox, speedBar});
        connect(speedBar, &QSlider::valueChanged, this, &PlayerControls::speedMoved);
        connect(normalSpeedAction, &QAction::triggered, this,
                &PlayerControls::normalSpeedRequested);
    }
    volumeMenu = new QMenu(this);
    muteAction = volumeMenu->addAction(tr("Mute"));
    volumeMenu->addSeparator();
    maximumAction = volumeMenu->addAction(tr("Maximum"));
    UseContextMenu(volumeMenu, {volumeGroup, volumeBox, volumeBar});

    connect(playButton, &QPushButton::clicked, this, &PlayerControls::playRequested);
    connect(pauseButton, &QPushButton::clicked, this, &PlayerControls::pauseRequested);
    connect(positionBar, &QSlider::valueChanged, this, &PlayerControls::positionMoved);
    connect(volumeBar, &QSlider::valueChanged, this, &PlayerControls::volumeMoved);
    connect(muteAction, &QAction::triggered, this, &PlayerControls::muteRequested);
    connect(maximumAction, &QAction::triggered, this, &PlayerControls::maximumRequested);
}

}  // namespace orvanta
