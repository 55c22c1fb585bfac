#include "tables/TableMakerProcess.h"

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "platform/Logging.h"
#include "platform/ProcessStart.h"

namespace orvanta {
namespace {
// Only a child that has not been reaped is signalled, so its pid cannot belong to anyone else.
bool StillRunning(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }
}  // namespace

TableMakerProcess::TableMakerProcess() : errors_(lcTables()) {}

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
    errors_.Finish();
}

bool TableMakerProcess::Start(const QString& program, const QStringList& arguments) {
    Stop();
    UniqueFd errorOutput;
    pid_ = StartProcess(program, arguments, &errorOutput);
    errors_.Follow(std::move(errorOutput));
    return pid_ > 0;
}

}  // namespace orvanta
