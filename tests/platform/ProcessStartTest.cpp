#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <chrono>

#include "platform/ProcessStart.h"

namespace orvanta {
namespace {

constexpr auto kDeadline = std::chrono::seconds(60);

// The program blocks SIGTERM and SIGINT on every thread for its signalfd; a library may set a
// signal to "ignore". A companion must take neither along.
struct Inherited {
    const char* name;
    int signal;
    bool ignoreInParent;
};

class ProcessStartSignals : public testing::TestWithParam<Inherited> {};

TEST_P(ProcessStartSignals, ACompanionEndsOnTheSignalWhateverTheParentBlocksOrIgnores) {
    const Inherited c = GetParam();
    sigset_t blocked, before;
    sigemptyset(&blocked);
    sigaddset(&blocked, c.signal);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    if (c.ignoreInParent) sigaction(c.signal, &ignore, &previous);
    const pid_t pid = StartProcess("/bin/sleep", {"600"});
    if (c.ignoreInParent) sigaction(c.signal, &previous, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_GT(pid, 0);

    ASSERT_TRUE(SignalProcess(pid, c.signal));
    const std::optional<int> status = WaitForProcess(pid, kDeadline);
    if (!status) SignalProcess(pid, SIGKILL);
    ASSERT_TRUE(status) << "the companion did not end on the signal";
    EXPECT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), c.signal);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessStartSignals,
                         testing::Values(Inherited{"TermBlocked", SIGTERM, false},
                                         Inherited{"IntBlockedAndIgnored", SIGINT, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProcessStart, AnEndedChildIsReapedWithoutBeingAskedAndIsNeverSignalledAgain) {
    const pid_t pid = StartProcess("/bin/sh", {"-c", "exit 3"});
    ASSERT_GT(pid, 0);
    const std::optional<int> status = WaitForProcess(pid, kDeadline);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 3);
    // No zombie left: the kernel has forgotten the pid (or given it to a newer process).
    const QString stat = QStringLiteral("/proc/%1/stat").arg(pid);
    if (QFileInfo::exists(stat)) {
        QFile file(stat);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(") Z ")) << "the ended child is a zombie";
    }
    EXPECT_FALSE(ProcessRunning(pid));
    EXPECT_FALSE(SignalProcess(pid, SIGTERM));
}

TEST(ProcessStart, AProgramThatCannotStartGivesNoPid) {
    EXPECT_EQ(StartProcess("/nonexistent/companion", {}), -1);
    EXPECT_EQ(errno, ENOENT);
}

// Reads `fd` (non-blocking) to its end, waiting for data as it comes.
QByteArray ReadToEnd(int fd) {
    QByteArray all;
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
        char chunk[4096];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) return all;
        if (n > 0) {
            all.append(chunk, n);
            continue;
        }
        if (errno != EAGAIN && errno != EINTR) break;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 1000);
    }
    ADD_FAILURE() << "no end of the pipe";
    return all;
}

// The signal set `name` (SigBlk, SigIgn) of a /proc/<pid>/status text.
std::optional<quint64> SignalSet(const QByteArray& status, const QByteArray& name) {
    for (const QByteArray& line : status.split('\n')) {
        if (!line.startsWith(name + ':')) continue;
        bool ok = false;
        const quint64 set = line.mid(name.size() + 1).trimmed().toULongLong(&ok, 16);
        if (ok) return set;
    }
    return std::nullopt;
}

// Signals 1 to 31. glibc's spawn leaves its two internal real-time signals ignored in the
// child; the standard ones are what a companion's stop depends on.
constexpr quint64 kStandardSignals = 0x7fffffffu;

// The child of a thread that blocks and ignores the termination signals (as the program's main
// thread does for its signalfd) reports an empty mask itself, through the output pipe; the
// sign of its end comes once its status is known.
TEST(ProcessStart, AWatchedChildStartsWithNoSignalBlockedOrIgnoredAndSignsItsEnd) {
    sigset_t blocked, before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    pthread_sigmask(SIG_BLOCK, &blocked, &before);
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &previous);
    ProcessPipes pipes;
    // cat, not a shell: a shell may clear its mask itself.
    const pid_t pid = StartProcess("/bin/cat", {"/proc/self/status", "/nonexistent"}, pipes);
    sigaction(SIGINT, &previous, nullptr);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(pipes.output && pipes.errors && pipes.ended);

    const QByteArray status = ReadToEnd(pipes.output.get());
    ASSERT_TRUE(SignalSet(status, "SigBlk") && SignalSet(status, "SigIgn")) << status.data();
    EXPECT_EQ(*SignalSet(status, "SigBlk"), 0u);
    EXPECT_EQ(*SignalSet(status, "SigIgn") & kStandardSignals, 0u);
    EXPECT_TRUE(ReadToEnd(pipes.errors.get()).contains("/nonexistent"));
    ReadToEnd(pipes.ended.get());
    const std::optional<int> ended = WaitForProcess(pid, std::chrono::milliseconds(0));
    ASSERT_TRUE(ended) << "the end was signed before the status was known";
    EXPECT_TRUE(WIFEXITED(*ended));
    EXPECT_EQ(WEXITSTATUS(*ended), 1);
}

}  // namespace
}  // namespace orvanta
