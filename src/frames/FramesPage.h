#pragma once
// The "Scene images" page: the current scene's clip one frame at a time, read from this
// instance's frame server (pellux) over the frame server channel.
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "platform/CompanionErrors.h"
#include "platform/SharedMemory.h"

class QComboBox;
class QGroupBox;
class QPushButton;
class QScrollArea;
class QSlider;

namespace orvanta {

struct AppState;
class Dialogs;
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

    // 24 bits a pixel (blue, green, red), rows aligned to four bytes; receives each frame.
    QImage frameBitmap;

  public slots:
    void OpenClip();        // start the server, open the scene video, show frame 0
    void CloseClip();       // "close" to the server (Stop clears FrameServerOpen after it)
    void ShowFrameAtBar();  // read and show the frame at the track bar's position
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

  private:
    void BuildControls();
    void CopyFrameMemory();
    void ShowFrameSizeRefused(int width, int height, const char* reason);

    AppState& state_;
    Dialogs& dialogs_;
    std::vector<std::uint8_t> frameCopy_;  // the private copy of the frame memory
    CompanionErrors pelluxErrors_;         // what the frame server says on its standard error
    SharedMemory frameMemory_;             // the frame memory's mapping, kept between frames
};

}  // namespace orvanta
