#include "app/PlayerKeys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTextEdit>
#include <algorithm>

#include "frames/FramesPage.h"
#include "playback/ScenePage.h"
#include "playback/SourcePage.h"

namespace orvanta {

namespace {

constexpr int kScenePage = 0;
constexpr int kFramesPage = 1;
constexpr int kSourcePage = 3;

// A control that takes typing; the display-only number boxes of the pages are not one.
bool TakesTyping(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return combo->isEditable();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

// Moves a bar as a drag of its handle would, so that its handlers treat it as the user's move.
void MoveBar(QSlider* bar, int value) {
    bar->setSliderPosition(std::clamp(value, bar->minimum(), bar->maximum()));
}

}  // namespace

PlayerKeys::PlayerKeys(QWidget& mainWindow, QTabWidget& pageTabs, Pages pages)
    : mainWindow_(mainWindow), pageTabs_(pageTabs), pages_(pages) {
    qApp->installEventFilter(this);
}

PlayerKeys::~PlayerKeys() { qApp->removeEventFilter(this); }

bool PlayerKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    // Only keys aimed at the main window; dialogs and the other windows keep theirs.
    if (static_cast<QWidget*>(watched)->window() != &mainWindow_) return false;
    return Handle(*static_cast<QKeyEvent*>(event));
}

bool PlayerKeys::Handle(const QKeyEvent& key) {
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    const int page = pageTabs_.currentIndex();

    if (mods == Qt::ControlModifier && key.key() >= Qt::Key_1 && key.key() <= Qt::Key_4) {
        pageTabs_.setCurrentIndex(key.key() - Qt::Key_1);
        return true;
    }
    if (key.key() == Qt::Key_F11 && mods == Qt::NoModifier) {
        mainWindow_.setWindowState(mainWindow_.windowState() ^ Qt::WindowFullScreen);
        return true;
    }
    if (TakesTyping(QApplication::focusWidget())) return false;

    if (mods == Qt::ShiftModifier) {
        if (key.key() == Qt::Key_Left)
            Seek(-kFineSeekTenths);
        else if (key.key() == Qt::Key_Right)
            Seek(kFineSeekTenths);
        else
            return false;
        return true;
    }
    if (mods != Qt::NoModifier) return false;
    QSlider* speedBar = pages_.scene->speedBar;
    QSlider* volumeBar = pages_.scene->volumeBar;  // the source page's bar follows it
    switch (key.key()) {
        case Qt::Key_Space:
            PlayOrPause();
            return true;
        // On the images page the arrows step frames, as the manual has them; elsewhere they seek.
        case Qt::Key_Left:
            if (page == kFramesPage)
                pages_.frames->previousButton->click();
            else
                Seek(-kSeekTenths);
            return true;
        case Qt::Key_Right:
            if (page == kFramesPage)
                pages_.frames->nextButton->click();
            else
                Seek(kSeekTenths);
            return true;
        case Qt::Key_BracketLeft:
            MoveBar(speedBar, speedBar->value() - 1);
            return true;
        case Qt::Key_BracketRight:
            MoveBar(speedBar, speedBar->value() + 1);
            return true;
        case Qt::Key_Backspace:
            MoveBar(speedBar, kNormalSpeedStep);
            return true;
        case Qt::Key_M:
            ToggleMute();
            return true;
        case Qt::Key_9:
            MoveBar(volumeBar, volumeBar->value() - kVolumeStep);
            return true;
        case Qt::Key_0:
            MoveBar(volumeBar, volumeBar->value() + kVolumeStep);
            return true;
        case Qt::Key_Period:
            if (page == kFramesPage) pages_.frames->nextButton->click();
            return true;
        case Qt::Key_Comma:
            if (page == kFramesPage) pages_.frames->previousButton->click();
            return true;
        default:
            return false;
    }
}

VideoPage* PlayerKeys::ShownVideoPage() const {
    switch (pageTabs_.currentIndex()) {
        case kScenePage:
            return pages_.scene;
        case kSourcePage:
            return pages_.source;
        default:
            return nullptr;
    }
}

void PlayerKeys::PlayOrPause() {
    if (VideoPage* video = ShownVideoPage())
        (video->Playing() ? video->pauseButton : video->playButton)->click();
}

void PlayerKeys::Seek(int tenths) {
    VideoPage* video = ShownVideoPage();
    if (!video || !video->Loaded()) return;
    // A drag of the bar holds the video at the new place; a key seek keeps a playing one playing.
    const bool playing = !video->Paused();
    MoveBar(video->positionBar, video->positionBar->value() + tenths);
    if (playing && video->Paused()) video->playButton->click();
}

void PlayerKeys::ToggleMute() {
    QSlider* volumeBar = pages_.scene->volumeBar;
    if (volumeBar->value() > 0) {
        levelBeforeMute_ = volumeBar->value();
        pages_.scene->muteAction->trigger();
    } else if (levelBeforeMute_ > 0) {
        MoveBar(volumeBar, levelBeforeMute_);
        levelBeforeMute_ = 0;
    }
}

}  // namespace orvanta
