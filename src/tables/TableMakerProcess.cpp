#include "tables/TableMakerProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "platform/Logging.h"
#include "platform/ProcessStart.h"
#include "platform/UniqueFd.h"

namespace orvanta {
namespace {
constexpr int kStopGraceMs = 1000;

}  // namespace

// One started maker: its pid, its two output pipes and the sign of its end, each watched by a
// notifier on the GUI thread.
class TableMakerProcess::Maker : public QObject {
  public:
    Maker(QObject* parent, pid_t pid, ProcessPipes pipes)
        : QObject(parent),
          pid(pid),
          output_(std::move(pipes.output)),
          errors_(std::move(pipes.errors)),
          ended_(std::move(pipes.ended)) {
        outputReady = new QSocketNotifier(output_.get(), QSocketNotifier::Read, this);
        errorsReady = new QSocketNotifier(errors_.get(), QSocketNotifier::Read, this);
        endedReady = new QSocketNotifier(ended_.get(), QSocketNotifier::Read, this);
    }

    // Takes what the maker wrote to its standard output so far; its complete lines are in
    // `lines`.
    void ReadOutput(QList<QByteArray>& lines) {
        // At the end of the output the notifier would fire for ever; the end itself comes from
        // the starter's sign.
        if (!ReadPipe(output_.get(), pendingOutput_)) outputReady->setEnabled(false);
        for (qsizetype end; (end = pendingOutput_.indexOf('\n')) >= 0;) {
            lines.push_back(pendingOutput_.left(end));
            pendingOutput_.remove(0, end + 1);
        }
    }

    // Logs the complete lines the maker has written to its standard error so far (all of it, a
    // last line without its end too, when `ended`) and keeps them for its failure message.
    void ReadErrors(bool ended) {
        if (!ReadPipe(errors_.get(), partialError_)) errorsReady->setEnabled(false);
        qsizetype end;
        while ((end = partialError_.indexOf('\n')) >= 0 || (ended && !partialError_.isEmpty())) {
            const QByteArray line = end >= 0 ? partialError_.left(end) : partialError_;
            partialError_.remove(0, end >= 0 ? end + 1 : partialError_.size());
            const QString words = QString::fromLocal8Bit(line);
            qCWarning(lcTables).noquote() << words;
            if (!errorText.isEmpty()) errorText += '\n';
            errorText += words;
        }
    }

    // Stops watching; the notifiers go before their descriptors.
    void Forget() {
        for (QSocketNotifier* n : {outputReady, errorsReady, endedReady}) n->setEnabled(false);
    }

    const pid_t pid;
    QSocketNotifier* outputReady;
    QSocketNotifier* errorsReady;
    QSocketNotifier* endedReady;
    QString errorText;

  private:
    UniqueFd output_, errors_, ended_;
    QByteArray pendingOutput_, partialError_;
};

TableMakerProcess::TableMakerProcess(QObject* parent) : QObject(parent) {}

TableMakerProcess::~TableMakerProcess() {
    hasPending_ = false;
    for (QObject* child : children()) {
        auto* maker = dynamic_cast<Maker*>(child);
        if (maker == nullptr) continue;
        maker->Forget();
        // Killed, not asked: nobody is left to see its pages. The starter reaps it.
        if (SignalProcess(maker->pid, SIGKILL))
            WaitForProcess(maker->pid, std::chrono::milliseconds(kStopGraceMs));
    }
}

qint64 TableMakerProcess::RunningPid() const { return running_ ? running_->pid : 0; }

void TableMakerProcess::Start(const QString& program, const QStringList& arguments) {
    Stop();
    hasPending_ = true;
    pendingProgram_ = program;
    pendingArguments_ = arguments;
    if (stopping_ == 0) Launch();
}

void TableMakerProcess::Stop() {
    hasPending_ = false;
    startFailing_ = false;  // a start that failed is dropped untold, as one that ran is stopped
    Maker* maker = running_;
    running_ = nullptr;
    if (maker == nullptr) return;
    ++stopping_;
    SignalProcess(maker->pid, SIGTERM);
    QTimer::singleShot(kStopGraceMs, maker, [pid = maker->pid] {
        if (SignalProcess(pid, SIGKILL))
            qCWarning(lcTables) << "the table maker did not stop within" << kStopGraceMs
                                << "ms; killed";
    });
}

void TableMakerProcess::Launch() {
    hasPending_ = false;
    ProcessPipes pipes;
    const pid_t pid = StartProcess(pendingProgram_, pendingArguments_, pipes);
    if (pid <= 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        qCWarning(lcTables) << "the table maker" << pendingProgram_ << "did not start:" << why;
        // Told once the caller's Start has returned, as a maker's end would be.
        startFailing_ = true;
        QMetaObject::invokeMethod(
            this,
            [this, why] {
                if (!startFailing_) return;
                startFailing_ = false;
                emit failed(why);
            },
            Qt::QueuedConnection);
        return;
    }
    auto* maker = new Maker(this, pid, std::move(pipes));
    running_ = maker;
    connect(maker->outputReady, &QSocketNotifier::activated, this,
            &TableMakerProcess::ReadAnnouncements);
    connect(maker->errorsReady, &QSocketNotifier::activated, maker,
            [maker] { maker->ReadErrors(false); });
    connect(maker->endedReady, &QSocketNotifier::activated, this, [this, maker] { Ended(maker); });
}

void TableMakerProcess::ReadAnnouncements() {
    if (running_ == nullptr) return;
    QList<QByteArray> lines;
    running_->ReadOutput(lines);
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        bool ok = false;
        const int page = line.startsWith("page ") ? line.mid(5).toInt(&ok) : 0;
        if (ok && page > 0) emit pageWritten(page);
    }
}

void TableMakerProcess::Ended(Maker* maker) {
    // The maker has ended and been reaped: all it wrote is in the pipes.
    const std::optional<int> status = WaitForProcess(maker->pid, std::chrono::milliseconds(0));
    if (maker == running_) {
        ReadAnnouncements();
        running_ = nullptr;
        maker->ReadErrors(true);
        const QString why = maker->errorText.trimmed();
        const bool exited = status && WIFEXITED(*status);
        const int exitCode = exited                           ? WEXITSTATUS(*status)
                             : status && WIFSIGNALED(*status) ? WTERMSIG(*status)
                                                              : -1;
        if (exited && exitCode == 0) {
            emit finished();
        } else {
            qCWarning(lcTables) << "the table maker failed with status" << exitCode << ":" << why;
            emit failed(why.isEmpty() ? QStringLiteral("The table maker failed") : why);
        }
    } else {
        maker->ReadErrors(true);  // a stopped maker's words go to the log too
        --stopping_;
    }
    maker->Forget();
    maker->deleteLater();
    if (stopping_ == 0 && hasPending_) Launch();
}

}  // namespace orvanta
