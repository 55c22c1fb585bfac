#pragma once
// The controls under a video page's picture: the position bar, then a strip with Play, Pause, the
// speed (where the page has one) and the volume, each group with its context menu. The strip holds
// no player and no state: it only tells what the user asked for; the page acts on it.
#include <QWidget>

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;

namespace orvanta {

// The widgets both video pages show, by the names the pages expose them under.
struct TransportWidgets {
    QSlider* positionBar = nullptr;      // position in tenths of a second
    QWidget* controlStrip = nullptr;     // the control strip
    QPushButton* playButton = nullptr;   // "Play"
    QPushButton* pauseButton = nullptr;  // "Pause"
    QGroupBox* volumeGroup = nullptr;
    QLineEdit* volumeBox = nullptr;  // the volume number, display only
    QSlider* volumeBar = nullptr;    // volume 0..100
    QMenu* volumeMenu = nullptr;     // "Mute", "Maximum"
    QAction* muteAction = nullptr;
    QAction* maximumAction = nullptr;
};

// The speed group, on the scene page only.
struct SpeedWidgets {
    QGroupBox* speedGroup = nullptr;
    QLineEdit* speedBox = nullptr;  // the speed factor, display only
    QSlider* speedBar = nullptr;    // speed 1..16
    QMenu* speedMenu = nullptr;     // "Normal speed"
    QAction* normalSpeedAction = nullptr;
};

// The speed widgets are null on a strip made WithoutSpeed; its volume group then keeps to the
// left instead of sharing the width.
class PlayerControls : public QWidget, public TransportWidgets, public SpeedWidgets {
    Q_OBJECT
  public:
    enum Speed { WithSpeed, WithoutSpeed };
    explicit PlayerControls(Speed speed, QWidget* parent = nullptr);

  signals:
    void playRequested();
    void pauseRequested();
    // Every change of a bar, by the user or the program.
    void positionMoved(int tenths);
    void speedMoved(int step);
    void volumeMoved(int percent);
    // The context menus' items.
    void normalSpeedRequested();
    void muteRequested();
    void maximumRequested();
};

}  // namespace orvanta
