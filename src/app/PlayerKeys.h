#pragma once
// The keys of the VLC and mpv habit on the main window, whatever control has focus: Space plays or
// pauses the shown video page, Left/Right seek (step frames on the images page), [ ] and Backspace
// set the speed, m mutes, 9 and 0 change the volume, . and , step frames, Ctrl+1..4 choose a page,
// F11 toggles full screen. A text field that takes typing keeps its own keys. The keys act through
// the pages' controls, as a click or a drag would, and ask the pages whether they play.
#include <QObject>

class QKeyEvent;
class QTabWidget;
class QWidget;

namespace orvanta {

class ScenePage;
class VideoPage;
class SourcePage;
class FramesPage;

class PlayerKeys : public QObject {
    Q_OBJECT
  public:
    struct Pages {
        ScenePage* scene;
        FramesPage* frames;
        SourcePage* source;
    };
    // Watches every key press in `mainWindow` (installed on the application; removed on
    // destruction).
    PlayerKeys(QWidget& mainWindow, QTabWidget& pageTabs, Pages pages);
    ~PlayerKeys() override;

    static constexpr int kSeekTenths = 50;       // Left/Right: 5 s
    static constexpr int kFineSeekTenths = 10;   // Shift+Left/Right: 1 s
    static constexpr int kVolumeStep = 5;        // 9/0, of 100
    static constexpr int kNormalSpeedStep = 10;  // the speed bar's step of 1.0x

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool Handle(const QKeyEvent& key);
    // The video page shown, or null when another page is.
    VideoPage* ShownVideoPage() const;
    void PlayOrPause();
    void Seek(int tenths);
    void ToggleMute();

    QWidget& mainWindow_;
    QTabWidget& pageTabs_;
    Pages pages_;
    int levelBeforeMute_ = 0;  // 0: not muted by the key
};

}  // namespace orvanta
