#include "platform/ProcessStart.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Logging.h"

extern char** environ;

namespace orvanta {
namespace {

// Children by pid: running, or ended with their wait status. Never destroyed, since a watcher
// may still report a child while the program exits.
struct Children {
    std::mutex mutex;
    std::condition_variable ended;
    std::map<pid_t, std::optional<int>> status;
};

Children& TheChildren() {
    static auto* children = new Children;
    return *children;
}

// One watcher a child: it waits for the end without reaping, then reaps under the lock, so that
// a pid is never signalled after the kernel may have given it to another process.
void WatchChild(pid_t pid) {
    std::thread([pid] {
        siginfo_t info{};
        while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 &&
               errno == EINTR) {
        }
        Children& children = TheChildren();
        std::lock_guard lock(children.mutex);
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) status = 0;
        children.status[pid] = status;
        children.ended.notify_all();
    }).detach();
}

class SpawnAttributes {
  public:
    SpawnAttributes() {
        posix_spawnattr_init(&attr_);
        // The program blocks SIGTERM and SIGINT for its signalfd; a companion that inherited the
        // mask could not be stopped, and an inherited "ignore" would survive exec as well.
        sigset_t none;
        sigemptyset(&none);
        sigset_t all;
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attr_, &none);
        posix_spawnattr_setsigdefault(&attr_, &all);
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &attr_; }

  private:
    posix_spawnattr_t attr_;
};

class FileActions {
  public:
    FileActions() {
        posix_spawn_file_actions_init(&actions_);
        // Hidden: the companion's own output does not belong on the program's terminal.
        posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
    }
    // The child's standard error into `fd` (dup2 clears close-on-exec on the child's copy only).
    void RedirectErrorTo(int fd) { posix_spawn_file_actions_adddup2(&actions_, fd, 2); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

}  // namespace

pid_t StartProcess(const QString& program, const QStringList& arguments, UniqueFd* errorOutput) {
    std::vector<std::string> storage;
    storage.push_back(program.toStdString());
    for (const QString& a : arguments) storage.push_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    FileActions actions;
    UniqueFd readEnd, writeEnd;
    if (errorOutput) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            readEnd.reset(ends[0]);
            writeEnd.reset(ends[1]);
            ::fcntl(readEnd.get(), F_SETFL, O_NONBLOCK);
            actions.RedirectErrorTo(writeEnd.get());
        }
    }
    const SpawnAttributes attributes;
    Children& children = TheChildren();
    // Registered under the lock before its watcher can report it.
    std::lock_guard lock(children.mutex);
    pid_t pid = -1;
    if (const int rc = posix_spawn(&pid, storage[0].c_str(), actions.get(), attributes.get(),
                                   argv.data(), environ);
        rc != 0) {
        qCWarning(lcPlatform) << "cannot start" << program << ":" << std::strerror(rc);
        return -1;
    }
    if (errorOutput) *errorOutput = std::move(readEnd);
    children.status[pid] = std::nullopt;
    WatchChild(pid);
    return pid;
}

bool ProcessRunning(pid_t pid) {
    Children& children = TheChildren();
    std::lock_guard lock(children.mutex);
    const auto it = children.status.find(pid);
    return it != children.status.end() && !it->second;
}

bool SignalProcess(pid_t pid, int signal) {
    Children& children = TheChildren();
    std::lock_guard lock(children.mutex);
    const auto it = children.status.find(pid);
    if (it == children.status.end() || it->second) return false;
    return kill(pid, signal) == 0;
}

std::optional<int> WaitForProcess(pid_t pid, std::chrono::milliseconds limit) {
    Children& children = TheChildren();
    std::unique_lock lock(children.mutex);
    const auto it = children.status.find(pid);
    if (it == children.status.end()) return std::nullopt;
    children.ended.wait_for(lock, limit, [&] { return it->second.has_value(); });
    return it->second;
}

}  // namespace orvanta
