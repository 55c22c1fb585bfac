#pragma once
// The "Scene images" page: the shown scene's clip one frame at a time, read from this
// instance's frame server (pellux) over the frame server channel. The exchanges run on a worker
// thread; the page posts the frame it wants and shows a reply only while that frame is still
// the one wanted (the newest request wins). Load opens the clip in the server, Unload closes it.
#include <QImage>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/SharedMemory.h"
#include "session/ActiveScene.h"
#include "session/ActiveScenePage.h"

class QAction;
class QComboBox;
class QGroupBox;
class QMenu;
class QPushButton;
class QScrollArea;
class QSlider;

namespace orvanta {

struct AppState;
class Dialogs;
class FrameExchangeThread;
class FrameImage;
class StatusPanels;

class FramesPage : public QWidget, public ActiveScenePage {
    Q_OBJECT
  public:
    // Of `names` the page reads the workspace names only (ExeDir, IpcBaseName).
    FramesPage(const AppState& names, Dialogs& dialogs, QWidget* parent = nullptr);
    ~FramesPage() override;

    // Forgets the previous scene's frame, sizes and texts (closing its clip in the server) and
    // keeps the new one.
    void ShowScene(const ActiveScene* scene) override;
    // Starts the server when it is not running, opens the scene's clip and shows frame 0; not
    // waited for. A scene without a clip says so in the status bar.
    void Load() override;
    // "close" to the server; the page asks for nothing until the next Load.
    void Unload() override;
    // The server has the scene's clip open.
    bool Loaded() const override { return open_; }

    QSlider* frameBar = nullptr;  // frame index, 0..10 until a clip is open
    QWidget* controlStrip = nullptr;
    QPushButton* firstButton = nullptr;     // "First"
    QPushButton* previousButton = nullptr;  // "Previous"
    QPushButton* nextButton = nullptr;      // "Next"
    QPushButton* lastButton = nullptr;      // "Last"
    QGroupBox* scaleGroup = nullptr;
    QComboBox* scaleBox = nullptr;  // "Fit", "100%", "150%", "200%", "300%"
    QScrollArea* scrollArea = nullptr;
    FrameImage* frameImage = nullptr;
    // The page's status bar; made here without a parent, the main window places it (and so
    // takes it over). Deleted with the page when nobody took it.
    StatusPanels* statusBar = nullptr;

    // The picture's context menu: the same as Ctrl+C and Ctrl+S.
    QMenu* frameMenu = nullptr;
    QAction* copyFrameAction = nullptr;  // "Copy frame"
    QAction* saveFrameAction = nullptr;  // "Save frame as PNG..."

    // 24 bits a pixel (blue, green, red), rows aligned to four bytes; receives each frame.
    QImage frameBitmap;

    // The frame now in frameBitmap, -1 when none since the last open.
    int ShownFrame() const { return shownFrame_; }
    // True from Load until the server's answer to it has been taken.
    bool Opening() const { return opening_; }
    // An open or a read is with the worker and its answer has not been taken yet.
    bool Waiting() const { return opening_ || readPending_; }
    // The open clip's frame size; empty while none is open.
    QSize FrameSize() const { return {frameWidth_, frameHeight_}; }
    // A frame is being copied into frameBitmap (ShowFrame does not enter twice).
    bool DisplayBusy() const { return displayBusy_; }

  signals:
    // Frame `index` has been copied into frameBitmap and handed to frameImage.
    void frameShown(int index);
    // The answer to Load has been taken (the clip is open or the user was told why not).
    void openFinished();

  public slots:
    void ShowFrameAtBar();  // ask for the frame at the track bar's position
    void ShowFrame();       // copy the frame memory into frameBitmap and show it
    void ShowFirstFrame();
    void ShowPreviousFrame();
    void ShowNextFrame();
    void ShowLastFrame();
    void ApplyScale();  // apply the scale chosen in scaleBox
    // scaleBox := "Fit" and apply it (after a database was opened).
    void ResetScaleToFit();
    // "exit" to the server, not waited for (when the main window closes).
    void SendExit();
    // The frame inspector's moves: one second is the clip's rate rounded, in frames.
    void ShowSecondBack();
    void ShowSecondOn();
    void CopyFrameToClipboard();
    void SaveFrameAsPng();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildControls();
    void BuildInspector();
    void CopyFrameMemory();
    void ShowFrameSizeRefused(int width, int height, const QString& reason);
    void RequestFrame(int index);
    void TakeOpenAnswer(int generation, bool started, int code, const QString& result);
    void TakeFrame(int index, int code, const QString& result);
    void ShowInspector();
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers, bool run);

    const AppState& names_;
    Dialogs& dialogs_;
    std::optional<ActiveScene> scene_;
    std::unique_ptr<FrameExchangeThread> exchanges_;
    int openGeneration_ = 0;  // answers to an older open (or one closed since) are dropped
    bool opening_ = false;
    bool open_ = false;
    bool closeOwed_ = false;  // the server may hold a clip of this page's Load
    bool displayBusy_ = false;
    int frameWidth_ = 0;
    int frameHeight_ = 0;
    bool readPending_ = false;  // a read is with the worker; newer wants wait for its reply
    int wantedFrame_ = -1;
    int shownFrame_ = -1;
    std::int64_t frameCount_ = 0;
    double framesPerSecond_ = 0;
    SharedMemory frameMemory_;  // the frame memory's mapping, kept between frames
};

}  // namespace orvanta
