#pragma once
// A worker object on a thread of its own, made with this holder and gone with it: the holder's
// end lets the work at hand finish, ends the thread and deletes the worker on it. The worker's
// slots are called through queued connections or QMetaObject::invokeMethod.
#include <QObject>
#include <QString>
#include <QThread>

namespace orvanta {

template <typename Worker>
class WorkerThread {
  public:
    explicit WorkerThread(const char* threadName) : worker_(new Worker) {
        worker_->moveToThread(&thread_);
        QObject::connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
        thread_.setObjectName(QString::fromLatin1(threadName));
        thread_.start();
    }
    ~WorkerThread() {
        if (!ending_) thread_.quit();
        thread_.wait();
    }
    // Ends the thread once the work already queued on the worker has run: a quit from here could
    // drop a last step still in the queue. The holder's end then waits for it.
    void EndAfterQueuedWork() {
        ending_ = true;
        QMetaObject::invokeMethod(
            worker_, [thread = &thread_] { thread->quit(); }, Qt::QueuedConnection);
    }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    Worker* worker() const { return worker_; }

  private:
    QThread thread_;
    Worker* worker_;
    bool ending_ = false;
};

}  // namespace orvanta
