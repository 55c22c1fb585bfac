#pragma once
// The scene maker (secto) as a watched child process: started with an argument vector (never a
// shell), its progress records handed on as signals as they arrive, its end reported once.
// Nothing here waits: the process is watched through QProcess's signals on the GUI thread.
#include <QObject>
#include <QProcess>
#include <QStringList>

#include "scenemaker/SectoRecord.h"

namespace orvanta {

class SectoJob : public QObject {
    Q_OBJECT
  public:
    explicit SectoJob(QObject* parent = nullptr);
    ~SectoJob() override;

    // secto beside the running executable.
    static QString DefaultProgram();

    void Start(const QString& program, const QStringList& arguments);
    // Asks secto to stop (SIGTERM): it finishes no more scenes and keeps those committed.
    void Cancel();
    bool IsRunning() const { return process_.state() != QProcess::NotRunning; }

  signals:
    void RecordArrived(const SectoRecord& record);
    // `exitCode` is secto's status (0 done, 1 nothing done, 2 usage, 3 stopped); -1 when it
    // could not start or crashed. `errorText` is what it wrote to standard error.
    void Finished(int exitCode, const QString& errorText);

  private:
    void ReadLines();
    void OnFinished(int exitCode, QProcess::ExitStatus status);
    void OnError(QProcess::ProcessError error);

    QProcess process_;
    QByteArray pending_;
    QString errorText_;
    bool reported_ = false;
};

}  // namespace orvanta
