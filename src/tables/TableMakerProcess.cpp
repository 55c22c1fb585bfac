#include "tables/TableMakerProcess.h"

#include <signal.h>

#include <chrono>

#include "platform/ProcessStart.h"

namespace orvanta {

void TableMakerProcess::Stop() {
    if (pid_ <= 0) return;
    const pid_t pid = pid_;
    pid_ = -1;
    if (!SignalProcess(pid, SIGTERM)) return;
    if (WaitForProcess(pid, std::chrono::seconds(1))) return;
    SignalProcess(pid, SIGKILL);
}

bool TableMakerProcess::Start(const QString& program, const QStringList& arguments) {
    Stop();
    pid_ = StartProcess(program, arguments);
    return pid_ > 0;
}

}  // namespace orvanta
