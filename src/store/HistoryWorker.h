#pragma once
// Runs the undo history's slow steps (Delete with its clip copy, Undo, Redo) on a thread of its
// own, so that the windows keep painting while a clip of hundreds of megabytes moves. One step at
// a time: a step asked for while one runs is refused. The outcome comes back to the thread that
// made the worker, in the callback given with the step, and as StepFinished.
//
// The history itself is touched by one thread at a time: the worker's while a step runs, the
// owner's otherwise (History() is null while a step runs).
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace orvanta {

class SceneHistory;

class HistoryWorker : public QObject {
    Q_OBJECT
  public:
    struct Outcome {
        QString id;                              // the scene acted on, as the step returned it
        std::optional<std::int64_t> actedRowid;  // its rowid, where the table has them
        std::optional<QString> error;            // the failure's message (the history logged it)
    };
    using Step = std::function<QString(SceneHistory&)>;
    using Done = std::function<void(const Outcome&)>;

    explicit HistoryWorker(std::unique_ptr<SceneHistory> history, QObject* parent = nullptr);
    // Waits for a running step to end: a step is one transaction and is never left half done.
    ~HistoryWorker() override;

    // The history, or null while a step runs.
    SceneHistory* History() const { return running_ ? nullptr : history_.get(); }
    bool Running() const { return running_; }
    // What the running step does ("Deleting scene 12..."); empty when none runs.
    const QString& RunningText() const { return runningText_; }

    // Starts `step` on the worker thread and returns true; false (nothing started) while another
    // runs. `done` is called on this object's thread when the step has ended.
    bool Run(const QString& text, Step step, Done done);

  signals:
    void StepStarted();
    void StepFinished();

  private:
    std::unique_ptr<SceneHistory> history_;
    std::unique_ptr<QThread> thread_;
    QObject* context_ = nullptr;  // lives on the worker thread; the steps are queued to it
    bool running_ = false;
    QString runningText_;
};

}  // namespace orvanta
