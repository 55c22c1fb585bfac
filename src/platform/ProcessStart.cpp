#include "platform/ProcessStart.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Logging.h"

extern char** environ;

namespace orvanta {
namespace {
std::mutex g_mutex;
std::vector<pid_t> g_children;
}  // namespace

void ReapFinishedProcesses() {
    std::lock_guard lock(g_mutex);
    std::erase_if(g_children, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

pid_t StartProcess(const QString& program, const QStringList& arguments, UniqueFd* errorOutput) {
    ReapFinishedProcesses();
    std::vector<std::string> storage;
    storage.push_back(program.toStdString());
    for (const QString& a : arguments) storage.push_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Hidden: the companion's own output does not belong on the program's terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    UniqueFd readEnd, writeEnd;
    if (errorOutput) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            readEnd.reset(ends[0]);
            writeEnd.reset(ends[1]);
            ::fcntl(readEnd.get(), F_SETFL, O_NONBLOCK);
            // dup2 clears close-on-exec on the child's copy only.
            posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), 2);
        }
    }
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, storage[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        qCWarning(lcPlatform) << "cannot start" << program << ":" << std::strerror(rc);
        return -1;
    }
    if (errorOutput) *errorOutput = std::move(readEnd);
    std::lock_guard lock(g_mutex);
    g_children.push_back(pid);
    return pid;
}

}  // namespace orvanta
