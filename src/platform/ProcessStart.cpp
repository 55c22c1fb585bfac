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
// a pid is never signalled after the kernel may have given it to another process. `endedSign` is
// the write end of the caller's sign of the end, closed once the status is recorded.
void WatchChild(pid_t pid, UniqueFd endedSign) {
    std::thread([pid, sign = std::move(endedSign)]() mutable {
        siginfo_t info{};
        while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 &&
               errno == EINTR) {
        }
        Children& children = TheChildren();
        {
            std::lock_guard lock(children.mutex);
            int status = 0;
            if (waitpid(pid, &status, 0) != pid) status = 0;
            children.status[pid] = status;
            children.ended.notify_all();
        }
        sign.reset();
    }).detach();
}

// A pipe whose ends are close-on-exec (a child gets its end by dup2 only); the read end does not
// block.
bool MakePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    readEnd.reset(ends[0]);
    writeEnd.reset(ends[1]);
    ::fcntl(readEnd.get(), F_SETFL, O_NONBLOCK);
    return true;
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
    FileActions() { posix_spawn_file_actions_init(&actions_); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    // The child's descriptor `target` as a copy of our `fd` (dup2 clears close-on-exec on the
    // child's copy only), or on /dev/null when `fd` is not open.
    void Set(int target, int fd, int nullMode) {
        if (fd >= 0)
            posix_spawn_file_actions_adddup2(&actions_, fd, target);
        else
            posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", nullMode, 0);
    }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

// The common start: `output` and `errors` ask for pipes (the child's standard output otherwise
// goes to /dev/null, its standard error to ours), `ended` for the sign of its end.
pid_t Spawn(const QString& program, const QStringList& arguments, UniqueFd* output,
            UniqueFd* errors, UniqueFd* ended) {
    std::vector<std::string> storage;
    storage.push_back(program.toStdString());
    for (const QString& a : arguments) storage.push_back(a.toStdString());
    std::vector<char*> argv;
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);

    UniqueFd outputRead, outputWrite, errorsRead, errorsWrite, endedRead, endedWrite;
    if ((output && !MakePipe(outputRead, outputWrite)) ||
        (errors && !MakePipe(errorsRead, errorsWrite)) ||
        (ended && !MakePipe(endedRead, endedWrite))) {
        const int reason = errno;
        qCWarning(lcPlatform) << "cannot start" << program << ":" << std::strerror(reason);
        errno = reason;
        return -1;
    }
    FileActions actions;
    // Hidden: the companion's own output does not belong on the program's terminal.
    actions.Set(0, -1, O_RDONLY);
    actions.Set(1, output ? outputWrite.get() : -1, O_WRONLY);
    if (errors) actions.Set(2, errorsWrite.get(), O_WRONLY);
    const SpawnAttributes attributes;
    Children& children = TheChildren();
    // Registered under the lock before its watcher can report it.
    std::lock_guard lock(children.mutex);
    pid_t pid = -1;
    if (const int rc = posix_spawn(&pid, storage[0].c_str(), actions.get(), attributes.get(),
                                   argv.data(), environ);
        rc != 0) {
        qCWarning(lcPlatform) << "cannot start" << program << ":" << std::strerror(rc);
        errno = rc;
        return -1;
    }
    if (output) *output = std::move(outputRead);
    if (errors) *errors = std::move(errorsRead);
    if (ended) *ended = std::move(endedRead);
    children.status[pid] = std::nullopt;
    WatchChild(pid, std::move(endedWrite));
    return pid;
}

}  // namespace

pid_t StartProcess(const QString& program, const QStringList& arguments, UniqueFd* errorOutput) {
    return Spawn(program, arguments, nullptr, errorOutput, nullptr);
}

pid_t StartProcess(const QString& program, const QStringList& arguments, ProcessPipes& pipes) {
    return Spawn(program, arguments, &pipes.output, &pipes.errors, &pipes.ended);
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

bool ReadPipe(int fd, QByteArray& into) {
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            into.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0;  // EAGAIN: more may come; 0: the end
    }
}

}  // namespace orvanta
