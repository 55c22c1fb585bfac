#include "scenemaker/SectoJob.h"

#include <QCoreApplication>
#include <QDir>

namespace orvanta {

SectoJob::SectoJob(QObject* parent) : QObject(parent) {
    connect(&process_, &QProcess::readyReadStandardOutput, this, &SectoJob::ReadLines);
    connect(&process_, &QProcess::readyReadStandardError, this,
            [this] { errorText_ += QString::fromUtf8(process_.readAllStandardError()); });
    connect(&process_, &QProcess::finished, this, &SectoJob::OnFinished);
    connect(&process_, &QProcess::errorOccurred, this, &SectoJob::OnError);
}

SectoJob::~SectoJob() {
    if (IsRunning()) {
        // Closing the window mid-run: secto stops at once; committed scenes stay.
        process_.disconnect(this);
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
    }
}

QString SectoJob::DefaultProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath("secto");
}

void SectoJob::Start(const QString& program, const QStringList& arguments) {
    pending_.clear();
    errorText_.clear();
    reported_ = false;
    process_.setProgram(program);
    process_.setArguments(arguments);
    process_.start(QIODevice::ReadOnly);
}

void SectoJob::Cancel() {
    if (IsRunning()) process_.terminate();
}

void SectoJob::ReadLines() {
    pending_ += process_.readAllStandardOutput();
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        const QString line = QString::fromUtf8(pending_.left(end));
        pending_.remove(0, end + 1);
        const SectoRecord record = ParseSectoRecord(line);
        if (!record.word.isEmpty()) emit RecordArrived(record);
    }
}

void SectoJob::OnFinished(int exitCode, QProcess::ExitStatus status) {
    ReadLines();
    errorText_ += QString::fromUtf8(process_.readAllStandardError());
    if (reported_) return;
    reported_ = true;
    emit Finished(status == QProcess::NormalExit ? exitCode : -1, errorText_.trimmed());
}

void SectoJob::OnError(QProcess::ProcessError error) {
    if (error != QProcess::FailedToStart || reported_) return;
    reported_ = true;
    emit Finished(-1, QString("The scene maker %1 cannot be started: %2")
                          .arg(process_.program(), process_.errorString()));
}

}  // namespace orvanta
