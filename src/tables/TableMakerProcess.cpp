#include "tables/TableMakerProcess.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "platform/ProcessStart.h"

namespace orvanta {
namespace {
// Only a child that has not been reaped is signalled, so its pid cannot belong to anyone else.
bool StillRunning(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }
}  // namespace

void TableMakerProcess::Stop() {
    if (pid_ <= 0) return;
    const pid_t pid = pid_;
    pid_ = -1;
    if (!StillRunning(pid)) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!StillRunning(pid)) return;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

bool TableMakerProcess::Start(const QString& program, const QStringList& arguments) {
    Stop();
    pid_ = StartProcess(program, arguments);
    return pid_ > 0;
}

}  // namespace orvanta
