#pragma once
// The "Scene images" page: the shown scene's clip one frame at a time. The page is the view: its
// controls, its keys and what it shows; the frame server client behind it talks to this
// instance's frame server (pellux) off the GUI thread and says when the wanted frame is there.
// Load opens the clip in the server, Unload closes it.
#include <QImage>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "frames/FrameServerClient.h"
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
    bool Loaded() const override { return client_->IsOpen(); }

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
    bool Opening() const { return client_->Opening(); }
    // An open or a read is with the worker and its answer has not been taken yet.
    bool Waiting() const { return client_->Waiting(); }
    // The open clip's frame size; empty while none is open.
    QSize FrameSize() const { return {client_->OpenClip().width, client_->OpenClip().height}; }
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
    // "exit" to the server when the main window closes; returns at once (the worker ends a
    // server that does not end by itself).
    void SendExit();
    // The frame inspector's moves: one second is the clip's rate rounded, in frames.
    void ShowSecondBack();
    void ShowSecondOn();
    void CopyFrameToClipboard();
    void SaveFrameAsPng();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The page takes the keyboard when it is shown (Ctrl+2, a tab click), so that its keys work
    // at once.
    void showEvent(QShowEvent* event) override;

  private:
    void BuildControls();
    void BuildInspector();
    void TakeOpenedClip(const FrameServerClient::Clip& clip, const QImage& bitmap);
    void TakeOpenFailure(const QString& message);
    void ShowInspector();
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers, bool run);

    Dialogs& dialogs_;
    std::optional<ActiveScene> scene_;
    std::unique_ptr<FrameServerClient> client_;
    bool displayBusy_ = false;
    int shownFrame_ = -1;
};

}  // namespace orvanta
