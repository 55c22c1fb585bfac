#pragma once
// The "Scene images" page: the current scene's clip one frame at a time, read from this
// instance's frame server (pellux) over the frame server channel.
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <vector>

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

    QSlider* TrackBar2 = nullptr;  // frame index, 0..10 until a clip is open
    QWidget* Panel3 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // "First"
    QPushButton* BitBtn2 = nullptr;  // "Previous"
    QPushButton* BitBtn5 = nullptr;  // "Next"
    QPushButton* BitBtn6 = nullptr;  // "Last"
    QGroupBox* GroupBox4 = nullptr;
    QComboBox* ComboBox1 = nullptr;  // "Fit", "100%", "150%", "200%", "300%"
    QScrollArea* ScrollBox1 = nullptr;
    FrameImage* Image1 = nullptr;
    // The page's status bar; made here without a parent, the main window places it (and so
    // takes it over). Deleted with the page when nobody took it.
    StatusPanels* StatusBar2 = nullptr;

    // 24 bits a pixel (blue, green, red), rows aligned to four bytes; receives each frame.
    QImage FrameBitmap;

  public slots:
    void OpenClip();   // start the server, open the scene video, show frame 0
    void CloseClip();  // "close" to the server (Stop clears FrameServerOpen after it)
    void ShowFrameAtBar();    // read and show the frame at the track bar's position
    void ShowFrame();    // copy the frame memory into FrameBitmap and show it
    void ShowFirstFrame();
    void ShowPreviousFrame();
    void ShowNextFrame();
    void ShowLastFrame();
    void ApplyScale();  // apply the scale chosen in ComboBox1
    // ComboBox1 := "Fit" and apply it (after a database was opened).
    void ResetScaleToFit();
    // "exit" to the server, not waited for (when the main window closes).
    void SendExit();

  private:
    void BuildControls();
    void CopyFrameMemory();

    AppState& state_;
    Dialogs& dialogs_;
    std::vector<std::uint8_t> frameCopy_;  // the private copy of the frame memory
    SharedMemory frameMemory_;             // the frame memory's mapping, kept between frames
};

}  // namespace orvanta
