#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>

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
}

}  // namespace
}  // namespace orvanta
