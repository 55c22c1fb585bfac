#include "tables/TableMakerProcess.h"

#include <QProcess>
#include <QTimer>
#include <QVariant>

#include "platform/Logging.h"

namespace orvanta {
namespace {
constexpr int kStopGraceMs = 1000;
// Where a maker's standard error is kept between reads: its words so far, and the part of a
// line whose end has not come yet.
constexpr const char* kErrorText = "orvantaErrorText";
constexpr const char* kPartialLine = "orvantaPartialErrorLine";
}  // namespace

TableMakerProcess::TableMakerProcess(QObject* parent) : QObject(parent) {}

TableMakerProcess::~TableMakerProcess() {
    hasPending_ = false;
    for (QProcess* process : findChildren<QProcess*>()) {
        process->disconnect(this);
        // Killed, not asked: nobody is left to see its pages. QProcess reaps it.
        process->kill();
        process->waitForFinished(kStopGraceMs);
    }
}

void TableMakerProcess::Start(const QString& program, const QStringList& arguments) {
    Stop();
    hasPending_ = true;
    pendingProgram_ = program;
    pendingArguments_ = arguments;
    if (stopping_ == 0) Launch();
}

void TableMakerProcess::Stop() {
    hasPending_ = false;
    QProcess* process = running_;
    running_ = nullptr;
    if (process == nullptr) return;
    ++stopping_;
    process->terminate();
    QTimer::singleShot(kStopGraceMs, process, [process] { process->kill(); });
}

void TableMakerProcess::Launch() {
    hasPending_ = false;
    auto* process = new QProcess(this);
    running_ = process;
    process->setProgram(pendingProgram_);
    process->setArguments(pendingArguments_);
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardOutput, this,
            &TableMakerProcess::ReadAnnouncements);
    connect(process, &QProcess::readyReadStandardError, this,
            [this, process] { ReadErrors(process, false); });
    connect(process, &QProcess::finished, this,
            [this, process](int exitCode, QProcess::ExitStatus status) {
                Ended(process, exitCode, status == QProcess::CrashExit);
            });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        qCWarning(lcTables) << "the table maker" << process->program()
                            << "did not start:" << process->errorString();
        const bool current = process == running_;
        Ended(process, -1, true);
        if (current) emit failed(process->errorString());
    });
    process->start();
}

void TableMakerProcess::ReadAnnouncements() {
    if (running_ == nullptr) return;
    while (running_->canReadLine()) {
        const QByteArray line = running_->readLine().trimmed();
        bool ok = false;
        const int page = line.startsWith("page ") ? line.mid(5).toInt(&ok) : 0;
        if (ok && page > 0) emit pageWritten(page);
    }
}

void TableMakerProcess::ReadErrors(QProcess* process, bool ended) {
    QByteArray partial =
        process->property(kPartialLine).toByteArray() + process->readAllStandardError();
    QString text = process->property(kErrorText).toString();
    qsizetype end;
    while ((end = partial.indexOf('\n')) >= 0 || (ended && !partial.isEmpty())) {
        const QByteArray line = end >= 0 ? partial.left(end) : partial;
        partial.remove(0, end >= 0 ? end + 1 : partial.size());
        const QString words = QString::fromLocal8Bit(line);
        qCWarning(lcTables).noquote() << words;
        if (!text.isEmpty()) text += '\n';
        text += words;
    }
    process->setProperty(kPartialLine, partial);
    process->setProperty(kErrorText, text);
}

void TableMakerProcess::Ended(QProcess* process, int exitCode, bool crashed) {
    if (process == running_) {
        ReadAnnouncements();
        running_ = nullptr;
        ReadErrors(process, true);
        const QString why = process->property(kErrorText).toString().trimmed();
        if (exitCode == 0 && !crashed) {
            emit finished();
        } else if (exitCode != -1) {
            qCWarning(lcTables) << "the table maker failed with status" << exitCode << ":" << why;
            emit failed(why.isEmpty() ? QStringLiteral("The table maker failed") : why);
        }
    } else {
        ReadErrors(process, true);  // a stopped maker's words go to the log too
        --stopping_;
    }
    process->deleteLater();
    if (stopping_ == 0 && hasPending_) Launch();
}

}  // namespace orvanta
