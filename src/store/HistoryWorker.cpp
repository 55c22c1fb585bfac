#include "store/HistoryWorker.h"

#include <QThread>
#include <exception>

#include "store/SceneHistory.h"

namespace orvanta {

HistoryWorker::HistoryWorker(std::unique_ptr<SceneHistory> history, QObject* parent)
    : QObject(parent), history_(std::move(history)), thread_(std::make_unique<QThread>()) {
    thread_->setObjectName(QStringLiteral("undo history"));
    context_ = new QObject;
    context_->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::finished, context_, &QObject::deleteLater);
    thread_->start();
}

HistoryWorker::~HistoryWorker() {
    // Queued behind the step (if any), so that the step runs to its end before the loop quits.
    QMetaObject::invokeMethod(
        context_, [thread = thread_.get()] { thread->quit(); }, Qt::QueuedConnection);
    thread_->wait();
    // The history's connection is closed here, on the owner's thread, with no step left.
    history_.reset();
}

bool HistoryWorker::Run(const QString& text, Step step, Done done) {
    if (running_) return false;
    running_ = true;
    runningText_ = text;
    emit StepStarted();
    SceneHistory* history = history_.get();
    QMetaObject::invokeMethod(
        context_,
        [this, history, step = std::move(step), done = std::move(done)]() mutable {
            Outcome outcome;
            try {
                outcome.id = step(*history);
                outcome.actedRowid = history->ActedRowid();
            } catch (const std::exception& e) {
                outcome.error = QString::fromUtf8(e.what());
            }
            // Back to the owner's thread; dropped with this object if it is gone by then.
            QMetaObject::invokeMethod(
                this,
                [this, outcome = std::move(outcome), done = std::move(done)] {
                    running_ = false;
                    runningText_.clear();
                    if (done) done(outcome);
                    emit StepFinished();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return true;
}

}  // namespace orvanta
