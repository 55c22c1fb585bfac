#pragma once
// The frame server's exchanges, off the GUI thread: one long-lived worker object on its own
// thread takes requests in order (queued calls) and answers with signals. Each exchange may
// block for up to 10 s; the page never does.
#include <QObject>
#include <QString>
#include <QThread>

#include "platform/CompanionErrors.h"

namespace orvanta {

class FrameExchangeWorker : public QObject {
    Q_OBJECT
  public:
    FrameExchangeWorker();

  public slots:
    // Finds or starts the server of `ipcBaseName` (pellux from `exeDir`), then "open CLIP".
    void Open(const QString& exeDir, const QString& ipcBaseName, const QString& clipFile,
              int generation);
    // "read INDEX 1".
    void Read(const QString& ipcBaseName, int index);
    // "close".
    void Close(const QString& ipcBaseName);
    // "exit", not waited for.
    void Exit(const QString& ipcBaseName);

  signals:
    // `started` is false when no server could be had ("Can't run Pellux!"); otherwise `code` is
    // the exchange's code and `result` the server's reply text.
    void opened(int generation, bool started, int code, const QString& result);
    // `code` is the exchange's code, `result` the server's text (empty when the frame is in the
    // frame memory).
    void frameRead(int index, int code, const QString& result);

  private:
    CompanionErrors pelluxErrors_;  // what a started frame server says on its standard error
};

// Owns the worker's thread; the thread ends (after the exchange at hand) with this object.
class FrameExchangeThread {
  public:
    FrameExchangeThread();
    ~FrameExchangeThread();
    FrameExchangeThread(const FrameExchangeThread&) = delete;
    FrameExchangeThread& operator=(const FrameExchangeThread&) = delete;
    FrameExchangeWorker* worker() const { return worker_; }

  private:
    QThread thread_;
    FrameExchangeWorker* worker_;
};

}  // namespace orvanta
