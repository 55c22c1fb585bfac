#pragma once
// The scene maker (secto) as a watched child process: started through the program's one process
// starter (an argument vector, never a shell; no signal blocked or ignored, whatever the program
// blocks for its own signalfd), its progress records handed on as signals as they arrive, its end
// reported once. Nothing here waits: socket notifiers on the GUI thread follow its output pipes
// and the starter's sign of its end.
#include <sys/types.h>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "platform/UniqueFd.h"
#include "scenemaker/SectoRecord.h"

class QSocketNotifier;

namespace orvanta {

class SectoJob : public QObject {
    Q_OBJECT
  public:
    // secto's exit status when it stopped on request.
    static constexpr int kExitStopped = 3;
    // secto's exit status when it wrote scenes and some videos or scenes failed.
    static constexpr int kExitSomeFailed = 4;
    // How long secto has to stop after Cancel before it is killed.
    static constexpr int kStopGraceMs = 1000;

    explicit SectoJob(QObject* parent = nullptr);
    // A secto still at work is asked to stop (and killed a little later); nothing waits for it.
    ~SectoJob() override;

    // secto beside the running executable.
    static QString DefaultProgram();

    // Starts secto; when it cannot start, Finished(-1, why) follows from the event loop.
    void Start(const QString& program, const QStringList& arguments);
    // Asks secto to stop (SIGTERM): it finishes no more scenes and keeps those committed. When it
    // has not ended kStopGraceMs later it is killed; committed scenes stay either way.
    void Cancel();
    // From Start until Finished.
    bool IsRunning() const { return active_; }
    // The running secto's process id, 0 when none has been started or it has been reported.
    pid_t ProcessId() const { return pid_; }

  signals:
    void RecordArrived(const SectoRecord& record);
    // `exitCode` is secto's status (0 done, 1 nothing done, 2 usage, 3 stopped, 4 done with
    // failures; 3 also when it was killed after Cancel); -1 when it could not start or died.
    // `errorText` is what it wrote to standard error, or why it could not start.
    void Finished(int exitCode, const QString& errorText);

  private:
    void ReadOutput();
    void ReadErrors();
    void OnEnded();
    void StopWatching();

    bool active_ = false;
    bool stopRequested_ = false;
    pid_t pid_ = 0;
    UniqueFd output_, errors_, ended_;
    QSocketNotifier* outputReady_ = nullptr;
    QSocketNotifier* errorsReady_ = nullptr;
    QSocketNotifier* endedReady_ = nullptr;
    QTimer killTimer_;
    QByteArray pending_;
    QByteArray errorBytes_;
};

}  // namespace orvanta
