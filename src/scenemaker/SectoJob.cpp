#include "scenemaker/SectoJob.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

#include "platform/ProcessStart.h"

namespace orvanta {
namespace {

Q_LOGGING_CATEGORY(lcScenemaker, "orvanta.scenemaker")

}  // namespace

SectoJob::SectoJob(QObject* parent) : QObject(parent) {
    killTimer_.setSingleShot(true);
    connect(&killTimer_, &QTimer::timeout, this, [this] {
        if (pid_ > 0 && SignalProcess(pid_, SIGKILL))
            qCWarning(lcScenemaker)
                << "the scene maker did not stop within" << kStopGraceMs << "ms; killed";
    });
}

SectoJob::~SectoJob() {
    if (pid_ <= 0) return;
    // The window goes mid-run: secto stops on its own and keeps what it committed; the kill
    // after the grace is left to the application, since nothing here may wait.
    SignalProcess(pid_, SIGTERM);
    if (auto* app = QCoreApplication::instance())
        QTimer::singleShot(kStopGraceMs, app, [pid = pid_] { SignalProcess(pid, SIGKILL); });
    StopWatching();
}

QString SectoJob::DefaultProgram() {
    return QDir(QCoreApplication::applicationDirPath()).filePath("secto");
}

void SectoJob::Start(const QString& program, const QStringList& arguments) {
    if (active_) return;
    active_ = true;
    stopRequested_ = false;
    pending_.clear();
    errorBytes_.clear();
    ProcessPipes pipes;
    const pid_t pid = StartProcess(program, arguments, pipes);
    if (pid <= 0) {
        const QString why = tr("The scene maker %1 cannot be started: %2")
                                .arg(program, QString::fromLocal8Bit(std::strerror(errno)));
        QMetaObject::invokeMethod(
            this,
            [this, why] {
                active_ = false;
                emit Finished(-1, why);
            },
            Qt::QueuedConnection);
        return;
    }
    pid_ = pid;
    output_ = std::move(pipes.output);
    errors_ = std::move(pipes.errors);
    ended_ = std::move(pipes.ended);
    outputReady_ = new QSocketNotifier(output_.get(), QSocketNotifier::Read, this);
    errorsReady_ = new QSocketNotifier(errors_.get(), QSocketNotifier::Read, this);
    endedReady_ = new QSocketNotifier(ended_.get(), QSocketNotifier::Read, this);
    connect(outputReady_, &QSocketNotifier::activated, this, &SectoJob::ReadOutput);
    connect(errorsReady_, &QSocketNotifier::activated, this, &SectoJob::ReadErrors);
    connect(endedReady_, &QSocketNotifier::activated, this, &SectoJob::OnEnded);
}

void SectoJob::Cancel() {
    if (pid_ <= 0 || stopRequested_) return;
    stopRequested_ = true;
    SignalProcess(pid_, SIGTERM);
    killTimer_.start(kStopGraceMs);
}

void SectoJob::ReadOutput() {
    if (!output_) return;
    // At the end of the output the notifier would fire for ever; the end itself comes from the
    // starter's sign.
    if (!ReadPipe(output_.get(), pending_)) outputReady_->setEnabled(false);
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        const QString line = QString::fromUtf8(pending_.left(end));
        pending_.remove(0, end + 1);
        const SectoRecord record = ParseSectoRecord(line);
        if (!record.word.isEmpty()) emit RecordArrived(record);
    }
}

void SectoJob::ReadErrors() {
    if (errors_ && !ReadPipe(errors_.get(), errorBytes_)) errorsReady_->setEnabled(false);
}

void SectoJob::OnEnded() {
    // secto has ended and been reaped: all it wrote is in the pipes.
    ReadOutput();
    ReadErrors();
    const std::optional<int> status = WaitForProcess(pid_, std::chrono::milliseconds(0));
    const bool stopped = stopRequested_;
    StopWatching();
    QString errorText = QString::fromLocal8Bit(errorBytes_).trimmed();
    int exitCode = -1;
    if (status && WIFEXITED(*status)) {
        exitCode = WEXITSTATUS(*status);
    } else if (status && WIFSIGNALED(*status) && stopped) {
        exitCode = kExitStopped;  // killed after Cancel: what it committed stays all the same
    } else {
        const QString how = status && WIFSIGNALED(*status)
                                ? tr("The scene maker ended on signal %1.").arg(WTERMSIG(*status))
                                : tr("The scene maker ended.");
        errorText = errorText.isEmpty() ? how : errorText + '\n' + how;
    }
    if (!errorText.isEmpty()) qCInfo(lcScenemaker).noquote() << errorText;
    active_ = false;
    emit Finished(exitCode, errorText);
}

void SectoJob::StopWatching() {
    killTimer_.stop();
    // Notifiers go before their descriptors; deleteLater, since one of them may be calling.
    for (QSocketNotifier* n : {outputReady_, errorsReady_, endedReady_}) {
        if (!n) continue;
        n->setEnabled(false);
        n->deleteLater();
    }
    outputReady_ = errorsReady_ = endedReady_ = nullptr;
    output_.reset();
    errors_.reset();
    ended_.reset();
    pid_ = 0;
}

}  // namespace orvanta
