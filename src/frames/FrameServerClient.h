#pragma once
// The client of this instance's frame server (pellux) for the scene images page: the clip it has
// open, the frame wanted and the read on its way, the epochs that let the newest request win, the
// frame memory's mapping and the reading of the server's replies. The exchanges run on a worker
// thread of its own; their answers come back as signals on the thread that made the client. No
// widget: the page shows what this object says.
#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

#include "platform/SharedMemory.h"

namespace orvanta {

class FrameExchangeThread;

class FrameServerClient : public QObject {
    Q_OBJECT
  public:
    // The clip the server has open.
    struct Clip {
        int width = 0;
        int height = 0;
        std::int64_t frames = 0;
        double framesPerSecond = 0;
    };

    // pellux is looked for in `exeDir`; `ipcBaseName` names the instance's server.
    FrameServerClient(const QString& exeDir, const QString& ipcBaseName, QObject* parent = nullptr);
    // Every exchange is given up, except an "exit" already sent: it still reaches the server, and
    // a server that does not end on it is still ended (within the worker's grace).
    ~FrameServerClient() override;

    // Starts the server when none runs and opens `clipFile`: answered by opened or openFailed.
    void Open(const QString& clipFile);
    // "close" to the server, the exchange at hand given up; nothing is asked until the next Open.
    // The clip's numbers stay until the next Open or Forget.
    void Close();
    // Close, and the clip's numbers forgotten.
    void Forget();
    // "exit" to the server, in line behind the exchange at hand (which is given up). Never waited
    // for: the worker ends a server that is still there after its grace.
    void Exit();
    // Frame `index` is the one wanted now. It is read at once when no read is on its way, else
    // when that read's reply comes (the newest wish wins); frameReady says when it is there.
    void Want(int index);
    // Copies the frame memory (the wanted frame, once frameReady said so) into `bitmap`, the
    // picture that opened handed out. False when no frame memory was there to copy from; a
    // failure the user hears of goes out as failed.
    bool CopyFrame(QImage& bitmap);

    // From Open until its answer has been taken (also while the clip is opened again in a
    // server started anew).
    bool Opening() const { return opening_; }
    bool IsOpen() const { return open_; }
    // An open or a read is with the worker and its answer has not been taken yet.
    bool Waiting() const { return opening_ || readPending_; }
    int WantedFrame() const { return wantedFrame_; }
    const Clip& OpenClip() const { return clip_; }

  signals:
    // The clip is open; `bitmap` is a black picture of its frame size, 24 bits a pixel (blue,
    // green, red), rows aligned to four bytes, for CopyFrame.
    void opened(const orvanta::FrameServerClient::Clip& clip, const QImage& bitmap);
    // The clip could not be opened; `message` is the user's (the detail went to the log).
    void openFailed(const QString& message);
    // The wanted frame `index` is in the frame memory.
    void frameReady(int index);
    // Something the user is told while the clip is open: a read that failed, a frame memory
    // that cannot be mapped, a server that stopped (and is started again).
    void failed(const QString& message);

  private:
    void SendOpen(const QString& clipFile);
    void TakeOpenAnswer(int generation, bool started, int code, const QString& result);
    void TakeFrame(int index, int code, const QString& result);
    void RequestFrame(int index);
    void ServerStopped();

    const QString exeDir_;
    const QString ipcBaseName_;
    std::unique_ptr<FrameExchangeThread> exchanges_;
    QString clipFile_;
    Clip clip_;
    int openGeneration_ = 0;  // answers to an older open (or one closed since) are dropped
    bool opening_ = false;
    bool open_ = false;
    bool closeOwed_ = false;    // the server may hold a clip of this client's Open
    bool reopening_ = false;    // the clip is opened again in a server started anew
    bool mayRestart_ = false;   // a server that stops is started again once per shown frame
    bool readPending_ = false;  // a read is with the worker; newer wishes wait for its reply
    int wantedFrame_ = -1;
    SharedMemory frameMemory_;  // the frame memory's mapping, kept between frames
};

}  // namespace orvanta
