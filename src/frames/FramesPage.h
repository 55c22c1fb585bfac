#pragma once
// The "Scene images" page: the current scene's clip one frame at a time, read from this
// instance's frame server (pellux) over the frame server channel. The exchanges run on a worker
// thread; the page posts the frame it wants and shows a reply only while that frame is still
// the one wanted (the newest request wins).
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/SharedMemory.h"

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

class FramesPage : public QWidget {
    Q_OBJECT
  public:
    FramesPage(AppState& state, Dialogs& dialogs, QWidget* parent = nullptr);
    ~FramesPage() override;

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
    // True from OpenClip until the server's answer to it has been taken.
    bool Opening() const { return opening_; }
    // An open or a read is with the worker and its answer has not been taken yet.
    bool Waiting() const { return opening_ || readPending_; }

  signals:
    // Frame `index` has been copied into frameBitmap and handed to frameImage.
    void frameShown(int index);
    // The answer to OpenClip has been taken (the clip is open or the user was told why not).
    void openFinished();

  public slots:
    void OpenClip();        // start the server, open the scene video, show frame 0 (not waited for)
    void CloseClip();       // "close" to the server (Stop clears FrameServerOpen after it)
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
    // Forgets the previous scene's frame, sizes and texts (the server is closed by Stop).
    void ClearScene();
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

    AppState& state_;
    Dialogs& dialogs_;
    std::unique_ptr<FrameExchangeThread> exchanges_;
    int openGeneration_ = 0;  // answers to an older open (or one closed since) are dropped
    bool opening_ = false;
    bool readPending_ = false;  // a read is with the worker; newer wants wait for its reply
    int wantedFrame_ = -1;
    int shownFrame_ = -1;
    std::int64_t frameCount_ = 0;
    double framesPerSecond_ = 0;
    SharedMemory frameMemory_;  // the frame memory's mapping, kept between frames
};

}  // namespace orvanta
