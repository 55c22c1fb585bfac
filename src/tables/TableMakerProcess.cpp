#include "tables/TableMakerProcess.h"

#include <signal.h>

#include <chrono>

#include "platform/Logging.h"
#include "platform/ProcessStart.h"

namespace orvanta {

TableMakerProcess::TableMakerProcess() : errors_(lcTables()) {}

TableMakerProcess::~TableMakerProcess() { Stop(); }

void TableMakerProcess::Stop() {
    if (pid_ <= 0) return;
    const pid_t pid = pid_;
    pid_ = -1;
    if (SignalProcess(pid, SIGTERM) && !WaitForProcess(pid, std::chrono::seconds(1))) {
        SignalProcess(pid, SIGKILL);
        WaitForProcess(pid, std::chrono::seconds(5));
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
