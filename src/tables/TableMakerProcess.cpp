#include "tables/TableMakerProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <chrono>
#include <thread>

#include "platform/Logging.h"
#include "platform/ProcessStart.h"

namespace orvanta {
namespace {
// Only a child that has not been reaped is signalled, so its pid cannot belong to anyone else.
bool StillRunning(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }
}  // namespace

TableMakerProcess::TableMakerProcess() = default;

TableMakerProcess::~TableMakerProcess() { Stop(); }

void TableMakerProcess::Stop() {
    if (pid_ <= 0) return;
    const pid_t pid = pid_;
    pid_ = -1;
    if (StillRunning(pid)) {
        kill(pid, SIGTERM);
        for (int i = 0; i < 100 && StillRunning(pid); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (StillRunning(pid)) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // The maker has ended: what it still had to say is in the pipe.
    StopReadingErrors();
}

bool TableMakerProcess::Start(const QString& program, const QStringList& arguments) {
    Stop();
    pid_ = StartProcess(program, arguments, &errors_);
    if (pid_ <= 0) return false;
    if (errors_) {
        errorsReady_ = std::make_unique<QSocketNotifier>(errors_.get(), QSocketNotifier::Read);
        QObject::connect(errorsReady_.get(), &QSocketNotifier::activated, [this] { ReadErrors(); });
    }
    return true;
}

void TableMakerProcess::ReadErrors() {
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(errors_.get(), chunk, sizeof chunk)) > 0) {
        partialLine_.append(chunk, n);
        qsizetype end;
        while ((end = partialLine_.indexOf('\n')) >= 0) {
            qCWarning(lcTables).noquote() << QString::fromLocal8Bit(partialLine_.left(end));
            partialLine_.remove(0, end + 1);
        }
    }
    // End of output (the maker is gone): the notifier would fire for ever.
    if (n == 0 && errorsReady_) errorsReady_->setEnabled(false);
}

void TableMakerProcess::StopReadingErrors() {
    if (!errors_) return;
    ReadErrors();
    if (!partialLine_.isEmpty())
        qCWarning(lcTables).noquote() << QString::fromLocal8Bit(partialLine_);
    partialLine_.clear();
    errorsReady_.reset();
    errors_.reset();
}

}  // namespace orvanta
