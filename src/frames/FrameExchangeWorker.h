#pragma once
// The frame server's exchanges, off the GUI thread: one long-lived worker object on its own
// thread takes requests in order (queued calls) and answers with signals. An exchange may wait
// for up to 10 s, but it is given up as soon as the client abandons it (a Stop, a new scene, the
// program closing), and a server that does not answer "close" or end on "exit" within a short
// grace is ended; nobody waits for this worker on the GUI thread.
#include <sys/types.h>

#include <QObject>
#include <QString>
#include <atomic>
#include <string>

#include "platform/CompanionErrors.h"
#include "platform/WorkerThread.h"

namespace orvanta {

class FrameExchangeWorker : public QObject {
    Q_OBJECT
  public:
    FrameExchangeWorker();

    // Any thread. Every request carries the epoch it was queued in; Abandon starts a new one, and
    // the exchanges of older epochs (the one at hand and those still queued) end at once
    // without an answer. Returns the new epoch.
    int Abandon() { return ++epoch_; }
    int Epoch() const { return epoch_.load(); }

  public slots:
    // Finds or starts the server of `ipcBaseName` (pellux from `exeDir`), then "open CLIP".
    void Open(const QString& exeDir, const QString& ipcBaseName, const QString& clipFile,
              int generation, int epoch);
    // "read INDEX 1".
    void Read(const QString& ipcBaseName, int index, int epoch);
    // "close"; a server this worker started that does not answer within the grace is ended.
    void Close(const QString& ipcBaseName, int epoch);
    // "exit"; a server this worker started that is still there after the grace is ended. Never
    // given up: the program is closing, and the server must not outlive it.
    void Exit(const QString& ipcBaseName);

  signals:
    // `started` is false when no server could be had ("Can't run Pellux!"); otherwise `code` is
    // the exchange's code and `result` the server's reply text.
    void opened(int generation, bool started, int code, const QString& result);
    // `code` is the exchange's code, `result` the server's text (empty when the frame is in the
    // frame memory).
    void frameRead(int index, int code, const QString& result);

  private:
    int Exchange(const QString& ipcBaseName, const std::string& command, int epoch, QString& result,
                 bool withinGrace = false);
    void EndStartedServer(const char* why);

    std::atomic<int> epoch_{0};
    pid_t serverPid_ = -1;          // the last server this worker started
    CompanionErrors pelluxErrors_;  // what a started frame server says on its standard error
};

// Owns the worker's thread; the thread ends with this object, after abandoning the exchange at
// hand.
class FrameExchangeThread : public WorkerThread<FrameExchangeWorker> {
  public:
    FrameExchangeThread() : WorkerThread("frame exchanges") {}
    // Before the thread is asked to end: a hung exchange would keep it from ending.
    ~FrameExchangeThread() { worker()->Abandon(); }
};

}  // namespace orvanta
